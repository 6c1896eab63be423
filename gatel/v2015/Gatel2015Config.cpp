// The configuration tabs of the Gatel 2015 editor: showing an entry's
// configuration in the controls, checking the controls into the editor's copy
// and the buttons beside them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/FormValues.h"
#include "editing/EditorServices.h"
#include "dialogs/MaskaUnit.h"
#include "data/UnitList.h"
#include "dialogs/VyberDnuUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "data/UnitTexts.h"
#include "controls/RangeEdits.h"
#include "data/Gatel2015Block.h"
#include "editing/WindowPlacement.h"
#include "gatel/shared/KonfiguraceForm.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/Utf8.h"
#include "ui_Gatel2015Unit.h"

namespace {

// Moves one unit-list entry's configuration between the tab's controls and the form's Konfigurace
// copy, and wires the tab's buttons. ShowConfiguration fills the controls from an entry and
// records which item each combo showed. StoreConfiguration starts from the selected entry's stored
// configuration and checks the controls in tab order, stopping at the first bad value with an
// error box; only at the end does it write the result back into the entry. Reading shows the entry
// again after a successful read. Writing and confirming store first, and the pattern button stores
// and then copies the result to the other units of the same type.
constexpr char kMsgBluetoothOff[] =
    "Opravdu chcete zrušit možnost konfigurace pomocí Bluetooth?\r\nPokud budete pokračovat "
    "nebudete moci k zařízení přistoupit přes bluetooth!\r\nBluetooth půjde povolit jen přes USB "
    "nebo Vorlen";
// Asked before the pattern button overwrites the other units' configurations; any answer but Yes
// leaves every entry untouched.
constexpr char kMsgPattern[] =
    "Dojde k přepsání konfigurace ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu "
    "pro PC, pro fyzickou změnu je třeba zápis";

// Hour limit passed to ParseHoursMinutes for the open-without-access times, with 59 as the minute
// limit.
constexpr std::int32_t kMaxOpenHours = 24;
// A typed compare count equal to this is refused just like text that is not a number.
constexpr std::int32_t kCompareCountNotNumber = -1;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

// Shows the error and returns false, so each check in StoreConfiguration can end it in one
// statement.
bool Fail(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
  return false;
}

// The tab's number fields the table checks, in the order the tab checks
// them among its other controls.
constexpr std::string_view kLockToVolume[] = {
    "CasZamku",           "OznamID",  "Nesmazatelnych", "OpenSound",         "BadCardSound",
    "ZvukZakazanehoCasu", "AutoOpen", "AutoOpenSound",  "MasterModeTimeout", "Hlasitost"};
// Each single-name list lets StoreConfiguration check that field at its own place among the
// hand-checked controls, so the first error reported follows the tab's order.
constexpr std::string_view kDisconnect[] = {"DisconnectBluetooth"};
constexpr std::string_view kClockAdj[] = {"ClockAdj"};
constexpr std::string_view kOpenConfig[] = {"OpenConfig"};
constexpr std::string_view kMaska[] = {"Maska"};
constexpr std::string_view kZarizeniHavarie[] = {"ZarizeniHavarie"};
// Checked together after the two message hex strings have parsed.
constexpr std::string_view kOpenBytes[] = {"OpenByteID", "OpenByteValue", "SifrovaneOtevreni"};

// Linear search for the first entry with this code. It returns -1 when there is none, which
// ShowConfiguration uses to put the raw number into the combo's edit text instead.
int ComboIndexOfCode(std::span<const CodeName> list, std::int32_t code) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// All three confirm buttons share one handler. Each sound tool button is tied to its own spin box.
void TGatel2015Form::ConnectConfiguration() {
  connect(ui->PrecistButton, &QPushButton::clicked, this, [this] { PrecistButtonClick(); });
  connect(ui->ZapsatButton, &QPushButton::clicked, this, [this] { ZapsatButtonClick(); });
  for (QPushButton* b : {ui->PotvrditCfgBtn, ui->PotvrditCfgBtn1, ui->PotvrditCfgBtn2}) {
    connect(b, &QPushButton::clicked, this, [this] { PotvrditCfgBtnClick(); });
  }
  connect(ui->VzorCfgBtn, &QPushButton::clicked, this, [this] { VzorCfgBtnClick(); });
  const std::pair<QToolButton*, QSpinBox*> sounds[] = {{ui->sndSOpenB, ui->SndOpenEdit},
                                                      {ui->sndBadCardSB, ui->SndBadCardEdit},
                                                      {ui->sndSAOB, ui->SoundAOEdit},
                                                      {ui->sndBadTimeSB, ui->SndBadTimeEdit}};
  for (const auto& [button, edit] : sounds) {
    // The init-capture copies the spin box pointer into each lambda, so each button opens the
    // chooser for its own edit.
    connect(button, &QToolButton::clicked, this, [this, edit = edit] { SoundButtonClick(edit); });
  }
  connect(ui->NastavMaskuBtn, &QPushButton::clicked, this, [this] { NastavMaskuBtnClick(); });
  connect(ui->NastavOtevDnyBtn, &QPushButton::clicked, this, [this] { NastavOtevDnyBtnClick(); });
  connect(ui->UlozitButton, &QPushButton::clicked, this, [this] { UlozitButtonClick(); });
  connect(ui->OtevritButton, &QPushButton::clicked, this, [this] { OtevritButtonClick(); });
}

// ---- Showing ------------------------------------------------------------------------------

void TGatel2015Form::ShowConfiguration(int index) {
  // An out-of-range index shows nothing and leaves shownEntry_ and shownItems_ from the earlier
  // call.
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return;
  const TSeznamZarizeni& entry = UnitList[index];
  const TKonfigurace& k = entry.Konfigurace;

  ShowKonfiguraceFields(this, kGen2, k);
  ui->DevIDEdit->setText(QString::number(entry.ID));
  // Each checkbox named in kConfig1Flags shows bit flag.bit of Config1. StoreConfiguration
  // rebuilds Config1 from this same table, so bits outside it come back as 0.
  for (const Config1Flag& flag : kConfig1Flags) {
    findChild<QCheckBox*>(QString::fromUtf8(flag.checkBox.data(), flag.checkBox.size()))
        ->setChecked((k.Config1 >> flag.bit) & 1);
  }
  // A value outside the combo's items selects no item (-1) rather than being clamped. For example,
  // Pristup 7 with three items shows nothing selected.
  const auto itemOrNone = [](std::int32_t value, int count) {
    return value >= 0 && value < count ? value : -1;
  };
  ui->AccessSelect->setCurrentIndex(itemOrNone(k.Pristup, ui->AccessSelect->count()));
  ui->HesloEdit->setText(Q(entry.Heslo));
  ui->PopisEdit->setText(Q(entry.Popis));
  ui->BTPinEdit->setText(Q(k.BTPin));
  // Reader types are held from 1, so a stored 1 selects item 0 and a stored 0 selects no item.
  ui->TypCtecky1CB->setCurrentIndex(itemOrNone(k.TypCtecky1 - 1, ui->TypCtecky1CB->count()));
  ui->TypCtecky2CB->setCurrentIndex(itemOrNone(k.TypCtecky2 - 1, ui->TypCtecky2CB->count()));
  const int compareItem = ComboIndexOfCode(kCompareCountCodes, k.CompareCount);
  ui->CompareCountCB->setCurrentIndex(compareItem);
  // The unknown code stays visible as text, and StoreConfiguration parses that text back into a
  // number.
  if (compareItem < 0) ui->CompareCountCB->setEditText(QString::number(k.CompareCount));
  ui->OpenFromEdit->setText(Q(OpenTimeText(k.OpenFrom)));
  ui->OpenToEdit->setText(Q(OpenTimeText(k.OpenTo)));
  ui->OpenDaysEdit->setText(Q(DayMaskToText(k.OpenDays)));
  ui->Usporadani1Edit->setText(Q(SignedListText(k.Usporadani1)));
  ui->Usporadani2Edit->setText(Q(SignedListText(k.Usporadani2)));
  const int lastMemSize = ui->MemSizeCB->count() - 1;
  // Unlike the other combos, an out-of-range MemSize shows the last item. For example, MemSize 9
  // with four items shows item 3; KeepsShownValue then keeps 9 unless the user picks another item.
  ui->MemSizeCB->setCurrentIndex(k.MemSize >= 0 && k.MemSize <= lastMemSize ? k.MemSize
                                                                             : lastMemSize);
  // Group controls are numbered from 1 (Skupina1Edit, Od1Edit, Do1Edit). The group key uses a
  // different hour limit from the from/to times.
  for (std::size_t n = 0; n < kSkupinaCount; ++n) {
    const QString suffix = QString::number(n + 1);
    findChild<QLineEdit*>("Skupina" + suffix + "Edit")
        ->setText(Q(GroupTimeText(k.Skupina[n], kGroupKeyMaxHours)));
    findChild<QLineEdit*>("Od" + suffix + "Edit")
        ->setText(Q(GroupTimeText(k.SkupinaOd[n], kGroupTimeMaxHours)));
    findChild<QLineEdit*>("Do" + suffix + "Edit")
        ->setText(Q(GroupTimeText(k.SkupinaDo[n], kGroupTimeMaxHours)));
  }
  ui->InfoAcceptCB->setCurrentIndex(itemOrNone(k.InfoAccept, ui->InfoAcceptCB->count()));
  ui->InfoDenyCB->setCurrentIndex(itemOrNone(k.InfoDeny, ui->InfoDenyCB->count()));
  ui->ZpravaOtevreniEdit->setText(Q(MessageHexText(k.ZpravaOtevreni)));
  ui->ZpravaZavreniEdit->setText(Q(MessageHexText(k.ZpravaZavreni)));
  for (std::size_t n = 0; n < kOpenCommandCount; ++n) {
    const QString suffix = QString::number(n + 1);
    findChild<TRangeEdit*>("ZarizeniEdit" + suffix)->SetValue(k.OteviraniZarizeni[n]);
    SelectComboItemOrNumber(findChild<QComboBox*>("PrikazCB" + suffix), k.OteviraniPrikazy[n]);
    findChild<TRangeEdit*>("OTZarizeniEdit" + suffix)->SetValue(k.OTZarizeni[n]);
  }

  // A value no item stands for stays as it is unless the user picks an item.
  shownEntry_ = index;
  // Recorded after every combo is set, so each entry holds the index the user first saw, including
  // -1 for a combo showing no item.
  shownItems_.clear();
  for (QComboBox* combo : {ui->AccessSelect, ui->TypCtecky1CB, ui->TypCtecky2CB, ui->MemSizeCB,
                           ui->InfoAcceptCB, ui->InfoDenyCB}) {
    shownItems_[combo] = combo->currentIndex();
  }
}

// True only when the entry being stored is the one last shown and the combo still shows the index
// recorded then. StoreConfiguration then leaves that field as copied from the entry. For example,
// Pristup 7 shown as -1 and left alone stays 7, while picking item 1 stores 1.
bool TGatel2015Form::KeepsShownValue(const QComboBox* combo, int index) const {
  if (index != shownEntry_) return false;
  const auto it = shownItems_.find(combo);
  return it != shownItems_.end() && it->second == combo->currentIndex();
}

// ---- Storing ------------------------------------------------------------------------------

bool TGatel2015Form::StoreConfiguration() {
  const int index = SelectedIndex();
  if (index < 0) return false;
  // The selected index may differ from the one last shown; KeepsShownValue then returns false and
  // every combo is read.
  const TSeznamZarizeni& entry = UnitList[index];
  // Fields no control edits (the first generation's, and values no combo item
  // stands for) keep what the selected entry holds.
  Konfigurace = entry.Konfigurace;
  TKonfigurace& k = Konfigurace;

  // The address must also be free in the unit list.
  std::int32_t devId = k.DevID;
  // Reads and checks the DevID control, starting from the entry's stored value.
  if (!ReadKonfiguraceField(this, kGen2, KonfiguraceIntFieldNamed("DevID"), devId)) return false;
  // Compared with the list's ID, not the configuration's DevID, so an unchanged address skips the
  // duplicate scan.
  if (devId != entry.ID) {
    for (std::size_t i = 0; i < UnitList.size(); ++i) {
      if (static_cast<int>(i) != index && UnitList[i].ID == devId) {
        return Fail("DevID " + std::to_string(devId) + " již v systému existuje");
      }
    }
  }
  k.DevID = static_cast<std::uint8_t>(devId);
  if (!StoreKonfiguraceFields(this, kGen2, kLockToVolume, k)) return false;

  const std::string pin = S(ui->BTPinEdit->text());
  // An empty PIN passes both checks, because all_of over no characters is true, and is stored
  // empty.
  if (pin.size() > kBTPinMaxDigits) return Fail("Bluetooth PIN může být maximálně 8 znaků dlouhý");
  // The check is per byte, so any non-ASCII character in the UTF-8 text fails it.
  if (!std::ranges::all_of(pin, [](char c) { return c >= '0' && c <= '9'; })) {
    return Fail("Bluetooth PIN musí obsahovat jenom číslice 0 - 9");
  }
  k.BTPin = pin;

  if (!StoreKonfiguraceFields(this, kGen2, kDisconnect, k)) return false;

  const std::string compare = S(ui->CompareCountCB->currentText());
  // A name listed in kCompareCountCodes gives its code. A negative result falls back to parsing
  // the text as an integer; for example, "5" with no item of that name gives 5.
  std::int32_t compareCode = CodeFromName(kCompareCountCodes, compare);
  if (compareCode < 0) {
    const auto number = platform::TryStrToInt(compare);
    if (!number || *number == kCompareCountNotNumber) {
      return Fail("Nesprávně zadané porovnávání ID karet");
    }
    compareCode = *number;
  }
  k.CompareCount = compareCode;

  if (!KeepsShownValue(ui->TypCtecky1CB, index)) {
    // Stored one above the item index, mirroring ShowConfiguration. A changed combo with no item
    // selected stores 0.
    k.TypCtecky1 = static_cast<std::uint8_t>(ui->TypCtecky1CB->currentIndex() + 1);
  }
  if (!KeepsShownValue(ui->TypCtecky2CB, index)) {
    k.TypCtecky2 = static_cast<std::uint8_t>(ui->TypCtecky2CB->currentIndex() + 1);
  }
  if (!StoreKonfiguraceFields(this, kGen2, kClockAdj, k)) return false;
  // The block keeps 16 and 32 bytes: what is stored is what the unit will hold.
  k.KHeslo = std::string(platform::Utf8Prefix(S(ui->HesloEdit->text()), kKHesloBytes));
  k.KPopis = std::string(platform::Utf8Prefix(S(ui->PopisEdit->text()), kKPopisBytes2015));

  if (!StoreKonfiguraceFields(this, kGen2, kOpenConfig, k)) return false;

  // Each time gets its own message, with OD checked before DO. Nothing here compares the two
  // times.
  const auto from = ParseHoursMinutes(S(ui->OpenFromEdit->text()), kMaxOpenHours, 59);
  if (!from) return Fail("Nesprávně zadané otevření bez přístupu OD");
  k.OpenFrom = *from;
  const auto to = ParseHoursMinutes(S(ui->OpenToEdit->text()), kMaxOpenHours, 59);
  if (!to) return Fail("Nesprávně zadané otevření bez přístupu DO");
  k.OpenTo = *to;
  // This parse has no failure path here, so whatever it returns is stored.
  k.OpenDays = OpenDaysFromText(S(ui->OpenDaysEdit->text()));

  const auto order1 = ParseSignedList(S(ui->Usporadani1Edit->text()));
  if (!order1) {
    return Fail(
        "Chybně zadané uspořádání vnitřní čtečky (max 8 hodnot -127 až 127 oddělených čárkami)");
  }
  k.Usporadani1 = *order1;
  const auto order2 = ParseSignedList(S(ui->Usporadani2Edit->text()));
  if (!order2) {
    return Fail(
        "Chybně zadané uspořádání vnější čtečky (max 8 hodnot -127 až 127 oddělených čárkami)");
  }
  k.Usporadani2 = *order2;

  if (!StoreKonfiguraceFields(this, kGen2, kMaska, k)) return false;
  if (!KeepsShownValue(ui->MemSizeCB, index)) k.MemSize = ui->MemSizeCB->currentIndex();

  if (!StoreKonfiguraceFields(this, kGen2, kZarizeniHavarie, k)) return false;

  // All three texts of a group are parsed before any is written. Earlier groups are already in
  // Konfigurace when a later one fails.
  for (std::size_t i = 0; i < kSkupinaCount; ++i) {
    const std::string n = std::to_string(i + 1);
    const auto group = ParseGroupTime(S(findChild<QLineEdit*>(Q("Skupina" + n + "Edit"))->text()),
                                      kGroupKeyMaxHours);
    if (!group) return Fail("Nesprávně zadaná skupina " + n + " (časové povolení)");
    const auto od =
        ParseGroupTime(S(findChild<QLineEdit*>(Q("Od" + n + "Edit"))->text()), kGroupTimeMaxHours);
    if (!od) return Fail("Nesprávně zadaný čas OD " + n + " (časové povolení)");
    const auto doTime =
        ParseGroupTime(S(findChild<QLineEdit*>(Q("Do" + n + "Edit"))->text()), kGroupTimeMaxHours);
    if (!doTime) return Fail("Nesprávně zadaný čas Do " + n + " (časové povolení)");
    k.Skupina[i] = *group;
    k.SkupinaOd[i] = *od;
    k.SkupinaDo[i] = *doTime;
  }

  if (!KeepsShownValue(ui->InfoAcceptCB, index)) k.InfoAccept = ui->InfoAcceptCB->currentIndex();
  if (!KeepsShownValue(ui->InfoDenyCB, index)) k.InfoDeny = ui->InfoDenyCB->currentIndex();

  // Reused by the three loops; each GetRangeEditValue call reports its own error using the label
  // passed to it.
  std::int32_t value = 0;
  for (std::size_t i = 0; i < kOpenCommandCount; ++i) {
    const std::string n = std::to_string(i + 1);
    if (!GetRangeEditValue(findChild<TRangeEdit*>(Q("ZarizeniEdit" + n)), "Zařízení " + n + " ID",
                           value)) {
      return false;
    }
    k.OteviraniZarizeni[i] = static_cast<std::uint8_t>(value);
  }
  for (std::size_t i = 0; i < kOpenCommandCount; ++i) {
    const std::string n = std::to_string(i + 1);
    if (!GetRangeEditValue(findChild<TRangeEdit*>(Q("OTZarizeniEdit" + n)),
                           "Zařízení " + n + " Odkud", value)) {
      return false;
    }
    k.OTZarizeni[i] = static_cast<std::uint8_t>(value);
  }
  for (std::size_t i = 0; i < kOpenCommandCount; ++i) {
    const std::string n = std::to_string(i + 1);
    // The command is accepted from 0 to 255, either as an item or as a typed number.
    if (!GetComboValueInRange(findChild<QComboBox*>(Q("PrikazCB" + n)), 0, 255, value,
                              "Zařízení " + n + " příkaz")) {
      return false;
    }
    k.OteviraniPrikazy[i] = static_cast<std::uint8_t>(value);
  }
  // Short-circuit evaluation keeps the order: opening message, closing message, then the three
  // open-byte fields.
  if (!ParseHexBytes(ui->ZpravaOtevreniEdit, "Zpráva pro otevření", k.ZpravaOtevreni) ||
      !ParseHexBytes(ui->ZpravaZavreniEdit, "Zpráva pro zavření", k.ZpravaZavreni) ||
      !StoreKonfiguraceFields(this, kGen2, kOpenBytes, k)) {
    return false;
  }

  // Config1 comes only from the checkboxes in kConfig1Flags, and Config2 is always cleared.
  std::int32_t config1 = 0;
  for (const Config1Flag& flag : kConfig1Flags) {
    if (findChild<QCheckBox*>(QString::fromUtf8(flag.checkBox.data(), flag.checkBox.size()))
            ->isChecked()) {
      config1 |= 1 << flag.bit;
    }
  }
  k.Config1 = config1;
  k.Config2 = 0;
  // std::max turns a changed combo with no selection into access 0.
  if (!KeepsShownValue(ui->AccessSelect, index)) {
    k.Pristup = static_cast<std::uint8_t>(std::max(ui->AccessSelect->currentIndex(), 0));
  }

  // The only write to the unit list. On any earlier false return, Konfigurace holds a partial mix
  // while the entry stays as it was.
  UnitList[index].Konfigurace = k;
  return true;
}

// Encodes the Konfigurace member, so the block reflects the last StoreConfiguration call. The
// block must hold kConfigBlockBytes2015 bytes.
void TGatel2015Form::EncodeConfiguration(std::uint8_t* block) const {
  EncodeConfigBlock2015(Konfigurace, std::span<std::uint8_t, kConfigBlockBytes2015>(block, kConfigBlockBytes2015));
}

// ---- Buttons ------------------------------------------------------------------------------

void TGatel2015Form::PrecistButtonClick() {
  // CommonStart supplies the unit index; a negative value means nothing is done.
  const int index = CommonStart();
  if (index < 0) return;
  const EditorCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, 100);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetText("Čtu konfiguraci");
  progress.Show();
  platform::ProcessMessages();
  // Cleared first, so a true left over from an earlier operation cannot make this read refresh the
  // controls.
  OperationSucceeded = false;
  WaitUnitReady(index);
  const DirectUnit unit(index);
  if (!unit) return;
  CurrentEditorServices()->ReadUnitConfiguration(index);
  AutoEndConfiguration(index);
  progress.Hide();
  // The controls, capacity label and caption change only after a successful read.
  if (OperationSucceeded) {
    ShowConfiguration(index);
    ui->MaxKaret->setText(Q("Maximum:" + std::to_string(UnitList[index].Kapacita)));
    RefreshCaption(index);
  }
}

