// The main window's commands that change the unit list by hand, give units
// new bus addresses, make code tables, open the editors, and prepare a unit
// for the reader editors' work through the configurator.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "app/AddUnit.h"
#include "editing/Login.h"
#include "app/MainUnit.h"
#include "app/ProgressUnit.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "editing/WindowDisabling.h"
#include "editing/WindowPlacement.h"
#include "kinds/UnitKind.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

namespace {

using platform::MsgKind;

constexpr std::int32_t kFirstUnitId = 1;
constexpr std::int32_t kLastUnitId = 254;
constexpr std::uint32_t kConfiguratorSettleMs = 50;
constexpr std::uint32_t kBeforeAddressChangeMs = 1000;
constexpr std::int32_t kAfterConfigModeMs = 1000;

constexpr char kMsgNoConfigurator[] = "USB konfigurátor neodpovídá, zkuste to znovu";
constexpr char kMsgNoConfirmation[] = "Žádné zařízení nepotvrdilo změnu ID";
constexpr char kMsgBadId[] = "Chybně zadané ID (1-254)";

using platform::ShowError;

bool ValidIndex(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(UnitList.size());
}

bool IdListed(std::int32_t id) {
  for (const TSeznamZarizeni& entry : UnitList) {
    if (entry.ID == id) return true;
  }
  return false;
}

QWidget* EditorOf(std::int32_t typ) {
  const UnitKind* kind = FindUnitKind(typ);
  return kind ? kind->editor() : nullptr;
}

void HideEditorsBut(QWidget* keep) {
  for (const UnitKind* kind : UnitKinds()) {
    QWidget* editor = kind->editor();
    if (editor && editor != keep) editor->hide();
  }
}

// An entry whose bus address changed: a shown editor of it shows the new one.
void RefreshShownEditor(std::int32_t index) {
  const UnitKind* kind = FindUnitKind(UnitList[index].Typ);
  QWidget* editor = kind ? kind->editor() : nullptr;
  if (editor && editor->isVisible()) kind->addressChanged(index);
}

}  // namespace

void TMainForm::ConnectUnitManagement() {
  connect(AddBtn, &QPushButton::clicked, this, &TMainForm::AddBtnClick);
  connect(RemoveBtn, &QPushButton::clicked, this, &TMainForm::RemoveBtnClick);
  connect(Vypis, &QListWidget::itemClicked, this, [this] { VypisClick(); });
  Vypis->installEventFilter(this);
  connect(ZapsatBtn, &QPushButton::clicked, this, &TMainForm::ZapsatBtnClick);
  connect(KonecKonfBtn, &QPushButton::clicked, this, &TMainForm::KonecKonfBtnClick);
}

// ---- Adding and removing -------------------------------------------------------------

void TMainForm::AddBtnClick() {
  std::int32_t proposed = 0;
  for (std::int32_t id = kFirstUnitId; id <= kLastUnitId && proposed == 0; ++id) {
    if (!IdListed(id)) proposed = id;
  }
  TAddForm* dialog = AddForm;
  std::unique_ptr<TAddForm> own;
  if (!dialog) {
    own = std::make_unique<TAddForm>(this);
    dialog = own.get();
  }
  dialog->Edit1->setText(QString::number(proposed));
  dialog->Edit2->clear();
  dialog->exec();
}

void TMainForm::RemoveBtnClick() {
  const int row = Vypis->currentRow();
  if (!ValidIndex(row)) return;
  // The editor that showed the entry would go on showing a unit that is gone.
  QWidget* editor = EditorOf(UnitList[row].Typ);
  const bool shownEntry = editor && editor->isVisible() && shownIndex_ == row;
  if (shownEntry) editor->hide();
  UnitList.erase(UnitList.begin() + row);
  if (shownIndex_ == row) {
    shownIndex_ = -1;
  } else if (shownIndex_ > row) {
    --shownIndex_;
  }
  RefreshUnitList();
  // An editor still shown works on the selected line: keep it on its unit.
  if (shownIndex_ >= 0) {
    QWidget* shown = EditorOf(UnitList[shownIndex_].Typ);
    if (shown && shown->isVisible()) Vypis->setCurrentRow(shownIndex_);
  }
}

// ---- Opening the editors ----------------------------------------------------------

void TMainForm::VypisClick() {
  if (ConnectionMode == cmBluetooth) CloseBluetoothLink();
  const int index = Vypis->currentRow();
  if (!ValidIndex(index)) return;
  const UnitKind* kind = FindUnitKind(UnitList[index].Typ);
  HideEditorsBut(EditorOf(UnitList[index].Typ));
  shownIndex_ = index;
  if (kind) kind->show(index);
}

