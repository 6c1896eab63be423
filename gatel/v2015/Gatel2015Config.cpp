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

#include "app/EditorCommand.h"
#include "editing/FormValues.h"
#include "app/MainUnit.h"
#include "dialogs/MaskaUnit.h"
#include "data/UnitList.h"
#include "dialogs/VyberDnuUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitTexts.h"
#include "controls/RangeEdits.h"
#include "data/Gatel2015Block.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/Clock.h"
#include "platform/Utf8.h"
#include "ui_Gatel2015Unit.h"

namespace {

constexpr char kMsgBluetoothOff[] =
    "Opravdu chcete zrušit možnost konfigurace pomocí Bluetooth?\r\nPokud budete pokračovat "
    "nebudete moci k zařízení přistoupit přes bluetooth!\r\nBluetooth půjde povolit jen přes USB "
    "nebo Vorlen";
constexpr char kMsgPattern[] =
    "Dojde k přepsání konfigurace ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu "
    "pro PC, pro fyzickou změnu je třeba zápis";

constexpr std::int32_t kMinLockTenths = 1;
constexpr std::int32_t kMaxLockTenths = 65535;
constexpr std::int32_t kMaxAutoOpenTenths = 255;
constexpr std::int32_t kMaxDisconnectBluetooth = 65535;
constexpr std::int32_t kMaxOpenHours = 24;
constexpr std::int32_t kCompareCountNotNumber = -1;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

bool Fail(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
  return false;
}

// A whole number as the editors read them; nullopt when it is none or out of range.
std::optional<std::int32_t> Whole(const QLineEdit* edit, std::int32_t min, std::int32_t max) {
  const auto value = platform::TryStrToInt(S(edit->text()));
  if (!value || *value < min || *value > max) return std::nullopt;
  return value;
}

int ComboIndexOfCode(std::span<const CodeName> list, std::int32_t code) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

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
    connect(button, &QToolButton::clicked, this, [this, edit] { SoundButtonClick(edit); });
  }
  connect(ui->NastavMaskuBtn, &QPushButton::clicked, this, [this] { NastavMaskuBtnClick(); });
  connect(ui->NastavOtevDnyBtn, &QPushButton::clicked, this, [this] { NastavOtevDnyBtnClick(); });
  connect(ui->UlozitButton, &QPushButton::clicked, this, [this] { UlozitButtonClick(); });
  connect(ui->OtevritButton, &QPushButton::clicked, this, [this] { OtevritButtonClick(); });
}

// ---- Showing ------------------------------------------------------------------------------

