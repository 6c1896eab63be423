// The frame of every editor command that talks to a unit.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "editing/EditorServices.h"
#include "editing/WindowDisabling.h"

// Held for the whole of an editor command: the main window's device command
// (device-list timer off, the other device commands refused), the window the
// command runs from disabled, and the progress window shown. Leaving the scope
// by any road puts both back as they were when it began: the window enabled
// again, with the keyboard focus on the control that had it, and the progress
// window hidden, unless an enclosing run had them so (the write run keeps its
// progress window over every unit it writes, and a Stop the user pressed
// inside stays seen by that run).
class EditorCommand {
 public:
  explicit EditorCommand(QWidget& window);
  ~EditorCommand();
  EditorCommand(const EditorCommand&) = delete;
  EditorCommand& operator=(const EditorCommand&) = delete;

  // Gives the window and the progress window back now (before a closing
  // message box, say); the device command stays held until the scope ends.
  void Restore();
  // The command's work goes on in timed steps after the scope (a wait for a
  // chip): the window stays disabled and the progress window stays shown over
  // it, for those steps to give back, with the window's focus returned here.
  KeptFocus HandOver();

 private:
  std::unique_ptr<EditorServices::DeviceCommandScope> command_;
  QPointer<QWidget> window_;
  KeptFocus focus_;
  bool windowWasEnabled_ = true;
  bool progressWasShown_ = false;
  bool restored_ = false;
};