// The line moved by the keys (arrows, Home, End, a letter) is opened when the
// key comes up (a key held down: where it stops): the editor would otherwise
// show one line while its commands work on another, and over Bluetooth talk
// to the other line's device. Lines the program selects itself open nothing.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Vypis) {
    const bool keyUp = event->type() == QEvent::KeyRelease &&
                       !static_cast<QKeyEvent*>(event)->isAutoRepeat();
    if (event->type() == QEvent::KeyPress) {
      if (rowAtKey_ == kNoKeyInList) rowAtKey_ = Vypis->currentRow();
    } else if (keyUp || event->type() == QEvent::FocusOut) {
      const bool moved = rowAtKey_ != kNoKeyInList && Vypis->currentRow() != rowAtKey_;
      rowAtKey_ = kNoKeyInList;
      if (moved) VypisClick();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Bus addresses and code tables ------------------------------------------------

void TMainForm::ChangeUnitID(std::int32_t newId) {
  const int index = Vypis->currentRow();
  if (!ValidIndex(index)) return;
  if (ConnectionMode != cmConfigurator) {
    ShowError("Tato funkce funguje jen přes konfigurátor Vorlen");
    return;
  }
  // A number past one byte would move the unit elsewhere than the list says.
  if (newId < kFirstUnitId || newId > kLastUnitId) {
    ShowError(kMsgBadId);
    return;
  }
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    if (static_cast<int>(i) != index && UnitList[i].ID == newId) {
      ShowError("ID již v seznamu existuje");
      return;
    }
  }
  DeviceCommand command(*this);
  if (ReadUnitType(newId) != brNoAnswer) {
    ShowError("ID již v systému existuje");
    return;
  }
  if (!ChangeUnitAddress(UnitList[index].ID, newId)) {
    ShowError(kMsgNoConfirmation);
    return;
  }
  TSeznamZarizeni& entry = UnitList[index];
  entry.ID = newId;
  // The next configuration write sends DevID; it must not move the unit back.
  if (entry.Typ == dtGatel || entry.Typ == dtGatel2015) {
    entry.Konfigurace.DevID = static_cast<std::uint8_t>(newId);
  }
  platform::ShowMessage("Nové ID zařízení úspěšně změněno", MsgKind::Information, platform::mbOK);
  RefreshUnitList();
  Vypis->setCurrentRow(index);
  RefreshShownEditor(index);
}

bool TMainForm::AssignNewUnitID(std::int32_t newId, std::int32_t kind) {
  if (!CheckSelectedHardware(cmConfigurator)) return false;
  const int index = Vypis->currentRow();
  if (!ValidIndex(index)) return false;
  if (newId < kFirstUnitId || newId > kLastUnitId) {
    ShowError("Nové ID je mimo povolený rozsah (1-254)");
    return false;
  }
  if (IdListed(newId)) {
    ShowError("Zařízení s tímto číslem již existuje na seznamu");
    return false;
  }
  DeviceCommand command(*this);
  PurgeLink();
  if (ResetConfigurator() != brOK) {
    CurrentProgress().Hide();
    ShowError(kMsgNoConfigurator);
    return false;
  }
  const std::int32_t oldId = UnitList[index].ID;
  const std::int32_t found = ReadUnitType(newId);
  if (found == brLineShort) {
    ShowError("Zkrat na lince D");
    return false;
  }
  if (found != brNoAnswer) {
    ShowError("Zařízení s číslem " + std::to_string(newId) + " existuje v systému");
    return false;
  }
  platform::Sleep(kBeforeAddressChangeMs);
  EnterConfigMode(oldId);
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  WaitBusReply(0, 0, kAfterConfigModeMs, packet.data());
  if (!ChangeUnitAddress(oldId, newId)) {
    ShowError(kMsgNoConfirmation);
    return false;
  }
  if (platform::ShowMessage("Nové ID úspěšně zavedeno\r\nChcete ho přidat do seznamu?",
                            MsgKind::Information, platform::mbYes | platform::mbNo) !=
      platform::ModalResult::mrYes) {
    return false;
  }
  // The unit moved; its settings did not.
  const TSeznamZarizeni& moved = UnitList[index];
  TSeznamZarizeni added = NewAddedUnit(newId, kind, "");
  if (moved.Typ == kind) {
    added.DataZarizeni = moved.DataZarizeni;
    added.Heslo = moved.Heslo;
    added.CodeTable = moved.CodeTable;
  }
  UnitList.push_back(std::move(added));
  RefreshUnitList();
  return true;
}

void TMainForm::GenerateCodeTable() {
  const int index = Vypis->currentRow();
  if (!ValidIndex(index)) return;
  CodeTableArray& table = UnitList[index].CodeTable;
  FillRandomBytes(table.data(), table.size());
}

// ---- The reader editors' first step -----------------------------------------------

bool TMainForm::StartUnitConfiguration(QWidget* window, std::int32_t id,
                                       std::int32_t expectedType, std::string& password) {
  if (!CheckSelectedHardware(cmConfigurator)) return false;
  if (!IsLinkOk()) {
    ShowError(kMsgConfiguratorUnusable);
    return false;
  }
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  if (window) DisableWindowOnly(*window);
  auto fail = [&](const std::string& text) {
    if (window) window->setEnabled(true);
    progress.Hide();
    ShowError(text);
    return false;
  };

  PurgeLink();
  if (ResetConfigurator() != brOK) return fail(kMsgNoConfigurator);
  platform::Sleep(kConfiguratorSettleMs);
  if (SetConfiguratorID(kPcBusAddress) != brOK) return fail(kMsgNoConfigurator);

  const std::int32_t type = ReadUnitType(id);
  if (type < 0) return fail("Zařízení s číslem " + std::to_string(id) + " neodpovídá");
  if (type != expectedType) {
    return fail("Zařízení není typ " + DeviceTypeName(expectedType) +
                ". DType=" + platform::IntToHex(type, 4));
  }

  BusResult result = EnterConfigMode(id);
  while (result == brPasswordRequired) {
    result = EnterConfigModeWithPassword(id, password);
    if (result != brPasswordRequired) break;
    if (window) window->setEnabled(true);
    TVlastnostiForm& dialog = LoginDialog();
    dialog.SetCodeTableEnabled(true);
    if (ExecFor(dialog, window ? window : WorkWindow()) != QDialog::Accepted) {
      return fail(kMsgConfigModeFailed);
    }
    password = dialog.Password();
    if (window) DisableWindowOnly(*window);
  }
  // Some kinds do not answer the start at all, which is no failure; a dead
  // link or a shorted line is.
  if (result == brLinkClosed || result == brLineShort) return fail(kMsgConfigModeFailed);
  return true;
}
