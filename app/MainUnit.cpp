/*
 * Runs the main window that lists the attached USB units and an optional Bluetooth entry, opens a
 * link to the chosen unit, and loads or saves the unit list. A timer compares the number of
 * attached FT devices with the number of entries in the selector. When the two differ, it closes
 * the link, may wait out USB enumeration and rebuilds the list, keeping the same pick if its text
 * is still there. Choosing an entry closes any link and opens the hardware by its name: a
 * configurator, a v.1 or v.2 Gatel unit, or an RFID reader. Each device command runs inside a
 * nestable DeviceCommand scope, which stops the poll and disables the device controls until the
 * outermost scope ends. Editors reach the window through the EditorServices it installs, which the
 * destructor removes again.
 */
#include "app/MainUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "ProgramVersion.h"
#include "app/AboutUnit.h"
#include "app/NastaveniKonf2Unit.h"
#include "dialogs/NotaUnit.h"
#include "app/ProgressUnit.h"
#include "data/UnitList.h"
#include "data/UnitListCsv.h"
#include "data/UnitListFile.h"
#include "editing/DevicePoll.h"
#include "editing/WindowDisabling.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "kinds/UnitKind.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/PortAudioLibrary.h"
#include "platform/QtPlatform.h"
#include "platform/Utf8.h"
#include "ui_MainUnit.h"

// Set by the constructor; the destructor clears it only while it still points to that window.
TMainForm* MainForm = nullptr;
// The three build fields are filled by FormCreate from kBuildDateText read as year/month/day, and
// any field that does not parse stays 0.
int BuildYear = 0;
int BuildMonth = 0;
int BuildDay = 0;
// Passed to StartAudio by StartSound.
std::string AudioLibraryName = platform::kPortAudioLibraryName;

namespace {

using platform::MsgKind;

// The configurator's own address on the bus.
constexpr std::int32_t kOwnBusAddress = 255;
// The pause after the version frame before polling for its reply. With kVersionReadTries tries
// spaced 1 ms apart, the wait is about 20 ms plus at most about 100 ms more.
constexpr std::uint32_t kVersionSettleMs = 20;
constexpr int kVersionReadTries = 100;
// The pause after the reset frame before its single reply is read and dropped.
constexpr std::uint32_t kResetSettleMs = 50;
// Help file names go no further than this.
constexpr std::size_t kHelpNameCharacters = 255;

// Dates in day, month, year order, unpacked by structured bindings and passed to IsDateBefore.
constexpr std::int32_t kOldConfiguratorFirmware[] = {5, 12, 2011};  // day, month, year
constexpr std::int32_t kOldGatel2015Firmware[] = {14, 6, 2018};

// Compared with starts_with, so it also matches the v2 name; code that must tell v2 apart uses
// kConfiguratorV2.
constexpr char kConfiguratorPrefix[] = "Vorlen configurator";
constexpr char kConfiguratorV2[] = "Vorlen configurator v2";
constexpr char kGatelPrefix[] = "Pristupovy system";
constexpr char kGatelV1[] = "Pristupovy system v.1";
constexpr char kGatelV2[] = "Pristupovy system v.2";
constexpr char kRfidReader[] = "USB RFID Reader";

// Shown by SelectorMatchesDevices when the selector's USB entries no longer match the device
// count.
constexpr char kMsgEnumerating[] = "Probíhá vyčíslování USB, zkuste to znovu";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

using platform::ShowError;

// "d.m.yyyy" as the units give it; 0 when it is not such a date.
std::int32_t PackedDateOf(const std::string& text) {
  int day = 0, month = 0, year = 0;
  char rest = 0;
  // sscanf gives 3 only when nothing follows the year: "14.6.2018" packs, "14.6.2018x" gives 4 and
  // "14.6" gives 2, and both of those yield 0.
  if (std::sscanf(text.c_str(), "%d.%d.%d%c", &day, &month, &year, &rest) != 3) return 0;
  return PackDate(day, month, year);
}

}  // namespace

