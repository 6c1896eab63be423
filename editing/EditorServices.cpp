#include "editing/EditorServices.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "comm/Progress.h"

namespace {

EditorServices* installed = nullptr;

// A window closed while a device command of its own runs would leave the
// command working for a window that is gone. Its close waits for the end of
// the command, which it stops meanwhile as the progress window's Stop does.
// Watched ahead of the main window's input gate, which refuses the window
// manager's close to a window whose input the command refuses: a window
// polling the unit is closed after its tick, not refused.
class CloseAfterCommand : public QObject {
 public:
  explicit CloseAfterCommand(QWidget& window) : window_(&window) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~CloseAfterCommand() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (!asked_ || !window_) return;
    // From the message loop: the handler the command ran in finishes first.
    QMetaObject::invokeMethod(
        window_,
        [window = window_] {
          if (window) window->close();
        },
        Qt::QueuedConnection);
  }
  CloseAfterCommand(const CloseAfterCommand&) = delete;
  CloseAfterCommand& operator=(const CloseAfterCommand&) = delete;

  const QWidget* Window() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    event->ignore();
    asked_ = true;
    CurrentProgress().Hide();
    return true;
  }

 private:
  QPointer<QWidget> window_;
  bool asked_ = false;
};

// The watch over the close of the window `origin` is in, shared by the
// commands nested in the one that began it; none for a command inside
// another window's command, nor for the main window, which refuses its close
// while any command runs.
std::shared_ptr<CloseAfterCommand> CloseWatchFor(QWidget* origin, bool insideAnother) {
  static std::vector<std::weak_ptr<CloseAfterCommand>> watches;
  if (!origin) return nullptr;
  QWidget* const window = origin->window();
  std::erase_if(watches, [](const auto& watch) { return watch.expired(); });
  for (const auto& weak : watches) {
    if (auto watch = weak.lock(); watch && watch->Window() == window) return watch;
  }
  if (insideAnother || window == installed->MainWindow()) return nullptr;
  auto watch = std::make_shared<CloseAfterCommand>(*window);
  watches.push_back(watch);
  return watch;
}

class EditorDeviceCommand : public EditorServices::DeviceCommandScope {
 public:
  EditorDeviceCommand(std::shared_ptr<CloseAfterCommand> close,
                      std::unique_ptr<EditorServices::DeviceCommandScope> command)
      : close_(std::move(close)), command_(std::move(command)) {}

 private:
  // Let go after the command: the window closes once it is over.
  std::shared_ptr<CloseAfterCommand> close_;
  std::unique_ptr<EditorServices::DeviceCommandScope> command_;
};

}  // namespace

EditorServices* CurrentEditorServices() {
  return installed;
}

EditorServices* InstallEditorServices(EditorServices* services) {
  EditorServices* previous = installed;
  installed = services;
  return previous;
}

std::unique_ptr<EditorServices::DeviceCommandScope> HoldEditorDeviceCommand(
    QWidget* origin, EditorServices::OriginInput input) {
  if (!installed) return nullptr;
  const bool insideAnother = installed->DeviceCommandRunning();
  auto command = installed->HoldDeviceCommand(origin, input);
  std::shared_ptr<CloseAfterCommand> close = CloseWatchFor(origin, insideAnother);
  if (!close) return command;
  return std::make_unique<EditorDeviceCommand>(std::move(close), std::move(command));
}
