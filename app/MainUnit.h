// The main window: the hardware selector, the unit list and the device
// commands; also the help opener every window uses.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CommandInputGate.h"
#include "editing/EditorServices.h"
#include "editing/WindowDisabling.h"
#include "comm/BluetoothLink.h"
#include "comm/SuperMode.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace Ui {
class TMainForm;
}

inline constexpr char kHelpFileName[] = "Help/GatelReader.pdf";
inline constexpr char kChangelogFileName[] = "Help/Changelog.html";
// The super-mode key file in the working folder.
inline constexpr const char* kSuperModeFileName = kSuperModeKeyFileName;
inline constexpr char kBluetoothEntry[] = "Bluetooth";
inline constexpr char kBusyDeviceEntry[] = "Obsazeno - nelze zjistit";

inline constexpr int kDeviceListIntervalMs = 1000;
// Every device command pauses this long after switching the device-list timer off.
inline constexpr std::uint32_t kTimerOffPauseMs = 50;
// A changed USB device set gets this many steps of kEnumerationStepMs to settle.
inline constexpr int kEnumerationSteps = 80;
inline constexpr std::uint32_t kEnumerationStepMs = 50;

// The build date the About box shows.
inline constexpr char kBuildDateText[] = "2024/06/11";
extern int BuildYear;
extern int BuildMonth;
extern int BuildDay;

// The sound library loaded at start: the system's PortAudio.
extern std::string AudioLibraryName;

// Firmware dates packed as the units and the configurator compare them.
constexpr std::int32_t PackDate(std::int32_t day, std::int32_t month, std::int32_t year) {
  return year * 384 + month * 32 + day;
}

class TMainForm : public QMainWindow, public EditorServices {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Held for the whole of every main-window command that talks to a device:
  // the device-list timer is off (so a USB change cannot close the link under
  // the command) and the other device commands are disabled, so that a second
  // one cannot start while this one lets window messages run: the other
  // windows take no input meanwhile (CommandInputGate). Nested commands keep
  // all of it until the outermost one ends. The progress window shows in front
  // of `origin`, the window the outermost command runs from (by default the
  // window the user is working in).
  class DeviceCommand {
   public:
    explicit DeviceCommand(TMainForm& form, QWidget* origin = nullptr,
                           OriginInput input = OriginInput::kTaken);
    ~DeviceCommand();
    DeviceCommand(const DeviceCommand&) = delete;
    DeviceCommand& operator=(const DeviceCommand&) = delete;

   private:
    TMainForm& form_;
    // The command's controls are disabled for it: the one that had the focus
    // gets it back.
    KeptFocus focus_;
  };
  bool DeviceCommandRunning() const override { return deviceCommandDepth_ > 0; }

  // ---- What the editors ask of this window (EditorServices) ----
  QWidget* MainWindow() override { return this; }
  std::int32_t SelectedLine() const override;
  void SelectLine(std::int32_t index) override;
  bool StopOnError() const override;
  bool AutoEndConfiguration() const override;
  ReadRunParts ReadParts() const override;
  std::string SelectedHardware() const override;
  platform::TDateTime LocalTime() const override {
    return CurrentTime ? CurrentTime() : platform::Now();
  }
  std::unique_ptr<DeviceCommandScope> HoldDeviceCommand(
      QWidget* origin = nullptr, OriginInput input = OriginInput::kTaken) override;

  // Opens the USB device selected in DeviceSelect and sets ConnectionMode;
  // true when it is open and answered.
  bool OpenSelectedHardware() override;
  // packedDate < PackDate(day, month, year).
  static bool IsDateBefore(std::int32_t day, std::int32_t month, std::int32_t packedDate,
                           std::int32_t year);
  // Rebuilds Vypis from UnitList, one line per entry. The selection is lost;
  // a caller that keeps working on the selected unit selects its line again.
  void RefreshUnitList() override;
  // Places a window at its designed place on the monitor showing this window.
  void PlaceFormOnMainFormMonitor(QWidget* form, std::int32_t x, std::int32_t y) override;

  void DeviceListTimerTimer();
  void DeviceSelectChange();
  void NastaveniHWBtnClick();
  void HelpBtnClick();
  void ZmenyProgMIClick();
  void OProgramuMIClick();
  // "Uložit": the unit-list file, the card CSV or the record CSV, by the
  // dialog's filter item. "Otevřít": a unit-list file or a card import.
  void SaveBtnClick();
  void OpenButtonClick();

  // ---- Bus search and read runs (SearchRuns.cpp) ----
  void ProhledatBtnClick();
  void RychleProhledatMIClick();
  void RychlePruhledatCistMIClick();
  void PrecistMIClick();
  // Fills UnitList with the units answering a bus search over first..last;
  // true when the search ended without error (also when the user stopped it).
  bool SearchBus(std::int32_t first, std::int32_t last);
  // Reads every UnitList entry in order; `prepare` resets the configurator first.
  void ReadAllUnits(bool prepare);
  void ReadUnit(std::int32_t index);
  // Send a Gatel unit's read to the editor of its kind and connection.
  void ReadUnitRecords(std::int32_t index) override;
  void ReadUnitCards(std::int32_t index) override;
  void ReadUnitConfiguration(std::int32_t index) override;
  void ReadUnitCodeTable(std::int32_t index) override;
  // Empty when the unit does not answer.
  std::string ReadUnitName(std::int32_t id);
  // Record memory in bytes; 0 when unknown.
  std::int32_t ReadUnitMemorySize(std::int32_t index) override;
  // Cards stored in the unit; -1 when unknown.
  std::int32_t ReadCardCount(std::int32_t index) override;
  void AddFoundUnit(std::int32_t id, std::int32_t typ);
  // Connects the commands above to their button and menu items.
  void ConnectSearchRuns();

