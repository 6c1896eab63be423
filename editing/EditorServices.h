// What the unit editors ask of the main window. The main window implements it
// and installs itself while it exists; a test may install its own. Editors
// reach it only through CurrentEditorServices().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/Dialogs.h"

class QWidget;

class EditorServices {
 public:
  // Held for the whole of an editor's device command: the device-list timer
  // is off and the main window's other device commands are refused until it
  // ends (nested holds keep both until the outermost ends).
  class DeviceCommandScope {
   public:
    virtual ~DeviceCommandScope() = default;
  };

  // The parts of a unit the read run reads, as the main window's boxes say.
  struct ReadRunParts {
    bool records = false;
    bool cards = false;
    bool configuration = false;
  };

  virtual ~EditorServices() = default;

  // The main window itself: the parent of editor dialogs and the window a
  // run that must not be interrupted disables.
  virtual QWidget* MainWindow() = 0;

  // ---- The unit list ----
  // The selected line of the list box, which is the entry's index; -1 for none.
  virtual std::int32_t SelectedLine() const = 0;
  virtual void SelectLine(std::int32_t index) = 0;
  // Rebuilds the list box; the selection is lost (the caller puts it back).
  virtual void RefreshUnitList() = 0;

  // ---- The main window's boxes and selector ----
  virtual bool StopOnError() const = 0;           // "Stop při chybě"
  virtual bool AutoEndConfiguration() const = 0;  // "Auto konec konfig."
  virtual ReadRunParts ReadParts() const = 0;
  // The text of the hardware selector's current item.
  virtual std::string SelectedHardware() const = 0;
  // The local time (tests give their own).
  virtual platform::TDateTime LocalTime() const = 0;

  // ---- Device commands and the link ----
  // While a device command runs, the other windows take no input. The window
  // it runs from (`origin`) takes it when it keeps its own order (it is
  // disabled, or it queues a click until its exchange is over); one that
  // does neither refuses it too.
  enum class OriginInput { kTaken, kRefused };
  [[nodiscard]] virtual std::unique_ptr<DeviceCommandScope> HoldDeviceCommand(
      QWidget* origin = nullptr, OriginInput input = OriginInput::kTaken) = 0;
  virtual bool DeviceCommandRunning() const = 0;
  virtual bool OpenSelectedHardware() = 0;

  // ---- Login ----
  // Configuration mode and access `level` for UnitList[index]; the caller
  // reads AccessStatus afterwards.
  virtual void ObtainAccess(std::int32_t index, std::int32_t level) = 0;
  virtual void ShowAccessLevel() = 0;
  virtual bool StartConfigWithPassword(std::int32_t id, std::string& password) = 0;
  // On true the progress window stays shown and `window` disabled.
  virtual bool StartUnitConfiguration(QWidget* window, std::int32_t id, std::int32_t expectedType,
                                      std::string& password) = 0;

  // ---- The selected unit's address and code table ----
  virtual void ChangeUnitID(std::int32_t newId) = 0;
  // True when the unit was listed, as the last entry.
  virtual bool AssignNewUnitID(std::int32_t newId, std::int32_t kind) = 0;
  virtual void GenerateCodeTable() = 0;

  // ---- Reads dispatched by the entry's kind and the connection ----
  virtual void ReadUnitRecords(std::int32_t index) = 0;
  virtual void ReadUnitCards(std::int32_t index) = 0;
  virtual void ReadUnitConfiguration(std::int32_t index) = 0;
  virtual void ReadUnitCodeTable(std::int32_t index) = 0;
  // Record memory in bytes; 0 when unknown.
  virtual std::int32_t ReadUnitMemorySize(std::int32_t index) = 0;
  // Cards stored in the unit; -1 when unknown.
  virtual std::int32_t ReadCardCount(std::int32_t index) = 0;

  // ---- Placement ----
  // A window at its designed place on the monitor showing the main window.
  virtual void PlaceFormOnMainFormMonitor(QWidget* form, std::int32_t x, std::int32_t y) = 0;
};

// The services installed; nullptr while there are none (no main window).
EditorServices* CurrentEditorServices();
// Installs `services` (nullptr for none) and returns those it replaced.
EditorServices* InstallEditorServices(EditorServices* services);

// The main window's device command for an editor's run; holds nothing while
// there are no services. The window `origin` is in, closed while the command
// runs (unless the command runs inside another, or is the main window's),
// stays until the command has ended and closes then; the close stops the
// command as the progress window's Stop does.
std::unique_ptr<EditorServices::DeviceCommandScope> HoldEditorDeviceCommand(
    QWidget* origin = nullptr,
    EditorServices::OriginInput input = EditorServices::OriginInput::kTaken);

// The helpers of the main window's module that every window uses.

// Opens a help file with the desktop's viewer. Back-slashes in the name become
// slashes; relative names are taken from the working folder. A missing file
// gives "Není soubor s nápovědou:" and the name.
void OpenHelpFile(QWidget* window, const std::string& fileName);

// The window the user works in, for a dialog that shared code opens: the one
// the work under way began from, else the active window (never the progress
// window itself); nullptr when the program has none active. The progress
// window (app/ProgressUnit) knows it.
QWidget* WorkWindow();

// Hides the editor window of every unit kind, so that none goes on showing an
// entry of a list that was replaced.
void CloseEditorForms();

// The warning for a unit whose firmware (day.month.year) predates the
// protocol this program speaks; `firstLine` names the unit. Nothing for newer
// firmware. True when the warning was shown.
bool WarnIfFirmwareIncompatible(const std::string& firstLine, std::int32_t day, std::int32_t month,
                                std::int32_t year,
                                platform::MsgButtons buttons = platform::mbAbort);