void OpenHelpFile(QWidget* /*window*/, const std::string& fileName) {
  // Keeps at most kHelpNameCharacters characters; backslashes then become slashes so
  // std::filesystem reads them as separators.
  std::string name(platform::Utf8FirstCharacters(fileName, kHelpNameCharacters));
  std::replace(name.begin(), name.end(), '\\', '/');
  std::error_code error;
  // The error_code overload does not throw; an error counts as a missing file and leads to the
  // message below.
  if (std::filesystem::exists(name, error)) {
    platform::ShellOpen(name);
    return;
  }
  platform::ShowMessage("Není soubor s nápovědou:" + name, MsgKind::None, platform::mbOK);
}

void CloseEditorForms() {
  // Kinds with no editor are skipped; each shown editor is only hidden.
  for (const UnitKind* kind : UnitKinds()) {
    if (QWidget* editor = kind->editor()) editor->hide();
  }
}

// ---- Device commands ---------------------------------------------------------------

namespace {

// The window a device command works for: the one given, else the active one.
// The progress window stands for the window it is shown over, and a window
// going away (a dialog hiding) for the one it was opened over; only when none
// is left is it the main window's work.
QWidget* WorkOrigin(QWidget* origin, QWidget* mainWindow) {
  // With no origin given, the active window is used; a child widget is lifted to its top-level
  // window.
  if (!origin) origin = QApplication::activeWindow();
  if (origin) origin = origin->window();
  if (origin && origin == ProgressForm) origin = ProgressForm->parentWidget();
  while (origin && !origin->isVisible()) origin = origin->parentWidget();
  return origin ? origin->window() : mainWindow;
}

}  // namespace

TMainForm::DeviceCommand::DeviceCommand(TMainForm& form, QWidget* origin, OriginInput input)
    : form_(form), focus_(form) {
  // Only the outermost scope does the setup; nested scopes, such as OpenGatelUnit's inside
  // DeviceSelectChange's, only raise the depth.
  if (form_.deviceCommandDepth_++ > 0) return;
  BeginProgressWork(WorkOrigin(origin, &form_));
  // A command named by no window is the main window's.
  if (!origin) origin = &form_;
  // Input is taken from the origin window only when the caller says it holds it; otherwise the
  // gate gets no window.
  form_.inputGate_.Close(input == OriginInput::kTaken ? origin : nullptr);
  // The poll stops first, so a tick cannot rebuild the selector or close the link while the
  // command uses the device.
  form_.DeviceListTimer->stop();
  platform::Sleep(kTimerOffPauseMs);
  form_.SetDeviceCommandsEnabled(false);
}

TMainForm::DeviceCommand::~DeviceCommand() {
  // Only the scope that brings the depth back to 0 undoes the constructor's steps.
  if (--form_.deviceCommandDepth_ > 0) return;
  form_.inputGate_.Open();
  form_.SetDeviceCommandsEnabled(true);
  focus_.Restore();
  // While closing, FormClose has stopped the timer for good, so it is not restarted here.
  if (!form_.closing_) form_.DeviceListTimer->start();
  EndProgressWork();
}

void TMainForm::SetDeviceCommandsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           DeviceSelect, ProhledatBtn, PristupBtn, OpenButton, SaveBtn, ZapsatBtn, AddBtn,
           KonecKonfBtn, RemoveBtn, FirmwareBtn, NastaveniHWBtn, Vypis}) {
    // Disabled, the hardware list would close under the user who has it open
    // (a poll's tick comes every half second). Left open, the pick waits for
    // the command's end, or is refused with the list while the progress
    // window is up.
    if (!enabled && control == DeviceSelect && DeviceSelect->view()->isVisible()) continue;
    control->setEnabled(enabled);
  }
  // The menu items that duplicate device buttons follow the same state.
  for (QAction* item : {ui->OtevritMI, ui->UlozitMI, ui->PostupneCistMI, ui->RychleProhledatMI,
                        ui->RychlePruhledatCistMI, ui->PrecistMI, ui->ZapsatMI, ui->NastaveniHWMI,
                        ui->FirmwareMI}) {
    item->setEnabled(enabled);
  }
}