void TGatel2015Form::ZapsatButtonClick() {
  const int index = CommonStart();
  // The controls are stored into the entry before any connection. A bad value stops here and the
  // unit is not contacted.
  if (index < 0 || !StoreConfiguration()) return;
  // Over Bluetooth, unticking either Bluetooth box asks for confirmation. On No the entry already
  // holds the new configuration, but nothing is written to the unit.
  if (ConnectionMode == cmBluetooth &&
      (!ui->EnableBluetoothCB->isChecked() || !ui->EnableBTConfigCB->isChecked()) &&
      platform::ShowMessage(kMsgBluetoothOff, platform::MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  const EditorCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, 100);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  platform::ProcessMessages();
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  WriteConfiguration(index);
  TSeznamZarizeni& entry = UnitList[index];
  // The list's password, description and ID follow the configuration only when the write
  // succeeded.
  if (OperationSucceeded) {
    entry.Heslo = Konfigurace.KHeslo;
    entry.Popis = Konfigurace.KPopis;
    entry.ID = Konfigurace.DevID;
  }
  CurrentEditorServices()->RefreshUnitList();
  // Back at once: the end of configuration below works on the selected line.
  CurrentEditorServices()->SelectLine(index);
  RefreshCaption(index);
  // When the services report automatic end of configuration, the editor's forget handler runs on
  // the line selected just above.
  if (CurrentEditorServices()->AutoEndConfiguration()) ZapomenoutBtnClick();
  progress.Hide();
}

// Stores into the entry and copies its password and description, without touching the unit. The
// entry's ID is left as it is; only a successful write copies DevID into it.
void TGatel2015Form::PotvrditCfgBtnClick() {
  if (!StoreConfiguration()) return;
  const int index = SelectedIndex();
  if (index < 0) return;
  UnitList[index].Heslo = Konfigurace.KHeslo;
  UnitList[index].Popis = Konfigurace.KPopis;
}

void TGatel2015Form::VzorCfgBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  if (platform::ShowMessage(kMsgPattern, platform::MsgKind::Confirmation,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes ||
      !StoreConfiguration()) {
    return;
  }
  // Taken after StoreConfiguration, so the pattern is what the controls held.
  const TKonfigurace pattern = UnitList[index].Konfigurace;
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    TSeznamZarizeni& other = UnitList[i];
    // Only other units of the same type are overwritten.
    if (static_cast<int>(i) == index || other.Typ != UnitList[index].Typ) continue;
    // Each unit keeps its address and its description, which is also its
    // Bluetooth name.
    TKonfigurace copy = pattern;
    copy.DevID = other.Konfigurace.DevID;
    copy.KPopis = other.Konfigurace.KPopis;
    other.Konfigurace = copy;
  }
}

