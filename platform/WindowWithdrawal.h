// A window the program hides is withdrawn by the window manager a moment
// later, when it reads the program's unmap. Mapped again before that, the map
// can fall on a window the window manager still shows, so it asks nothing,
// and the old withdrawal then takes the window off the screen while the
// program holds it shown. So, as the X rules for reusing a withdrawn window
// say, a watched window is mapped again only once the window manager has let
// it go: its WM_STATE is gone or says withdrawn.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

class QEventLoop;
class QWidget;

namespace platform {

class WithdrawalWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  // Watches `window`, a top-level window; the watch goes with the window.
  explicit WithdrawalWatch(QWidget* window);
  ~WithdrawalWatch() override;

  // Calls `show`, which maps the window, once the window manager has let the
  // window go, letting events run meanwhile for at most `waitMs`. At once
  // where there is nothing to wait for: another platform than X, a window
  // never mapped, or one the window manager does not hold.
  void ShowWhenLetGo(const std::function<void()>& show, int waitMs = kWaitMs);

  static constexpr int kWaitMs = 1000;

 protected:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  WId awaited_ = 0;
  QEventLoop* loop_ = nullptr;
};

}  // namespace platform
