#include "editing/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

QWidget* MainWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String("MainForm")) return window;
  }
  return nullptr;
}

// Places the form on every show, before the window reaches the screen.
class PlaceOnShow : public QObject {
 public:
  explicit PlaceOnShow(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window back from minimised keeps its place and its maximised state.
    if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
      PlaceFormOnMainFormMonitor(window_, FormDesignPosition(window_));
    }
    return false;
  }

 private:
  QWidget* window_;
};

// Activates the window at its first expose, or drops the request when the
// window is hidden before that.
class ActivateOnExpose : public QObject {
 public:
  ActivateOnExpose(QWidget* window, QWindow* handle)
      : QObject(window), window_(window), handle_(handle) {
    window->installEventFilter(this);
    handle->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Hide) {
      Drop();
    } else if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed()) {
      QWidget* const window = window_;
      Drop();
      if (window->isVisible()) window->activateWindow();
    }
    return false;
  }

 private:
  void Drop() {
    window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    // Until the event loop deletes it, a request made meanwhile must not take
    // it for a wait still under way.
    setParent(nullptr);
    deleteLater();
  }

  QWidget* window_;
  QPointer<QWindow> handle_;
};

// The frame the window system has put around `window`; none known yet.
QMargins OwnFrame(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                  frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// The frame `form` has or, before the window manager has framed it for the
// first time, the main window's: it frames the program's windows alike.
QMargins Frame(const QWidget* form) {
  const QMargins own = OwnFrame(form);
  const QWidget* main = MainWindow();
  if (!own.isNull() || !main || main == form || form->windowFlags() & Qt::FramelessWindowHint) {
    return own;
  }
  return OwnFrame(main);
}

}  // namespace

std::optional<QPoint> FormDesignPosition(const QWidget* form) {
  const QVariant left = form->property("DesignLeft");
  const QVariant top = form->property("DesignTop");
  if (!left.isValid() || !top.isValid()) return std::nullopt;
  return QPoint(left.toInt(), top.toInt());
}

void PlaceFormOnMainFormMonitor(QWidget* form, std::optional<QPoint> designPosition) {
  const QWidget* main = MainWindow();
  QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  if (designPosition) {
    const QRect monitor = screen->geometry();
    int left = designPosition->x();
    if (left >= kDesignMonitorWidth) left -= kDesignMonitorWidth;
    MoveFrameTo(form, QPoint(monitor.left() + left, monitor.top() + designPosition->y()));
    return;
  }
  const QRect area = screen->availableGeometry();
  QRect frame(QPoint(), form->size().grownBy(Frame(form)));
  frame.moveCenter(main && main != form ? main->frameGeometry().center() : area.center());
  // A window larger than the monitor keeps its top left corner on it.
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  MoveFrameTo(form, frame.topLeft());
}

void MoveFrameTo(QWidget* form, QPoint place) {
  // Qt places a window that exists and has no frame yet by its inner area,
  // and the window manager frames it around that.
  if (form->testAttribute(Qt::WA_WState_Created) && OwnFrame(form).isNull()) {
    const QMargins frame = Frame(form);
    place += QPoint(frame.left(), frame.top());
  }
  form->move(place);
}

void PlaceFormWhenShown(QWidget* window) {
  new PlaceOnShow(window);
}

QPoint PlaceNextToField(const QWidget* field) {
  return field->pos() + field->window()->pos();
}

void ActivateWhenOnScreen(QWidget* window) {
  QWindow* const handle = window->windowHandle();
  if (!handle || handle->isExposed()) {
    window->activateWindow();
    return;
  }
  for (QObject* child : window->children()) {
    if (dynamic_cast<ActivateOnExpose*>(child)) return;  // already waiting
  }
  new ActivateOnExpose(window, handle);
}

void ShowActive(QWidget* window) {
  window->show();
  // Showing a minimised window leaves it minimised; a maximised one comes back
  // maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  ActivateWhenOnScreen(window);
}

int ExecFor(QDialog& dialog, QWidget* opener) {
  const QPointer<QWidget> owner = opener ? opener->window() : nullptr;
  const QPointer<QWidget> home = dialog.parentWidget();
  const bool moved = owner && owner != &dialog && owner != home && owner->isVisible();
  if (moved) dialog.setParent(owner, dialog.windowFlags());
  const QPointer<QDialog> guard = &dialog;
  const int result = dialog.exec();
  if (guard && moved) dialog.setParent(home.data(), dialog.windowFlags());
  // Not every window manager gives the focus back to a closed dialog's owner.
  if (owner && owner->isVisible()) {
    owner->raise();
    ActivateWhenOnScreen(owner);
  }
  return result;
}