void TGatel2015Form::ShowConfiguration(int index) {
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return;
  const TSeznamZarizeni& entry = UnitList[index];
  const TKonfigurace& k = entry.Konfigurace;

  ui->DevIDEdit->setText(QString::number(entry.ID));
  ui->CasZamkuEdit->setText(Q(TenthsText(k.CasZamku)));
  ui->OznamEdit->setText(QString::number(k.OznamID));
  ui->NesmazEdit->setText(QString::number(k.Nesmazatelnych));
  ui->SndOpenEdit->setValue(k.OpenSound);
  ui->SndBadCardEdit->setValue(k.BadCardSound);
  ui->SoundAOEdit->setValue(k.AutoOpenSound);
  ui->SndBadTimeEdit->setValue(k.ZvukZakazanehoCasu);
  ui->AutoOpenEdit->setText(Q(TenthsText(k.AutoOpen)));
  ui->MasterModeEdit->setText(QString::number(k.MasterModeTimeout));
  ui->HlasitostEdit->setText(QString::number(k.Hlasitost));
  for (const Config1Flag& flag : kConfig1Flags) {
    findChild<QCheckBox*>(QString::fromUtf8(flag.checkBox.data(), flag.checkBox.size()))
        ->setChecked((k.Config1 >> flag.bit) & 1);
  }
  const auto itemOrNone = [](std::int32_t value, int count) {
    return value >= 0 && value < count ? value : -1;
  };
  ui->AccessSelect->setCurrentIndex(itemOrNone(k.Pristup, ui->AccessSelect->count()));
  ui->HesloEdit->setText(Q(entry.Heslo));
  ui->PopisEdit->setText(Q(entry.Popis));
  ui->BTPinEdit->setText(Q(k.BTPin));
  ui->TypCtecky1CB->setCurrentIndex(itemOrNone(k.TypCtecky1 - 1, ui->TypCtecky1CB->count()));
  ui->TypCtecky2CB->setCurrentIndex(itemOrNone(k.TypCtecky2 - 1, ui->TypCtecky2CB->count()));
  ui->ClockAdjEdit->setValue(k.ClockAdj);
  ui->DisconnectBluetoothEdit->setText(QString::number(k.DisconnectBluetooth));
  const int compareItem = ComboIndexOfCode(kCompareCountCodes, k.CompareCount);
  ui->CompareCountCB->setCurrentIndex(compareItem);
  if (compareItem < 0) ui->CompareCountCB->setEditText(QString::number(k.CompareCount));
  SelectComboItemOrNumber(ui->OpenConfigCB, k.OpenConfig);
  ui->OpenFromEdit->setText(Q(OpenTimeText(k.OpenFrom)));
  ui->OpenToEdit->setText(Q(OpenTimeText(k.OpenTo)));
  ui->OpenDaysEdit->setText(Q(DayMaskToText(k.OpenDays)));
  ui->Usporadani1Edit->setText(Q(SignedListText(k.Usporadani1)));
  ui->Usporadani2Edit->setText(Q(SignedListText(k.Usporadani2)));
  ui->MaskaEdit->setText(Q(platform::IntToHex(k.Maska, 2)));
  const int lastMemSize = ui->MemSizeCB->count() - 1;
  ui->MemSizeCB->setCurrentIndex(k.MemSize >= 0 && k.MemSize <= lastMemSize ? k.MemSize
                                                                             : lastMemSize);
  ui->ZarizeniHavarieEdit->SetValue(k.ZarizeniHavarie);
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
  ui->OpenByteIDEdit->SetValue(k.OpenByteID);
  ui->OpenByteValueEdit->SetValue(k.OpenByteValue);
  ui->SifrovaneOtevreniEdit->SetValue(k.SifrovaneOtevreni);

  // A value no item stands for stays as it is unless the user picks an item.
  shownEntry_ = index;
  shownItems_.clear();
  for (QComboBox* combo : {ui->AccessSelect, ui->TypCtecky1CB, ui->TypCtecky2CB, ui->MemSizeCB,
                           ui->InfoAcceptCB, ui->InfoDenyCB}) {
    shownItems_[combo] = combo->currentIndex();
  }
}

bool TGatel2015Form::KeepsShownValue(const QComboBox* combo, int index) const {
  if (index != shownEntry_) return false;
  const auto it = shownItems_.find(combo);
  return it != shownItems_.end() && it->second == combo->currentIndex();
}

// ---- Storing ------------------------------------------------------------------------------