void TGatel2015Form::SoundButtonClick(QSpinBox* edit) {
  // A cancelled chooser (empty optional) leaves the spin box as it was.
  if (const auto sound = ChooseSound(edit, edit->text())) edit->setValue(*sound);
}

void TGatel2015Form::NastavMaskuBtnClick() {
  // Without the mask dialog or its MaskaEdit, the button does nothing. Otherwise the dialog starts
  // from the tab's mask, and only an accepted dialog copies its text back.
  if (!MaskaForm) return;
  auto* edit = MaskaForm->findChild<QLineEdit*>("MaskaEdit");
  if (!edit) return;
  edit->setText(ui->MaskaEdit->text());
  if (ExecFor(*MaskaForm, this) == QDialog::Accepted) ui->MaskaEdit->setText(edit->text());
}

void TGatel2015Form::NastavOtevDnyBtnClick() {
  // The day dialog starts from the tab's text, and only an accepted result is written back as
  // day-mask text.
  if (!VyberDnuForm) return;
  VyberDnuForm->SetDaysText(ui->OpenDaysEdit->text());
  if (ExecFor(*VyberDnuForm, this) == QDialog::Accepted) {
    ui->OpenDaysEdit->setText(Q(DayMaskToText(VyberDnuForm->DayMask)));
  }
}
