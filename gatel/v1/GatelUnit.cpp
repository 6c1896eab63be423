/*
 * Builds the editor window of a first-generation Gatel unit and holds the gatel1 helpers that read
 * the login's AccessStatus, check an index against UnitList and read the "Auto konec konfig"
 * option. What the window shows always comes from the UnitList entry at the main window's selected
 * line: ShowUnitData copies records, cards, configuration, code table, capacity and caption from
 * it. Commands that talk to the unit branch on ConnectionMode, sending bus commands through the
 * configurator or V1 requests on the direct USB link. Closing the window can end the unit's
 * configuration mode when that option is ticked.
 */
#include "gatel/v1/GatelUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <array>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/EncipheredCommand.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelRecordsModel.h"
#include "gatel/v1/GatelShared.h"
#include "ui_GatelUnit.h"

TGatelForm* GatelForm = nullptr;

namespace gatel1 {

// For example, AccessStatus 0x83 gives level 3 here, and Enciphered() is true because bit 0x80 is
// set.
std::int32_t AccessLevel() {
  return AccessStatus & kAccessLevelBits;
}

bool Enciphered() {
  return (AccessStatus & kEncipheredBit) != 0;
}

// -1, the "none" index used across the window, is never valid, and with an empty UnitList no index
// is.
bool ValidEntry(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < UnitList.size();
}

// False also when no editor services exist yet, so nothing is ended automatically then.
bool AutoKonec() {
  const EditorServices* services = CurrentEditorServices();
  return services && services->AutoEndConfiguration();
}

}  // namespace gatel1

using namespace gatel1;

namespace {

inline constexpr char kCaption[] = "Jednotka Gatel";
inline constexpr char kMsgLeaveModeFailed[] = "Došlo k chybě při opuštění módu";

constexpr std::uint8_t kOpenCommand = 17;

}  // namespace

// DesignLeft and DesignTop come from dynamic properties of the ui file and are 0 when a property
// is missing; showEvent later uses them to place the window.
TGatelForm::TGatelForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatelForm>()) {
  ui->setupUi(this);
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
  setWindowTitle(QString::fromUtf8(kCaption));
  ui->PageControl1->setCurrentWidget(ui->KartySht);

  BuildCardGrid();
  records_ = new TGatelRecordsModel(this);
  ui->PristupSG->setModel(records_);
  // The records grid is read-only, and its column widths come from the model's own table, one
  // width per column.
  ui->PristupSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < TGatelRecordsModel::kColumns; ++c) {
    ui->PristupSG->setColumnWidth(c, TGatelRecordsModel::kColumnWidths[c]);
  }

  // Wires one button's clicked signal to a parameterless member handler of this window.
  const auto on = [this](QPushButton* button, void (TGatelForm::*handler)()) {
    connect(button, &QPushButton::clicked, this, handler);
  };
  on(ui->PrecistButton, &TGatelForm::PrecistButtonClick);
  on(ui->ZapsatButton, &TGatelForm::ZapsatButtonClick);
  on(ui->PotvrditCfgBtn, &TGatelForm::PotvrditCfgBtnClick);
  on(ui->VzorCfgBtn, &TGatelForm::VzorCfgBtnClick);
  on(ui->sndAutoOpenSB, &TGatelForm::sndAutoOpenSBClick);
  on(ui->PrecistKartyBtn, &TGatelForm::PrecistKartyBtnClick);
  on(ui->ZapsatKartyBtn, &TGatelForm::ZapsatKartyBtnClick);
  on(ui->PotvrditBtn, &TGatelForm::PotvrditBtnClick);
  on(ui->VzorBtn, &TGatelForm::VzorBtnClick);
  on(ui->PrecistZaznamyBtn, &TGatelForm::PrecistZaznamyBtnClick);
  on(ui->SmazatZaznamyBtn, &TGatelForm::SmazatZaznamyBtnClick);
  on(ui->ZapomenoutBtn, &TGatelForm::ZapomenoutBtnClick);
  BuildLastCardCommands();
  on(ui->PridatPosledniBtn, &TGatelForm::PridatPosledniBtnClick);
  on(ui->NahraditBtn, &TGatelForm::NahraditBtnClick);
  on(ui->UlozitButton, &TGatelForm::UlozitButtonClick);
  on(ui->OtevritButton, &TGatelForm::OtevritButtonClick);
  on(ui->SaveButton, &TGatelForm::SaveButtonClick);
  on(ui->OpenButton, &TGatelForm::OpenButtonClick);
  on(ui->SaveButton1, &TGatelForm::SaveButton1Click);
  on(ui->OpenButton1, &TGatelForm::OpenButton1Click);
  ConnectCommands();
}

// Clears the global pointer only when it points to this window, so another instance's pointer is
// left in place.
TGatelForm::~TGatelForm() {
  if (GatelForm == this) GatelForm = nullptr;
}

// -1 when there are no editor services or the main window's line is not a valid UnitList index.
int TGatelForm::SelectedIndex() const {
  const EditorServices* services = CurrentEditorServices();
  if (!services) return -1;
  const int row = services->SelectedLine();
  return ValidEntry(row) ? row : -1;
}

