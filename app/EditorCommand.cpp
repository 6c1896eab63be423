/*
 * A command guard that disables a window and shows the progress display. Restore runs once, by
 * hand or from the destructor, and undoes only what the guard itself changed.
 */
#include "app/EditorCommand.h"

#include "comm/Progress.h"

EditorCommand::EditorCommand(QWidget& window) : window_(&window) {
  if (MainForm) command_.emplace(*MainForm, &window);
  windowWasEnabled_ = window.isEnabled();
  progressWasShown_ = CurrentProgress().Visible();
  window.setEnabled(false);
  CurrentProgress().Show();
}

EditorCommand::~EditorCommand() {
  Restore();
}

void EditorCommand::Restore() {
  if (restored_) return;
  restored_ = true;
  if (window_ && windowWasEnabled_) window_->setEnabled(true);
  if (!progressWasShown_) CurrentProgress().Hide();
}