// ---- The window ----------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
  ui->setupUi(this);
  // Widgets are copied out of the generated ui so the rest of the code uses them as members.
  DeviceSelect = ui->DeviceSelect;
  InfoLabel = ui->InfoLabel;
  ProhledatBtn = ui->ProhledatBtn;
  PristupBtn = ui->PristupBtn;
  OpenButton = ui->OpenButton;
  SaveBtn = ui->SaveBtn;
  ZapsatBtn = ui->ZapsatBtn;
  AddBtn = ui->AddBtn;
  KonecKonfBtn = ui->KonecKonfBtn;
  RemoveBtn = ui->RemoveBtn;
  FirmwareBtn = ui->FirmwareBtn;
  HelpBtn = ui->HelpBtn;
  NastaveniHWBtn = ui->NastaveniHWBtn;
  KonecBtn = ui->KonecBtn;
  Vypis = ui->Vypis;
  SearchCB = ui->SearchCB;
  RecordCB = ui->RecordCB;
  CardCB = ui->CardCB;
  ConfigCB = ui->ConfigCB;
  StopCB = ui->StopCB;
  AutoKonecCB = ui->AutoKonecCB;
  PristupLabel = ui->PristupLabel;
  VerLabel = ui->VerLabel;
  Label1 = ui->Label1;

  // "Nápověda" stands apart at the right end of the menu bar.
  auto* helpBar = new QMenuBar(ui->MainMenu);
  helpBar->setObjectName(QStringLiteral("HelpMenuBar"));
  helpBar->addMenu(ui->NapovedaMenu);
  ui->MainMenu->setCornerWidget(helpBar, Qt::TopRightCorner);

  DeviceListTimer = new QTimer(this);
  DeviceListTimer->setObjectName(QStringLiteral("DeviceListTimer"));
  DeviceListTimer->setInterval(kDeviceListIntervalMs);
  connect(DeviceListTimer, &QTimer::timeout, this, &TMainForm::DeviceListTimerTimer);
  // Programmatic rebuilds of the selector block this signal and call DeviceSelectChange themselves
  // when needed.
  connect(DeviceSelect, &QComboBox::currentIndexChanged, this, &TMainForm::DeviceSelectChange);

  connect(KonecBtn, &QPushButton::clicked, this, &QWidget::close);
  connect(ui->UkoncitMI, &QAction::triggered, this, &QWidget::close);
  connect(HelpBtn, &QPushButton::clicked, this, &TMainForm::HelpBtnClick);
  connect(PristupBtn, &QPushButton::clicked, this, &TMainForm::PristupBtnClick);
  connect(ui->NapovedaMI, &QAction::triggered, this, &TMainForm::HelpBtnClick);
  connect(ui->ZmenyProgMI, &QAction::triggered, this, &TMainForm::ZmenyProgMIClick);
  connect(ui->OProgramuMI, &QAction::triggered, this, &TMainForm::OProgramuMIClick);
  connect(NastaveniHWBtn, &QPushButton::clicked, this, &TMainForm::NastaveniHWBtnClick);
  connect(ui->NastaveniHWMI, &QAction::triggered, this, &TMainForm::NastaveniHWBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TMainForm::SaveBtnClick);
  connect(OpenButton, &QPushButton::clicked, this, &TMainForm::OpenButtonClick);
  // These menu items do what their buttons do.
  connect(ui->OtevritMI, &QAction::triggered, OpenButton, &QPushButton::click);
  connect(ui->UlozitMI, &QAction::triggered, SaveBtn, &QPushButton::click);
  connect(ui->ZapsatMI, &QAction::triggered, ZapsatBtn, &QPushButton::click);
  connect(ui->FirmwareMI, &QAction::triggered, FirmwareBtn, &QPushButton::click);
  connect(FirmwareBtn, &QPushButton::clicked, this, &TMainForm::FirmwareBtnClick);

  ConnectSearchRuns();
  ConnectUnitManagement();

  // MainForm and the editor services are set before FormCreate, and the poll starts last so its
  // first tick sees the Bluetooth entry.
  MainForm = this;
  InstallEditorServices(this);
  FormCreate();
  DeviceListTimer->start();
}

TMainForm::~TMainForm() {
  // Each teardown step undoes only what still belongs to this window.
  FormDestroy();
  if (MainForm == this) MainForm = nullptr;
  if (CurrentEditorServices() == this) InstallEditorServices(nullptr);
}

