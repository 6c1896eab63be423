#include "app/CommandInputGate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

#include "app/ProgressUnit.h"
#include "platform/Clock.h"
#include "platform/QtPlatform.h"

namespace {

// The user's input the gate stands in the way of. What was held comes back
// only as the user gave it (keys, clicks, wheel turns), not what Qt makes of
// it on the way (an override, a shortcut, a context menu).
struct GatedInput {
  QEvent::Type type;
  bool keptForLater;
};

constexpr GatedInput kGatedInput[] = {
    {QEvent::MouseButtonPress, true},
    {QEvent::MouseButtonRelease, true},
    {QEvent::MouseButtonDblClick, true},
    {QEvent::Wheel, true},
    {QEvent::KeyPress, true},
    {QEvent::KeyRelease, true},
    {QEvent::ShortcutOverride, false},
    {QEvent::Shortcut, false},
    {QEvent::ContextMenu, false},
    {QEvent::InputMethod, false},
    {QEvent::TouchBegin, false},
    {QEvent::TouchUpdate, false},
    {QEvent::TouchEnd, false},
    {QEvent::TabletPress, false},
    {QEvent::TabletRelease, false},
};

const GatedInput* GatedInputOf(QEvent::Type type) {
  for (const GatedInput& input : kGatedInput) {
    if (input.type == type) return &input;
  }
  return nullptr;
}

// The widget a pop-up (a combo box's list, a menu, a tool tip) opens from: its
// parent, or for a completer's list, which has none, the field it completes.
const QWidget* OpenerOf(const QWidget* window) {
  if (window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip) return nullptr;
  return window->parentWidget() ? window->parentWidget() : window->focusProxy();
}

}  // namespace

void CommandInputGate::Close(QWidget* origin) {
  if (!closed_ && qApp) qApp->installEventFilter(this);
  closed_ = true;
  origin_ = origin ? origin->window() : nullptr;
  onScreenAtStart_.clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) onScreenAtStart_.emplace_back(window);
  }
  platform::HoldUserInputWhile([] { return !ProgressForm || !ProgressForm->isVisible(); });
}

void CommandInputGate::Open() {
  if (closed_) platform::HoldUserInputWhile(nullptr);
  if (closed_ && qApp) qApp->removeEventFilter(this);
  closed_ = false;
  origin_ = nullptr;
  onScreenAtStart_.clear();
  for (auto& [receiver, event] : std::exchange(kept_, {})) {
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  }
}

bool CommandInputGate::Admits(const QWidget* window) const {
  if (!window || window == origin_ || window == ProgressForm) return true;
  if (const QWidget* opener = OpenerOf(window)) return Admits(opener->window());
  if (std::any_of(onScreenAtStart_.begin(), onScreenAtStart_.end(),
                  [window](const QPointer<QWidget>& w) { return w == window; })) {
    return false;
  }
  return window->isModal();
}

bool CommandInputGate::AdmitsReceiver(QObject* receiver) const {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return Admits(widget->window());
  if (auto* action = qobject_cast<QAction*>(receiver)) {
    const QList<QObject*> owners = action->associatedObjects();
    return std::all_of(owners.begin(), owners.end(), [this](QObject* owner) {
      auto* widget = qobject_cast<QWidget*>(owner);
      return !widget || Admits(widget->window());
    });
  }
  if (auto* shortcut = qobject_cast<QShortcut*>(receiver)) {
    auto* widget = qobject_cast<QWidget*>(shortcut->parent());
    return !widget || Admits(widget->window());
  }
  // The window system's own windows pass what they get on to the widgets.
  return true;
}

bool CommandInputGate::eventFilter(QObject* watched, QEvent* event) {
  if (!closed_) return false;
  // A box or dialog the command opens runs an event loop of its own, which
  // takes what the pump held back: a key typed into a window while the
  // command worked would be lost under the box or, once the box has the
  // focus, answer it unseen. What was held goes first, as the gate lets it,
  // to the windows it was typed into.
  if (event->type() == QEvent::Show && platform::UserInputHeld()) {
    if (auto* window = qobject_cast<QWidget*>(watched);
        window && window->isWindow() && window->isModal()) {
      platform::ReleaseHeldInput();
    }
    return false;
  }
  // The window manager's close button: the window may be one the command
  // works with, or hold what it works on.
  if (event->type() == QEvent::Close && event->spontaneous() && !AdmitsReceiver(watched)) {
    event->ignore();
    return true;
  }
  const GatedInput* input = GatedInputOf(event->type());
  if (!input || AdmitsReceiver(watched)) return false;
  if (platform::ReleasingHeldInput() && input->keptForLater) {
    kept_.emplace_back(watched, event->clone());
  }
  // While a pop-up is open it gets all input: one left open would keep every
  // window from it, the command's boxes and the Stop too.
  if (auto* widget = qobject_cast<QWidget*>(watched);
      widget && widget->window()->windowType() == Qt::Popup) {
    widget->window()->close();
  }
  // A button pressed before the command began must not stay down.
  if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isDown()) {
    button->setDown(false);
  }
  // An accepted override keeps the key from any shortcut; the key itself
  // then comes here as well.
  event->accept();
  return true;
}