  // ---- Stepwise search (StepwiseSearch.cpp) ----
  // Finds and reads units one at a time by the selected hardware: Gatel 2015
  // units over Bluetooth, the Gatel unit on USB, or through the configurator.
  void StepwiseSearchAndRead();

  // ---- Firmware (FirmwareCommand.cpp) ----
  void FirmwareBtnClick();
  // Marks the Gatel unit on USB (ConnectionMode 4 or 5) as updated now.
  void WriteUpdateStamp();
  // The local time: the update stamp and the time "Nastavit čas" gives a
  // unit. Tests give their own.
  platform::TDateTime (*CurrentTime)() = platform::Now;

  // ---- Login (Login.cpp) ----
  // Configuration mode and access `level` for UnitList[index]; the caller
  // reads AccessStatus afterwards (0: no access).
  void ObtainAccess(std::int32_t index, std::int32_t level) override;
  // True when the unit at `id` is in configuration mode; `password` then holds
  // the password that worked.
  bool StartConfigWithPassword(std::int32_t id, std::string& password) override;
  // PristupLabel from AccessStatus.
  void ShowAccessLevel() override;
  void PristupBtnClick();

  // ---- Unit management and the editors (UnitManagement.cpp) ----
  void AddBtnClick();
  void RemoveBtnClick();
  // Opens the editor of the unit on the selected line; nothing is read.
  void VypisClick();
  // Gives the selected unit bus address newId through the configurator.
  void ChangeUnitID(std::int32_t newId) override;
  // Gives the selected unit bus address newId and offers to list it; true
  // when it was listed, as the last entry (the caller selects it).
  bool AssignNewUnitID(std::int32_t newId, std::int32_t kind) override;
  // A new random code table for the selected entry.
  void GenerateCodeTable() override;
  // Resets the configurator and puts the unit at `id` into configuration
  // mode, expecting device type `expectedType`; a password asked for on the
  // way is left in `password`. On true the progress window stays shown and
  // `window` disabled: the caller gives both back.
  bool StartUnitConfiguration(QWidget* window, std::int32_t id, std::int32_t expectedType,
                              std::string& password) override;

  // ---- Write and end-of-configuration runs (WriteRuns.cpp) ----
  void ZapsatBtnClick();
  void KonecKonfBtnClick();

  QComboBox* DeviceSelect = nullptr;
  QTimer* DeviceListTimer = nullptr;
  QLabel* InfoLabel = nullptr;
  QPushButton* ProhledatBtn = nullptr;
  QPushButton* PristupBtn = nullptr;
  QPushButton* OpenButton = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* ZapsatBtn = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* KonecKonfBtn = nullptr;
  QPushButton* RemoveBtn = nullptr;
  QPushButton* FirmwareBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* NastaveniHWBtn = nullptr;
  QPushButton* KonecBtn = nullptr;
  QListWidget* Vypis = nullptr;
  QCheckBox* SearchCB = nullptr;
  QCheckBox* RecordCB = nullptr;
  QCheckBox* CardCB = nullptr;
  QCheckBox* ConfigCB = nullptr;
  QCheckBox* StopCB = nullptr;
  QCheckBox* AutoKonecCB = nullptr;
  QLabel* PristupLabel = nullptr;
  QLabel* VerLabel = nullptr;
  QLabel* Label1 = nullptr;

  // A local Bluetooth radio was found at start.
  bool BTRadioPresent = false;
  TDeviceINQ BTInquiry;
  BTSerialPortBinding BTLink;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A line of the list chosen with the keys is chosen as by a click.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void FormDestroy();
  void StartSound();

  bool OpenConfigurator(const std::string& selected, std::int32_t index);
  bool OpenGatelUnit(const std::string& selected, std::int32_t index);
  bool OpenRfidReader(const std::string& selected, std::int32_t index);
  // False when the driver cannot count its devices, or (after a message) when
  // the selector does not list as many as it counts.
  bool SelectorMatchesDevices();
  // The roads of StepwiseSearchAndRead.
  void StepwiseBluetooth();
  void ReadBluetoothUnit(const std::string& deviceAddress, std::int32_t devices);
  void StepwiseConfigurator();
  void StartDirectUsbSearch();
  void StepwiseGatelUsb();
  void StepwiseGatel2015Usb();
  // Empties UnitList and the list box and hides the editors that showed it.
  void EmptyUnitList();
  std::int32_t UsbEntryCount() const;
  void WaitForUsbEnumeration();
  void SetDeviceCommandsEnabled(bool enabled);
  void ConnectUnitManagement();

  // The write run's roads, by ConnectionMode.
  void WriteThroughConfigurator();
  void WriteGatelUsb();
  void WriteGatel2015Usb();
  // Repeats `write` until OperationSucceeded, or until the user lets the
  // failure pass (No, or "Stop při chybě" unticked); false on Abort.
  bool WriteUntilDone(const std::function<void()>& write, const std::string& question);
  // False when the user chose Abort.
  bool EndConfigurationOnBus();
  class WriteRunEnd;
  void EndConfigurationOverBluetooth();

  std::unique_ptr<Ui::TMainForm> ui;
  int deviceCommandDepth_ = 0;
  CommandInputGate inputGate_;
  // The entry whose editor VypisClick showed last; -1 for none.
  int shownIndex_ = -1;
  // The selected line when a key went down in the list; kNoKeyInList while none is down.
  static constexpr int kNoKeyInList = -2;
  int rowAtKey_ = kNoKeyInList;
  bool closing_ = false;
};

// The program's main window while it exists.
extern TMainForm* MainForm;