void TMainForm::FormCreate() {
  // While false, OpenConfigurator shows FTErrorText itself.
  FTShowErrors = false;

  std::error_code error;
  // When the super-mode file exists, Label1 turns bold red as a visible marker.
  if (std::filesystem::exists(kSuperModeFileName, error)) {
    QFont font = Label1->font();
    font.setBold(true);
    Label1->setFont(font);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(palette);
  }

  VerLabel->setText(QStringLiteral("Verze SW: ") + QString::fromUtf8(platform::kProgramVersion));

  // The device routines reach the unit list and the Bluetooth objects of this
  // window through these.
  SetUnitTypeLookup([](std::int32_t index) {
    return index >= 0 && index < static_cast<std::int32_t>(UnitList.size()) ? UnitList[index].Typ
                                                                            : -1;
  });
  BTInquiry.Devices.clear();
  SetBluetoothObjects(&BTInquiry, &BTLink);
  BTRadioPresent = IsBluetoothRadioPresent();
  if (BTRadioPresent) {
    // Adding the entry with signals blocked keeps DeviceSelectChange from running, and index -1
    // leaves nothing picked.
    const QSignalBlocker detached(DeviceSelect);
    DeviceSelect->addItem(QString::fromLatin1(kBluetoothEntry));
    DeviceSelect->setCurrentIndex(-1);
  }

  InitCipherDefaults();
  StartSound();

  std::sscanf(kBuildDateText, "%d/%d/%d", &BuildYear, &BuildMonth, &BuildDay);
}

