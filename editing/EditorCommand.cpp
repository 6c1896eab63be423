#include "editing/EditorCommand.h"

#include "comm/Progress.h"
#include "editing/WindowDisabling.h"

EditorCommand::EditorCommand(QWidget& window)
    : command_(HoldEditorDeviceCommand(&window)), window_(&window) {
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
  if (window_ && windowWasEnabled_) window_->setEnabled(true);
  if (!progressWasShown_) CurrentProgress().Hide();
}

void EditorCommand::HandOver() {
  restored_ = true;
}