// The hardware is checked before the selection, so with other hardware the user gets the message
// even when no line is selected.
int TGatelForm::CompatibleSelection() const {
  if (ConnectionMode != cmConfigurator && ConnectionMode != cmGatelUsb) {
    ErrorBox(kMsgIncompatibleHardware);
    return -1;
  }
  return SelectedIndex();
}

// For ID 12 and Popis "Vrata" the title becomes "Jednotka Gatel: 12 Vrata"; an invalid index
// leaves the current title.
void TGatelForm::SetCaption(int index) {
  if (!ValidEntry(index)) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  setWindowTitle(QString::fromStdString(std::string(kCaption) + ": " + std::to_string(entry.ID) +
                                        " " + entry.Popis));
}

// Reads only the stored entry; the capacity label has no space, e.g. "Maximum:64".
void TGatelForm::ShowUnitData(int index) {
  if (!ValidEntry(index)) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  ShowRecords(index);
  cardGrid_->Fill(entry.Karty);
  cardGrid_->UpdateCount();
  ShowConfiguration(index);
  CurrentCodeTable = EntryCipherTable(entry.CodeTable);
  ui->MaxKaret->setText(QString::fromUtf8("Maximum:") + QString::number(entry.Kapacita));
  SetCaption(index);
}

void TGatelForm::ShowRecords(int index) {
  if (ValidEntry(index)) records_->SetRecords(UnitList[static_cast<std::size_t>(index)].Pristupy);
}

// Spontaneous shows, which come from the window system, skip placement; only shows the program
// asks for place the form.
void TGatelForm::showEvent(QShowEvent* event) {
  // A window back from minimised keeps its place and its maximised state.
  if (EditorServices* services = CurrentEditorServices(); services && !event->spontaneous()) {
    services->PlaceFormOnMainFormMonitor(this, DesignLeft, DesignTop);
  }
  QWidget::showEvent(event);
}

void TGatelForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

// Returns silently unless the option is ticked, a line is selected, services exist and no other
// device command runs. The held command and the unit object live until the return, so
// EndConfigurationMode runs while both exist.
void TGatelForm::FormClose() {
  const int index = SelectedIndex();
  EditorServices* services = CurrentEditorServices();
  if (!AutoKonec() || index < 0 || !services || services->DeviceCommandRunning()) return;
  const auto command = services->HoldDeviceCommand();
  // The window goes without a word: another unit on the link is left alone.
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const ForUnit unit(entry.Typ, entry.ID);
  EndConfigurationMode(index);
}

// Bus command 5 through the configurator, the end command on USB.
void TGatelForm::EndConfigurationMode(int index) {
  // Other connection modes send nothing.
  if (ConnectionMode == cmConfigurator) {
    SendBusCommand(UnitList[static_cast<std::size_t>(index)].ID, kEndConfigModeCommand,
                   kEndConfigModeLevel);
  } else if (ConnectionMode == cmGatelUsb) {
    EndConfiguration();
  }
}

// Unlike FormClose, this reports a failed bus command; the USB answer is not checked.
void TGatelForm::ZapomenoutBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  // With no connection yet the selected hardware is opened first, and the
  // command ends without a word when it stays closed; a connection that
  // cannot reach the unit says so before the link is looked at.
  if (ConnectionMode == cmNone &&
      !OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kQuiet, &command)) {
    return;
  }
  // The link is checked again here because the first check runs only when there was no connection.
  const DirectUnit unit(index, &command);
  if (!unit || !OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kQuiet, &command)) return;
  if (ConnectionMode == cmConfigurator) {
    if (!SendBusCommand(UnitList[static_cast<std::size_t>(index)].ID, kEndConfigModeCommand,
                        kEndConfigModeLevel)) {
      command.Restore();
      ErrorBox(kMsgLeaveModeFailed);
    }
  } else if (ConnectionMode == cmGatelUsb) {
    EndConfiguration();
  }
}

// Returns 0 when the link is closed. The link is purged before sending, so the timed read sees
// only the answer to this request.
int TGatelForm::EndConfiguration() {
  if (!IsLinkOpen()) return 0;
  std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
  PurgeLink();
  SendV1(V1Request(kV1EndConfig, std::array<std::uint8_t, 1>{0}));
  return ReadLinkTimed(answer.data(), static_cast<std::int32_t>(answer.size()), kV1ShortMs);
}

// On the bus the login needs the selected entry's ID; on USB it needs none; any other mode gives
// false.
bool TGatelForm::SuperModeLogin() {
  if (!IsLinkOpen()) return false;
  if (ConnectionMode == cmConfigurator) {
    const int index = SelectedIndex();
    return index >= 0 && SuperModeBusGen1(UnitList[static_cast<std::size_t>(index)].ID);
  }
  if (ConnectionMode == cmGatelUsb) return SuperModeUsbGen1();
  return false;
}

// Only the configurator sends this. The cipher table comes from the entry's own CodeTable, not
// from CurrentCodeTable.
void TGatelForm::OpenDoorEnciphered(int index, int mode, int parameter) {
  if (!ValidEntry(index) || ConnectionMode != cmConfigurator) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  SendEncipheredCommand(index, entry.ID, EntryCipherTable(entry.CodeTable),
                        ExtendedOpenCommand(kOpenCommand, OpenDoorMark(), mode, parameter));
}
