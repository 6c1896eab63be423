// While a device command runs, the waits on the bus let window events run; a
// click or a key in another window would start a second command whose
// exchanges fall between the first one's. The gate keeps such input out of
// every window but those the running command works with.
//
// Refused input is lost for good. While the progress window is up, whose Stop
// must work, the command's waits take the user's input and the gate refuses
// what is not the command's. Without it (a poll's tick, a single exchange,
// which may come again and again under a user who types or picks from a
// menu) the waits leave the user's input queued: it reaches the window it was
// meant for once the command is over. That holds too for a command that shows
// the progress window only later: what it held comes to the gate then, and
// the gate keeps what it does not admit for after the command. A box or
// dialog the command opens takes none of it: what was held goes first, to
// the window it was typed into or kept for after.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

class CommandInputGate : public QObject {
 public:
  ~CommandInputGate() override { Open(); }

  // From now on, until Open: clicks, keys, wheel turns and shortcuts reach
  // only `origin` (the window the command runs for, when it disables itself
  // or keeps its own order of exchanges; none when nullptr), the progress
  // window with its Stop, and the modal windows the command opens (its boxes
  // and dialogs, with their pop-ups). The windows on the screen now, and any
  // other the command shows, take none. Until Open, the message pump holds the
  // user's input back while the progress window is not on the screen.
  void Close(QWidget* origin);
  void Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Admits(const QWidget* window) const;
  bool AdmitsReceiver(QObject* receiver) const;

  bool closed_ = false;
  QPointer<QWidget> origin_;
  std::vector<QPointer<QWidget>> onScreenAtStart_;
  // Input held while the command ran without the progress window, for the
  // windows it was meant for.
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
};
