/*
 * Saves the window's enabled state and the progress window's visibility, then disables and shows
 * them; Restore puts back only what was changed.
 */
#include "editing/EditorCommand.h"

#include "comm/Progress.h"

EditorCommand::EditorCommand(QWidget& window)
    : command_(HoldEditorDeviceCommand(&window)), window_(&window), focus_(window) {
  windowWasEnabled_ = window.isEnabled();
  progressWasShown_ = CurrentProgress().Visible();
  DisableWindowOnly(window);
  CurrentProgress().Show();
}

EditorCommand::~EditorCommand() {
  Restore();
}

void EditorCommand::Restore() {
  if (restored_) return;
  restored_ = true;
  if (window_ && windowWasEnabled_) {
    window_->setEnabled(true);
    focus_.Restore();
  }
  if (!progressWasShown_) CurrentProgress().Hide();
}

KeptFocus EditorCommand::HandOver() {
  // Counts as restored, so the destructor leaves everything as it is.
  restored_ = true;
  return focus_;
}