void TMainForm::StartSound() {
  // FormDestroy calls EndAudio only when AudioState is 2.
  AudioState = 0;
  std::string errorText;
  if (!StartAudio(AudioLibraryName, &errorText)) {
    // A failed start is reported, and the window goes on without audio.
    platform::ShowMessage(errorText, MsgKind::Error, platform::mbIgnore);
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Closing ends configuration and closes the links, which must not happen
  // under a device command that is still running.
  if (DeviceCommandRunning()) {
    event->ignore();
    return;
  }
  // closing_ makes FormClose run once even if several close events arrive.
  if (!closing_) FormClose();
  event->accept();
}

void TMainForm::FormClose() {
  closing_ = true;
  DeviceListTimer->stop();
  platform::Sleep(kTimerOffPauseMs);
  // The user is asked to end access only when a connection is open and the unit list is not empty.
  // A yes runs KonecKonfBtn's handler.
  if (ConnectionMode != cmNone && !UnitList.empty() &&
      platform::ShowMessage("Ukončit přístup?", MsgKind::Confirmation,
                            platform::mbYes | platform::mbNo) == platform::ModalResult::mrYes) {
    KonecKonfBtn->click();
  }
  // Bluetooth has its own close; the USB link is closed after it when open.
  if (ConnectionMode == cmBluetooth) CloseBluetoothLink();
  BTInquiry.Devices.clear();
  if (IsLinkOpen()) CloseLink();
}

void TMainForm::FormDestroy() {
  // Lookups and Bluetooth objects are released only if they are still this window's.
  if (AudioState == 2) EndAudio();
  if (MainForm == this) SetUnitTypeLookup(nullptr);
  if (&::BTInquiry() == &BTInquiry) SetBluetoothObjects(nullptr, nullptr);
}

void TMainForm::RefreshUnitList() {
  // Rows follow UnitList's order, so a row index is a UnitList index; no row is left selected.
  Vypis->clear();
  for (const TSeznamZarizeni& entry : UnitList) Vypis->addItem(Q(UnitListText(entry)));
  Vypis->setCurrentRow(-1);
}

void TMainForm::PlaceFormOnMainFormMonitor(QWidget* form, std::int32_t x, std::int32_t y) {
  ::PlaceFormOnMainFormMonitor(form, QPoint(x, y));
}

// ---- What the editors ask of this window --------------------------------------------

namespace {

// Wraps DeviceCommand so editors can hold it through a unique_ptr; freeing the pointer runs
// ~DeviceCommand.
class HeldDeviceCommand : public EditorServices::DeviceCommandScope {
 public:
  HeldDeviceCommand(TMainForm& form, QWidget* origin, EditorServices::OriginInput input)
      : command_(form, origin, input) {}

 private:
  TMainForm::DeviceCommand command_;
};

}  // namespace

std::unique_ptr<EditorServices::DeviceCommandScope> TMainForm::HoldDeviceCommand(
    QWidget* origin, OriginInput input) {
  return std::make_unique<HeldDeviceCommand>(*this, origin, input);
}

std::int32_t TMainForm::SelectedLine() const {
  return Vypis->currentRow();
}

void TMainForm::SelectLine(std::int32_t index) {
  Vypis->setCurrentRow(index);
}

bool TMainForm::StopOnError() const {
  return StopCB->isChecked();
}

bool TMainForm::AutoEndConfiguration() const {
  return AutoKonecCB->isChecked();
}

EditorServices::ReadRunParts TMainForm::ReadParts() const {
  return {.records = RecordCB->isChecked(),
          .cards = CardCB->isChecked(),
          .configuration = ConfigCB->isChecked()};
}

std::string TMainForm::SelectedHardware() const {
  return DeviceSelect->currentText().toStdString();
}

// The argument order is day, month, packed date, year, and the comparison is on PackDate's packed
// values.
bool TMainForm::IsDateBefore(std::int32_t day, std::int32_t month, std::int32_t packedDate,
                             std::int32_t year) {
  return packedDate < PackDate(day, month, year);
}

// ---- Help ------------------------------------------------------------------------------

void TMainForm::HelpBtnClick() {
  OpenHelpFile(this, kHelpFileName);
}

void TMainForm::ZmenyProgMIClick() {
  OpenHelpFile(this, kChangelogFileName);
}

void TMainForm::OProgramuMIClick() {
  // When AboutForm is null, nothing happens.
  if (AboutForm) AboutForm->exec();
}

// ---- Files ------------------------------------------------------------------------------

void TMainForm::SaveBtnClick() {
  const UnitListFileChoice choice = ChooseUnitListSaveFile();
  // The chosen filter item picks the format; any other item saves nothing.
  switch (choice.filterItem) {
    case kUnitListItem:
      SaveUnitListFile(choice.path);
      break;
    case kCardCsvItem:
      SaveCardCsv(choice.path);
      break;
    case kRecordCsvItem:
      SaveRecordCsv(choice.path);
      break;
    default:
      break;
  }
}

void TMainForm::OpenButtonClick() {
  const UnitListFileChoice choice = ChooseUnitListOpenFile();
  switch (choice.filterItem) {
    case kUnitListItem:
      // A failed open leaves the list and the editors as they were.
      if (!OpenUnitListFile(choice.path)) return;
      // The entries an editor showed are gone.
      CloseEditorForms();
      RefreshUnitList();
      break;
    case kCardCsvItem:
      // A card import refreshes the rows only on success and leaves the editors open.
      if (ImportCardCsvFile(choice.path)) RefreshUnitList();
      break;
    default:
      break;
  }
}

// ---- Hardware selection ----------------------------------------------------------------

std::int32_t TMainForm::UsbEntryCount() const {
  // The Bluetooth entry is always the last one; while the list is rebuilt it
  // is not there yet.
  const int count = DeviceSelect->count();
  // For example, three rows with Bluetooth last give 2; during a rebuild, before the entry is
  // re-added, all rows count.
  const bool bluetoothListed = BTRadioPresent && count > 0 &&
                               DeviceSelect->itemText(count - 1) == QLatin1String(kBluetoothEntry);
  return count - (bluetoothListed ? 1 : 0);
}

void TMainForm::DeviceListTimerTimer() {
  // The text is kept before anything changes so the same pick can be restored after the rebuild.
  const QString kept = DeviceSelect->currentText();
  // A failed count query or an unchanged count leaves everything as it is.
  if (GetFTDeviceCount() != platform::kFtOk) return;
  const std::int32_t listed = UsbEntryCount();
  const std::int32_t count = FTDeviceCount;
  if (listed == count) return;

  // The changed device set may have lost the open unit, so the polls, the link and the mode are
  // dropped.
  EndDevicePolls();
  if (IsLinkOpen()) CloseLink();
  ConnectionMode = cmNone;
  InfoLabel->setText(QStringLiteral("Verze hardware"));

  // The enumeration wait runs when several devices are attached now or before, or when a lone
  // device cannot be described yet; one readable device skips it.
  bool singleUnreadable = false;
  if (count == 1) {
    std::string description;
    singleUnreadable = GetFTDeviceDescription(0, description) != platform::kFtOk;
  }
  if (count > 1 || listed > 1 || singleUnreadable) WaitForUsbEnumeration();

  QStringList descriptions;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string description;
    // An unreadable device still gets a row (kBusyDeviceEntry), so the row count equals
    // FTDeviceCount.
    descriptions << (GetFTDeviceDescription(i, description) == platform::kFtOk
                         ? Q(description)
                         : QString::fromUtf8(kBusyDeviceEntry));
  }

  const QSignalBlocker detached(DeviceSelect);
  DeviceSelect->clear();
  DeviceSelect->addItems(descriptions);
  // The old pick is found by text, because indices shift when devices come and go.
  const int found = kept.isEmpty() ? -1 : int(descriptions.indexOf(kept));
  DeviceSelect->setCurrentIndex(found);
  // Signals are blocked, so the handler is called here to reopen the kept hardware.
  if (found >= 0) DeviceSelectChange();
  if (BTRadioPresent) {
    DeviceSelect->addItem(QString::fromLatin1(kBluetoothEntry));
    // found is applied again because adding the entry to an empty list would make it current.
    DeviceSelect->setCurrentIndex(found);
  }
}

