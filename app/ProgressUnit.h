// The progress window: every long device operation shows its steps here, and
// the user stops it by hiding the window (its Stop button or closing it).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "comm/Progress.h"
#include "editing/EditorServices.h"

namespace platform {
class WithdrawalWatch;
}

class QPushButton;
class TGauge;
class TProgressForm;

namespace Ui {
class TProgressForm;
}

// The device routines reach the window through this.
class ProgressFormChannel : public ProgressChannel {
 public:
  explicit ProgressFormChannel(TProgressForm& form) : form_(form) {}

  void SetText(const std::string& text) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void SetBarVisible(ProgressBar bar, bool visible) override;
  bool BarVisible(ProgressBar bar) const override;
  void SetMax(ProgressBar bar, std::int32_t max) override;
  std::int32_t Max(ProgressBar bar) const override;
  void SetPosition(ProgressBar bar, std::int32_t position) override;
  std::int32_t Position(ProgressBar bar) const override;
  void Repaint(ProgressBar bar) override;

 private:
  TGauge* Gauge(ProgressBar bar) const;

  TProgressForm& form_;
};

class TProgressForm : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressForm(QWidget* parent = nullptr);
  ~TProgressForm() override;

  ProgressChannel& Channel() { return channel_; }

  // Hides the window; the running operation notices at its next step.
  void BitBtn1Click();

  // Work that may show this window begins from `origin`, the window the user
  // started it in: until EndWork the window shows as that window's child, in
  // front of it, and the work begins with the window's design caption.
  void BeginWork(QWidget* origin);
  // The window goes back to the main window it was made over; when it was
  // shown meanwhile, the window the work began from is made active again, so
  // that the user's next click there acts at once.
  void EndWork();
  // Shows the window in front of the window the work began from.
  void ShowInFront();
  // The window the work under way began from; nullptr between works.
  QWidget* Owner() const { return owner_; }

  // Shown again soon after a hide (work after work), the window waits until
  // the window manager has let it go, or the old hide would take it off.
  void setVisible(bool visible) override;

  TGauge* Gauge1 = nullptr;
  TGauge* Gauge2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  // Where the window was designed, kept to place it on the main window's monitor.
  std::int32_t DesignLeft = 0;
  std::int32_t DesignTop = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // Makes `window` this window's parent; a parent other than the main window
  // is watched, since its children go when it goes.
  void MoveTo(QWidget* window);

  std::unique_ptr<Ui::TProgressForm> ui;
  ProgressFormChannel channel_;
  QPointer<QWidget> home_;
  QPointer<QWidget> owner_;
  QString designCaption_;
  bool shownDuringWork_ = false;
  platform::WithdrawalWatch* withdrawal_ = nullptr;
};

// Created at start over the main window and kept until exit.
extern TProgressForm* ProgressForm;
// Creates ProgressForm and makes it the device routines' progress channel,
// unless a channel is installed already (a test's recorder stays in place).
void CreateProgressForm(QWidget* mainWindow);

// The owner of the program's boxes and dialogs: a dialog open over the
// window of the work under way (a login, say) for its own boxes, else that
// window (WorkWindow); never the progress window.
QWidget* WorkDialogOwner();

// The outermost device command brackets its work with these (see
// TProgressForm::BeginWork); nothing while there is no progress window.
void BeginProgressWork(QWidget* origin);
void EndProgressWork();