bool TGatel2015Form::StoreConfiguration() {
  const int index = SelectedIndex();
  if (index < 0) return false;
  const TSeznamZarizeni& entry = UnitList[index];
  // Fields no control edits (the first generation's, and values no combo item
  // stands for) keep what the selected entry holds.
  Konfigurace = entry.Konfigurace;
  TKonfigurace& k = Konfigurace;

  const auto devId = Whole(ui->DevIDEdit, 1, 254);
  if (!devId) return Fail("Nesprávně zadané DevID (1 - 254)");
  if (*devId != entry.ID) {
    for (std::size_t i = 0; i < UnitList.size(); ++i) {
      if (static_cast<int>(i) != index && UnitList[i].ID == *devId) {
        return Fail("DevID " + std::to_string(*devId) + " již v systému existuje");
      }
    }
  }
  k.DevID = static_cast<std::uint8_t>(*devId);

  const auto lock = ParseTenths(S(ui->CasZamkuEdit->text()));
  if (!lock || *lock < kMinLockTenths || *lock > kMaxLockTenths) {
    return Fail("Nesprávně zadaný čas zámku (0.1 - 6553.5)");
  }
  k.CasZamku = static_cast<std::uint16_t>(*lock);

  const auto oznam = Whole(ui->OznamEdit, 0, 255);
  if (!oznam) return Fail("Nesprávně zadané oznamování (0 - 255)");
  k.OznamID = static_cast<std::uint8_t>(*oznam);
  const auto nesmaz = Whole(ui->NesmazEdit, 0, 255);
  if (!nesmaz) return Fail("Nesprávně zadaný počet nesmazatelných karet (0 - 255)");
  k.Nesmazatelnych = static_cast<std::uint8_t>(*nesmaz);

  k.OpenSound = static_cast<std::uint8_t>(ui->SndOpenEdit->value());
  k.BadCardSound = static_cast<std::uint8_t>(ui->SndBadCardEdit->value());
  k.ZvukZakazanehoCasu = static_cast<std::uint8_t>(ui->SndBadTimeEdit->value());

  const auto autoOpen = ParseTenths(S(ui->AutoOpenEdit->text()));
  if (!autoOpen || *autoOpen > kMaxAutoOpenTenths) {
    return Fail("Nesprávně zadaná doba nouzového otevření (0 - 25.5)");
  }
  k.AutoOpen = static_cast<std::uint8_t>(*autoOpen);
  k.AutoOpenSound = static_cast<std::uint8_t>(ui->SoundAOEdit->value());

  const auto master = Whole(ui->MasterModeEdit, 0, 255);
  if (!master) return Fail("Nesprávně zadaný čas konce master módu (0 - 255)");
  k.MasterModeTimeout = static_cast<std::uint8_t>(*master);
  const auto volume = Whole(ui->HlasitostEdit, 0, 255);
  if (!volume) return Fail("Nesprávně zadaná hlasitost (0 - 255)");
  k.Hlasitost = static_cast<std::uint8_t>(*volume);

  const std::string pin = S(ui->BTPinEdit->text());
  if (pin.size() > kBTPinMaxDigits) return Fail("Bluetooth PIN může být maximálně 8 znaků dlouhý");
  if (!std::ranges::all_of(pin, [](char c) { return c >= '0' && c <= '9'; })) {
    return Fail("Bluetooth PIN musí obsahovat jenom číslice 0 - 9");
  }
  k.BTPin = pin;

  const auto disconnect = Whole(ui->DisconnectBluetoothEdit, 0, kMaxDisconnectBluetooth);
  if (!disconnect) return Fail("Nesprávně zadaný čas odpojení Bluetooth (0 - 65535)");
  k.DisconnectBluetooth = *disconnect;

  const std::string compare = S(ui->CompareCountCB->currentText());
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
    k.TypCtecky1 = static_cast<std::uint8_t>(ui->TypCtecky1CB->currentIndex() + 1);
  }
  if (!KeepsShownValue(ui->TypCtecky2CB, index)) {
    k.TypCtecky2 = static_cast<std::uint8_t>(ui->TypCtecky2CB->currentIndex() + 1);
  }
  k.ClockAdj = ui->ClockAdjEdit->value();
  // The block keeps 16 and 32 bytes: what is stored is what the unit will hold.
  k.KHeslo = std::string(platform::Utf8Prefix(S(ui->HesloEdit->text()), kKHesloBytes));
  k.KPopis = std::string(platform::Utf8Prefix(S(ui->PopisEdit->text()), kKPopisBytes2015));

  const int openItem = ComboItemIndex(ui->OpenConfigCB);
  if (openItem >= 0) {
    k.OpenConfig = openItem;
  } else {
    const auto number = platform::TryStrToInt(S(ui->OpenConfigCB->currentText()));
    if (!number || *number < 0 || *number > 255) {
      return Fail("Nesprávně zadané otevření bez přístupu");
    }
    k.OpenConfig = *number;
  }

  const auto from = ParseHoursMinutes(S(ui->OpenFromEdit->text()), kMaxOpenHours, 59);
  if (!from) return Fail("Nesprávně zadané otevření bez přístupu OD");
  k.OpenFrom = *from;
  const auto to = ParseHoursMinutes(S(ui->OpenToEdit->text()), kMaxOpenHours, 59);
  if (!to) return Fail("Nesprávně zadané otevření bez přístupu DO");
  k.OpenTo = *to;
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

  const std::string maska = S(ui->MaskaEdit->text());
  const auto mask = maska.empty() || maska[0] == '$' ? std::nullopt
                                                    : platform::TryStrToInt("$" + maska);
  if (!mask || *mask < 0 || *mask > 0xFF) return Fail("Nesprávně zadaná maska (00 - FF)");
  k.Maska = *mask;
  if (!KeepsShownValue(ui->MemSizeCB, index)) k.MemSize = ui->MemSizeCB->currentIndex();

  if (!GetRangeEditValue(ui->ZarizeniHavarieEdit, "Zařízení havárie", k.ZarizeniHavarie)) {
    return false;
  }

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
    if (!GetComboValueInRange(findChild<QComboBox*>(Q("PrikazCB" + n)), 0, 255, value,
                              "Zařízení " + n + " příkaz")) {
      return false;
    }
    k.OteviraniPrikazy[i] = static_cast<std::uint8_t>(value);
  }
  if (!ParseHexBytes(ui->ZpravaOtevreniEdit, "Zpráva pro otevření", k.ZpravaOtevreni) ||
      !ParseHexBytes(ui->ZpravaZavreniEdit, "Zpráva pro zavření", k.ZpravaZavreni) ||
      !GetRangeEditValue(ui->OpenByteIDEdit, "Byte ID pro otevření (hex)", k.OpenByteID) ||
      !GetRangeEditValue(ui->OpenByteValueEdit, "Byte parametr pro otevření (hex)",
                         k.OpenByteValue) ||
      !GetRangeEditValue(ui->SifrovaneOtevreniEdit, "Cíl šifrovaného otevření",
                         k.SifrovaneOtevreni)) {
    return false;
  }

  std::int32_t config1 = 0;
  for (const Config1Flag& flag : kConfig1Flags) {
    if (findChild<QCheckBox*>(QString::fromUtf8(flag.checkBox.data(), flag.checkBox.size()))
            ->isChecked()) {
      config1 |= 1 << flag.bit;
    }
  }
  k.Config1 = config1;
  k.Config2 = 0;
  if (!KeepsShownValue(ui->AccessSelect, index)) {
    k.Pristup = static_cast<std::uint8_t>(std::max(ui->AccessSelect->currentIndex(), 0));
  }

  UnitList[index].Konfigurace = k;
  return true;
}