void TMainForm::WaitForUsbEnumeration() {
  ProgressChannel& progress = CurrentProgress();
  {
    // The wait runs as a device command, so the poll stays stopped and the controls stay disabled
    // throughout.
    DeviceCommand command(*this);
    DisableWindowOnly(*this);
    // The first generation's editor works the USB device directly.
    const UnitKind* gatel = FindUnitKind(dtGatel);
    if (QWidget* editor = gatel->editor()) DisableWindowOnly(*editor);
    progress.SetBarVisible(ProgressBar::Gauge2, false);
    progress.SetMax(ProgressBar::Gauge1, kEnumerationSteps);
    progress.SetPosition(ProgressBar::Gauge1, 0);
    progress.SetText("Probíhá vyčíslování USB");
    progress.Show();
    // The wait totals kEnumerationSteps × kEnumerationStepMs; messages are processed each step so
    // the bar repaints.
    for (int step = 0; step < kEnumerationSteps; ++step) {
      platform::Sleep(kEnumerationStepMs);
      progress.SetPosition(ProgressBar::Gauge1, progress.Position(ProgressBar::Gauge1) + 1);
      platform::ProcessMessages();
    }
    // The windows are re-enabled inside the scope, before ~DeviceCommand restores focus; the
    // progress window hides after the scope ends.
    setEnabled(true);
    if (QWidget* editor = gatel->editor()) editor->setEnabled(true);
  }
  progress.Hide();
}

void TMainForm::DeviceSelectChange() {
  // The editors' polls need the hardware they began on.
  EndDevicePolls();
  if (ConnectionMode == cmBluetooth) CloseBluetoothLink();
  if (IsLinkOpen()) CloseLink();
  ConnectionMode = cmNone;
  // What was found on the hardware before says nothing of this one.
  InfoLabel->setText(QStringLiteral("Verze hardware"));
  // The broad prefixes decide whether anything opens; OpenSelectedHardware then needs exact names
  // for Gatel units and the reader.
  const std::string selected = DeviceSelect->currentText().toStdString();
  if (selected.starts_with(kConfiguratorPrefix) || selected.starts_with(kRfidReader) ||
      selected.starts_with(kGatelPrefix)) {
    DeviceCommand command(*this);
    OpenSelectedHardware();
  } else if (selected == kBluetoothEntry) {
    // No link is opened for Bluetooth here; the mode is set only if the radio is still present.
    ConnectionMode = IsBluetoothRadioPresent() ? cmBluetooth : cmNone;
  }
}

bool TMainForm::SelectorMatchesDevices() {
  if (GetFTDeviceCount() != platform::kFtOk) return false;
  const std::int32_t listed = UsbEntryCount();
  // A mismatch means the selector is stale, and it is refused with a message; a failed count query
  // returns false silently.
  if (listed < 0 || listed != FTDeviceCount) {
    ShowError(kMsgEnumerating);
    return false;
  }
  return true;
}

