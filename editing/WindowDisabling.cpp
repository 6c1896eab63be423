#include "editing/WindowDisabling.h"

#include <QPointer>
#include <QWidget>
#include <vector>

void DisableWindowOnly(QWidget& window) {
  std::vector<QPointer<QWidget>> enabledWindows;
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (child->isWindow() && child->isEnabled()) enabledWindows.emplace_back(child);
  }
  window.setEnabled(false);
  // A child window can be enabled under a disabled one; a window that was
  // disabled on its own (an editor's running command) keeps that.
  for (const QPointer<QWidget>& child : enabledWindows) {
    if (child) child->setEnabled(true);
  }
}

KeptFocus::KeptFocus(const QWidget& window) : window_(&window), control_(window.focusWidget()) {}

void KeptFocus::Restore() const {
  if (!window_ || !control_ || control_->window() != window_ || !control_->isEnabled() ||
      !control_->isVisibleTo(window_) || control_->focusPolicy() == Qt::NoFocus) {
    return;
  }
  control_->setFocus(Qt::OtherFocusReason);
}