void TGatel2015Form::EncodeConfiguration(std::uint8_t* block) const {
  EncodeConfigBlock2015(Konfigurace, std::span<std::uint8_t, kConfigBlockBytes2015>(block, kConfigBlockBytes2015));
}

// ---- Buttons ------------------------------------------------------------------------------

void TGatel2015Form::PrecistButtonClick() {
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
  OperationSucceeded = false;
  WaitUnitReady(index);
  MainForm->ReadUnitConfiguration(index);
  AutoEndConfiguration(index);
  progress.Hide();
  if (OperationSucceeded) {
    ShowConfiguration(index);
    ui->MaxKaret->setText(Q("Maximum:" + std::to_string(UnitList[index].Kapacita)));
    RefreshCaption(index);
  }
}

void TGatel2015Form::ZapsatButtonClick() {
  const int index = CommonStart();
  if (index < 0 || !StoreConfiguration()) return;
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
  ReconnectBluetooth(index);
  WriteConfiguration(index);
  TSeznamZarizeni& entry = UnitList[index];
  if (OperationSucceeded) {
    entry.Heslo = Konfigurace.KHeslo;
    entry.Popis = Konfigurace.KPopis;
    entry.ID = Konfigurace.DevID;
  }
  MainForm->RefreshUnitList();
  // Back at once: the end of configuration below works on the selected line.
  MainForm->Vypis->setCurrentRow(index);
  RefreshCaption(index);
  if (MainForm->AutoKonecCB->isChecked()) ZapomenoutBtnClick();
  progress.Hide();
}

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
  const TKonfigurace pattern = UnitList[index].Konfigurace;
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    TSeznamZarizeni& other = UnitList[i];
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
  if (!VyberZvukuForm) return;
  VyberZvukuForm->PlaceNextTo(QPoint(edit->x() + x(), edit->y() + y()));
  VyberZvukuForm->SetSound(edit->text());
  if (VyberZvukuForm->exec() == QDialog::Accepted) edit->setValue(VyberZvukuForm->GetSound());
}

void TGatel2015Form::NastavMaskuBtnClick() {
  if (!MaskaForm) return;
  auto* edit = MaskaForm->findChild<QLineEdit*>("MaskaEdit");
  if (!edit) return;
  edit->setText(ui->MaskaEdit->text());
  if (MaskaForm->exec() == QDialog::Accepted) ui->MaskaEdit->setText(edit->text());
}

void TGatel2015Form::NastavOtevDnyBtnClick() {
  if (!VyberDnuForm) return;
  VyberDnuForm->SetDaysText(ui->OpenDaysEdit->text());
  if (VyberDnuForm->exec() == QDialog::Accepted) {
    ui->OpenDaysEdit->setText(Q(DayMaskToText(VyberDnuForm->DayMask)));
  }
}