bool TMainForm::OpenSelectedHardware() {
  // Each opener replaces this label text; a name that matches none of them leaves it and returns
  // false.
  InfoLabel->setText(QStringLiteral("Hardware nenalezen"));
  ConnectionMode = cmNone;
  const std::string selected = DeviceSelect->currentText().toStdString();
  const std::int32_t index = DeviceSelect->currentIndex();
  if (selected.starts_with(kConfiguratorPrefix)) return OpenConfigurator(selected, index);
  if (selected == kGatelV1 || selected == kGatelV2) return OpenGatelUnit(selected, index);
  if (selected == kRfidReader) return OpenRfidReader(selected, index);
  return false;
}

bool TMainForm::OpenConfigurator(const std::string& selected, std::int32_t index) {
  InfoLabel->setText(QStringLiteral("Konfigurátor nenalezen"));
  if (IsLinkOpen()) CloseLink();
  if (!SelectorMatchesDevices()) return false;

  std::string description;
  // The first length-of-v2 characters are compared, so a shorter v1 selection equals a description
  // that is exactly that name, and v2 must match in full.
  if (GetFTDeviceDescription(index, description) != platform::kFtOk ||
      description.substr(0, std::char_traits<char>::length(kConfiguratorV2)) != selected) {
    ShowError("Chyba - USB Vorlen konfigurátor nenalezen\r\nZkuste opojit a připojit zařízení.");
    return false;
  }
  // FTDeviceLocation, filled by GetFTDeviceLocation, is the address OpenLink uses.
  if (GetFTDeviceLocation(index) != platform::kFtOk) return false;
  if (OpenLink(cmConfigurator, static_cast<std::uint32_t>(FTDeviceLocation)) != platform::kFtOk) {
    return false;
  }

  const std::uint8_t versionFrame[] = {kFrameVersion, 2};
  SendFrame(versionFrame);
  platform::Sleep(kVersionSettleMs);
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  bool answered = false;
  // The version reply is read up to kVersionReadTries times, 1 ms apart, and replies of any other
  // kind are skipped.
  for (int i = 0; i < kVersionReadTries && !answered; ++i) {
    answered = ReadReply(reply.data()) == kReplyVersion;
    if (!answered) platform::Sleep(1);
  }
  if (!answered) {
    InfoLabel->setText(QStringLiteral("Konfigurátor: Chyba"));
    return false;
  }
  // The reply holds the year as an offset from 2000, then the month, then the day: {11, 12, 5}
  // gives 5.12.2011.
  const std::int32_t year = 2000 + reply[0], month = reply[1], day = reply[2];
  InfoLabel->setText(QStringLiteral("Konfigurátor: Verze %1.%2.%3").arg(day).arg(month).arg(year));
  const auto [oldDay, oldMonth, oldYear] = kOldConfiguratorFirmware;
  // Old firmware only brings a warning; opening continues.
  if (IsDateBefore(oldDay, oldMonth, PackDate(day, month, year), oldYear)) {
    platform::ShowMessage(
        "Starý firmware v konfigurátoru Vorlen. Komunikace bude padat.\r\n"
        "Je vyžadován upgrade firmware konfigurátoru Vorlen",
        MsgKind::Warning, platform::mbOK);
  }

  const BusResult idSet = SetConfiguratorID(kOwnBusAddress);
  // A non-empty FTErrorText means the transfer itself failed, and this is checked before the bus
  // result.
  if (!FTErrorText.empty()) {
    if (!FTShowErrors) ShowError(FTErrorText);
    return false;
  }
  if (idSet != brOK) {
    ShowError("Nemohu nastavit DevID");
    return false;
  }

  // The v2 line dialog opens only for v2, when CheckConfiguratorLine reports true and the form
  // exists.
  if (selected == kConfiguratorV2 && CheckConfiguratorLine() && VorlenKonfigurator2SetForm) {
    AdjustConfiguratorLine(VorlenKonfigurator2SetForm);
    ExecFor(*VorlenKonfigurator2SetForm, WorkWindow());
  }

  // The reset's reply is read once and dropped.
  const std::uint8_t resetFrame[] = {kFrameReset, 2};
  SendFrame(resetFrame);
  platform::Sleep(kResetSettleMs);
  ReadReply(reply.data());
  // The mode is set only here, so every earlier return leaves cmNone from OpenSelectedHardware.
  ConnectionMode = cmConfigurator;
  return true;
}

bool TMainForm::OpenGatelUnit(const std::string& selected, std::int32_t index) {
  if (IsLinkOpen()) CloseLink();
  InfoLabel->setText(QStringLiteral("Gatel USB nenalezen"));
  if (!SelectorMatchesDevices()) return false;
  DeviceCommand command(*this);

  // The exact v.1 name selects cmGatelUsb; any other name reaching here (v.2) selects
  // cmGatel2015Usb.
  const std::int32_t kind = selected == kGatelV1 ? cmGatelUsb : cmGatel2015Usb;
  std::string description;
  if (GetFTDeviceDescription(index, description) == platform::kFtOk && description == selected) {
    if (GetFTDeviceLocation(index) != platform::kFtOk ||
        OpenLink(kind, static_cast<std::uint32_t>(FTDeviceLocation)) != platform::kFtOk) {
      return false;
    }
    // The mode is set before ReadFirmwareDate, which is given the same kind.
    ConnectionMode = kind;
    std::string date;
    ReadFirmwareDate(kind, date);
    // An empty date means the unit did not answer; the link is closed and the error below is
    // shown.
    if (!date.empty()) {
      InfoLabel->setText(QStringLiteral("Verze:") + Q(date));
      const auto [oldDay, oldMonth, oldYear] = kOldGatel2015Firmware;
      // The check applies only to 2015 units; an unparseable date packs to 0.
      if (kind == cmGatel2015Usb && IsDateBefore(oldDay, oldMonth, PackedDateOf(date), oldYear)) {
        platform::ShowMessage(
            "Starý firmware v Gatel. Některé funkce nemusí být dostupné.\r\n"
            "Je vhodné provést update firmware",
            MsgKind::Warning, platform::mbOK);
      }
      return true;
    }
    CloseLink();
  }
  ShowError(
      "Chyba - Přístupový systém nenalezen\r\nZkuste opojit a připojit zařízení.\r\n"
      "Nebo máte DIP spínač v poloze Vorlen");
  return false;
}

bool TMainForm::OpenRfidReader(const std::string& selected, std::int32_t index) {
  if (IsLinkOpen()) CloseLink();
  InfoLabel->setText(QStringLiteral("Čtečka nenalezena"));
  if (!SelectorMatchesDevices()) return false;
  DeviceCommand command(*this);

  std::string description;
  // The description must equal the selected name exactly.
  if (GetFTDeviceDescription(index, description) != platform::kFtOk || description != selected) {
    return false;
  }
  if (GetFTDeviceLocation(index) != platform::kFtOk ||
      OpenLink(cmRfidReader, static_cast<std::uint32_t>(FTDeviceLocation)) != platform::kFtOk) {
    return false;
  }
  InfoLabel->setText(QStringLiteral("FT reader OK"));
  ConnectionMode = cmRfidReader;
  return true;
}

// ---- Configurator v2 settings ------------------------------------------------------------

void TMainForm::NastaveniHWBtnClick() {
  // Only a v2 configurator has these settings, and the dialog must exist.
  if (!DeviceSelect->currentText().startsWith(QLatin1String(kConfiguratorV2))) return;
  if (!VorlenKonfigurator2SetForm) return;
  DeviceCommand command(*this);
  std::uint8_t byte = 0;
  // One byte is read at kLineSettingAddress; a failed read returns silently.
  if (!ReadConfiguratorData(kLineSettingAddress, 1, &byte)) return;
  const LineSetting setting = DecodeLineSetting(byte);
  // The decoded voltage and divider fill the dialog, which runs modally inside the command scope,
  // so the poll stays stopped.
  VorlenKonfigurator2SetForm->RefEdit->setValue(setting.voltage);
  VorlenKonfigurator2SetForm->DelickaCB->setCurrentIndex(setting.divider);
  VorlenKonfigurator2SetForm->exec();
}
