#include "readers/RozhraniCteckyUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <variant>

#include "app/EditorCommand.h"
#include "app/FormValues.h"
#include "app/Login.h"
#include "app/MainUnit.h"
#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "readers/DeviceBlocks.h"
#include "readers/ReaderImage.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyImage.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "ui_RozhraniCteckyUnit.h"

TRozhraniCteckyForm* RozhraniCteckyForm = nullptr;

namespace {

using Field = std::int32_t TRozhraniCtecky::*;

// The reader interface knows plain sessions only. It acknowledges its FLASH
// blocks with "done", writes its EEPROM through the old address in one go
// and takes its new settings with a reset.
constexpr ReaderImageTransfer kEditorTransfer{.eepromBlock = 8,
                                              .flashReadBlock = 16,
                                              .flashWriteBlock = 16,
                                              .flashAnswer = 7,
                                              .loginAtNewAddress = false,
                                              .closeAtStart = true,
                                              .resetAfterWrite = true};
constexpr ReaderImageSizes kEditorImages{kRozhraniEepromBytes, kRozhraniEepromBytes,
                                         kRozhraniFlashBytes, kEditorTransfer};
// The read run reads the FLASH in blocks of 8.
constexpr ReaderImageTransfer ListTransfer() {
  ReaderImageTransfer transfer = kEditorTransfer;
  transfer.flashReadBlock = 8;
  return transfer;
}
constexpr ReaderImageSizes kListImages{kRozhraniEepromBytes, kRozhraniEepromBytes,
                                       kRozhraniFlashBytes, ListTransfer()};
constexpr char kMsgReadingData[] = "Čtu data";
constexpr char kMsgWritingUnit[] = "Zapisuji zařízení";
// The bus address in "IDEdit": a bad one moves no focus.
constexpr UnitIdRule kIdRule{.focus = false};
constexpr std::int32_t kMaxBitrate = 576000;
constexpr std::int32_t kMaxZmenaDelky = 32;
constexpr std::int32_t kMaxDelkaKlavesnice = 8;

enum class Reader { Whole, Tenths, List, Coded };

// The checked fields of "Změnit", in the order they are checked.
struct Checked {
  Reader reader;
  const char* control;
  Field field;
  std::int32_t min;
  std::int32_t max;
  const char* caption;                  // of the range message
  const CodedList* list = nullptr;      // Coded
  const char* ownMessage = nullptr;     // Coded
};

const std::array<Checked, 20> kChecked{{
    {Reader::Whole, "TargetIDEdit", &TRozhraniCtecky::TargetID, 0, 255, "Oznamovat"},
    {Reader::List, "TypCteckyCB", &TRozhraniCtecky::TypCtecky, 0, 255, "typ čtečky"},
    {Reader::Tenths, "AutoOpenEdit", &TRozhraniCtecky::AutoOpenTime, 0, 255,
     "Automatické otevření"},
    {Reader::Tenths, "CasReleEdit", &TRozhraniCtecky::CasRele, 1, 255, "Čas relé"},
    {Reader::Whole, "sndAutoOpenEdit", &TRozhraniCtecky::sndAutoOpen, 0, 255,
     "Zvuk auto otevření"},
    {Reader::Whole, "sndOpenEdit", &TRozhraniCtecky::sndOpen, 0, 255, "Zvuk otevření"},
    {Reader::Whole, "sndDeniedEdit", &TRozhraniCtecky::sndDenied, 0, 255, "Zvuk zamítnutí"},
    {Reader::Coded, "DefaultLEDCB", &TRozhraniCtecky::DefaultLED, 0, 255, "", &kRozhraniLedList,
     "Chybně zadaná výchozí LED (0-255)"},
    {Reader::List, "PConfigCB", &TRozhraniCtecky::PConfig, 0, 255, "svorka P"},
    {Reader::Whole, "CasLimitCteckyEdit", &TRozhraniCtecky::CasLimitCtecky, 0, 255,
     "Časový limit čtečky"},
    {Reader::Whole, "WiegandNextBitEdit", &TRozhraniCtecky::WiegandNextBit, 0, 255,
     "Časový dalšího bitu"},
    {Reader::Coded, "NahradaCB", &TRozhraniCtecky::Nahrada, 0, 255, "", &kRozhraniNahradaList,
     "Chybně zadaná náhrada (0-255)"},
    {Reader::Whole, "ZmenaDelkyEdit", &TRozhraniCtecky::ZmenaDelky, 0, kMaxZmenaDelky,
     "změna délky"},
    {Reader::List, "SifrovaniCB", &TRozhraniCtecky::Sifrovani, 0, 255, "šifrování komunikace"},
    {Reader::List, "PristupZamkuCB", &TRozhraniCtecky::PristupZamku, 0, 255, "přístup k zámku"},
    {Reader::Coded, "ZpravaZJednotkyCB", &TRozhraniCtecky::ZpravaZJednotky, 0, 255, "",
     &kMessageTypeList, "Chybně zadaný typ zprávy z jednotky (0-255)"},
    // The arrangement is checked here, between the message type and the bit rate.
    {Reader::Whole, "BitRateEdit", &TRozhraniCtecky::Bitrate, 0, kMaxBitrate, "serial bitrate"},
    {Reader::Whole, "DelkaKlavesniceEdit", &TRozhraniCtecky::DelkaKlavesnice, 0,
     kMaxDelkaKlavesnice, "počet číslic klávesnice"},
    {Reader::Tenths, "CasKlavesniceEdit", &TRozhraniCtecky::CasKlavesnice, 0, 255,
     "čas klávesnice"},
    {Reader::Tenths, "CasLedEdit", &TRozhraniCtecky::CasLED, 0, 255, "čas LED"},
}};
constexpr std::size_t kArrangementBefore = 16;  // index of "BitRateEdit" above
constexpr char kMsgBadArrangement[] =
    "Chybně zadané uspořádání (max 32 hodnot -127 až 127 oddělených čárkami)";

// The check boxes: the field and bit each stands for, and its settings-file key.
struct Bit {
  const char* control;
  Field field;
  int bit;
  const char* key;
};
const std::array<Bit, 13> kBits{{
    {"AutoOpenCB", &TRozhraniCtecky::Volby, 0, "AutoOpen"},
    {"ZmenaReleCB", &TRozhraniCtecky::Volby, 1, "ZmenaRele"},
    {"OdchoziZpravaCB", &TRozhraniCtecky::Volby, 2, "OdchoziZprava"},
    {"InvertValuesCB", &TRozhraniCtecky::Volby, 3, "InvertValues"},
    {"OdchodNemeniLEDCB", &TRozhraniCtecky::Volby, 4, "OdchodNemeniLED"},
    {"PullUpRxD0CB", &TRozhraniCtecky::DatoveLinky, 1, "PullUpRxD0"},
    {"PullDownRxD0CB", &TRozhraniCtecky::DatoveLinky, 3, "PullDownRxD0"},
    {"PullUpTxD1CB", &TRozhraniCtecky::DatoveLinky, 0, "PullUpTxD1"},
    {"PullDownTxD1CB", &TRozhraniCtecky::DatoveLinky, 2, "PullDownTxD1"},
    {"InvertRxD0CB", &TRozhraniCtecky::DatoveLinky, 5, "InvertRxD0"},
    {"InvertTxD1CB", &TRozhraniCtecky::DatoveLinky, 4, "InvertTxD1"},
    {"RS232TXCB", &TRozhraniCtecky::DatoveLinky, 6, "RS232TX"},
    {"RS232RXCB", &TRozhraniCtecky::DatoveLinky, 7, "RS232RX"},
}};

// The text keys of a settings file, in the order they are written.
struct TextKey {
  const char* key;
  const char* control;
};
const std::array<TextKey, 23> kTextKeys{{
    {"TargetID", "TargetIDEdit"},
    {"TypCtecky", "TypCteckyCB"},
    {"AutoOpenTime", "AutoOpenEdit"},
    {"CasRele", "CasReleEdit"},
    {"sndAutoOpen", "sndAutoOpenEdit"},
    {"sndOpen", "sndOpenEdit"},
    {"sndDenied", "sndDeniedEdit"},
    {"DefaultLED", "DefaultLEDCB"},
    {"PConfig", "PConfigCB"},
    {"CasLimitCtecky", "CasLimitCteckyEdit"},
    {"WiegandNextBit", "WiegandNextBitEdit"},
    {"NahradaCB", "NahradaCB"},
    {"ZmenaDelky", "ZmenaDelkyEdit"},
    {"Sifrovani", "SifrovaniCB"},
    {"PristupZamku", "PristupZamkuCB"},
    {"ZpravaZJednotky", "ZpravaZJednotkyCB"},
    {"Bitrate", "BitRateEdit"},
    {"Usporadani", "UsporadaniEdit"},
    {"Heslo", "HesloEdit"},
    {"Popis", "PopisEdit"},
    {"DelkaKlavesnice", "DelkaKlavesniceEdit"},
    {"CasKlavesnice", "CasKlavesniceEdit"},
    {"CasLED", "CasLedEdit"},
}};
constexpr char kCodeTableKey[] = "CodeTable";

QString ControlText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  return {};
}

// A combo given one of its items' texts shows that item, any other text none.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
    edit->setCursorPosition(0);
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    const int item = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(item);
    if (item < 0) combo->setEditText(text);
  }
}

void ShowError(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

TRozhraniCtecky* RecordOf(std::int32_t index) {
  return UnitRecord<TRozhraniCtecky>(index);
}

}  // namespace

TRozhraniCteckyForm::TRozhraniCteckyForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui(std::make_unique<Ui::TRozhraniCteckyForm>()),
      session_([this](std::int32_t unit, const std::string& text) {
        return RequestAccess(unit, text, false) ? kReaderPlainLevel : 0;
      }) {
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  connect(ui->ZmenitButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ZmenitButtonClick);
  connect(ui->ReadButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ReadButtonClick);
  connect(ui->WriteButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::WriteButtonClick);
  connect(ui->ResetBtn, &QPushButton::clicked, this, &TRozhraniCteckyForm::ResetBtnClick);
  connect(ui->ExistButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ExistButtonClick);
  connect(ui->HWIDButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::HWIDButtonClick);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn2Click);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn1Click);
  connect(ui->BitBtn3, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn3Click);
  connect(ui->SaveButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::SaveButtonClick);
  connect(ui->OpenButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::OpenButtonClick);
  connect(ui->HelpButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::HelpButtonClick);
  connect(ui->ServisBtn, &QPushButton::clicked, this, &TRozhraniCteckyForm::ServisBtnClick);
  const std::array<std::pair<QPushButton*, QLineEdit*>, 3> sounds{{
      {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
      {ui->sndOpenSB, ui->sndOpenEdit},
      {ui->sndDeniedSB, ui->sndDeniedEdit},
  }};
  for (const auto& [button, edit] : sounds) {
    QLineEdit* target = edit;
    connect(button, &QPushButton::clicked, this, [this, target] { ChooseSoundFor(this, target); });
  }
}

TRozhraniCteckyForm::~TRozhraniCteckyForm() {
  if (RozhraniCteckyForm == this) RozhraniCteckyForm = nullptr;
}

void TRozhraniCteckyForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceFormOnMainFormMonitor(this, DesignPosition);
}

// ---- Record and controls -------------------------------------------------------------

void TRozhraniCteckyForm::UnpackImage(TRozhraniCtecky& record, const TDevMemory& image) {
  UnpackRozhraniImage(record, image);
}

void TRozhraniCteckyForm::PackImage(const TRozhraniCtecky& record, TDevMemory& image) {
  image = PackRozhraniImage(record);
}

void TRozhraniCteckyForm::ShowRecord(const TRozhraniCtecky& record) {
  for (const Checked& c : kChecked) {
    QWidget* control = findChild<QWidget*>(c.control);
    const std::int32_t value = record.*c.field;
    switch (c.reader) {
      case Reader::Whole:
        static_cast<QLineEdit*>(control)->setText(QString::number(value));
        break;
      case Reader::Tenths:
        static_cast<QLineEdit*>(control)->setText(TenthsText(value));
        break;
      case Reader::List:
        SelectComboItemOrNumber(static_cast<QComboBox*>(control), value);
        break;
      case Reader::Coded:
        ShowCodedValue(static_cast<QComboBox*>(control), *c.list, value);
        break;
    }
  }
  QStringList arrangement;
  for (std::int8_t v : record.Usporadani) arrangement << QString::number(v);
  ui->UsporadaniEdit->setText(arrangement.join(','));
  // The list is longer than the field: show its first positions, not its end.
  ui->UsporadaniEdit->setCursorPosition(0);
  ui->HesloEdit->setText(QString::fromStdString(record.Heslo));
  ui->PopisEdit->setText(QString::fromStdString(record.Popis));
  for (const Bit& b : kBits) {
    findChild<QCheckBox*>(b.control)->setChecked(((record.*b.field >> b.bit) & 1) != 0);
  }
  // The entry's table, not the one the record carries, is the unit's as far as
  // the list knows.
  if (const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex())) {
    CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  }
}

void TRozhraniCteckyForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

bool TRozhraniCteckyForm::ReadControls(TRozhraniCtecky& record) {
  for (std::size_t i = 0; i < kChecked.size(); ++i) {
    if (i == kArrangementBefore) {
      std::array<std::uint8_t, kRozhraniUsporadaniCount> bytes{};
      if (!ReadByteListText(ui->UsporadaniEdit->text().toStdString(), bytes, true,
                            kReaderEditorByteLists)) {
        platform::ShowMessage(kMsgBadArrangement, platform::MsgKind::Error, platform::mbOK);
        FocusInvalidControl(ui->UsporadaniEdit);
        return false;
      }
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        record.Usporadani[k] = static_cast<std::int8_t>(bytes[k]);
      }
    }
    const Checked& c = kChecked[i];
    QWidget* control = findChild<QWidget*>(c.control);
    std::int32_t& value = record.*c.field;
    bool ok = false;
    switch (c.reader) {
      case Reader::Whole:
        ok = GetEditValue(static_cast<QLineEdit*>(control), c.min, c.max, c.caption, value);
        break;
      case Reader::Tenths:
        ok = GetTenthsValue(static_cast<QLineEdit*>(control), c.min, c.max, c.caption, value);
        break;
      case Reader::List:
        ok = GetComboValue(static_cast<QComboBox*>(control), c.min, c.max, c.caption, value);
        break;
      case Reader::Coded:
        ok = ReadCodedValue(static_cast<QComboBox*>(control), *c.list, c.min, c.max, value);
        if (!ok) {
          platform::ShowMessage(c.ownMessage, platform::MsgKind::Error, platform::mbOK);
          FocusInvalidControl(control);
        }
        break;
    }
    if (!ok) return false;
  }
  record.Heslo = ui->HesloEdit->text().toStdString();
  record.Popis = ui->PopisEdit->text().toStdString();
  record.Volby = 0;
  record.DatoveLinky = 0;
  for (const Bit& b : kBits) {
    if (findChild<QCheckBox*>(b.control)->isChecked()) record.*b.field |= 1 << b.bit;
  }
  record.CodeTable = CurrentCodeTable;
  return true;
}

void TRozhraniCteckyForm::ZmenitButtonClick() {
  ZmenitOK = false;
  const auto index = SelectedEntryOfKind(this, dtRozhraniCtecky);
  if (!index) return;
  std::int32_t id = 0;
  if (!ReadUnitIdField(ui->IDEdit, *index, kIdRule, id)) return;
  // A list item without a value of its own keeps the entry's.
  TRozhraniCtecky record = *RecordOf(*index);
  if (!ReadControls(record)) return;
  TSeznamZarizeni& entry = *UnitEntry(*index);
  entry.Popis = record.Popis;
  entry.Heslo = record.Heslo;
  entry.ID = id;
  entry.DataZarizeni = std::move(record);
  ZmenitOK = true;
  RefreshUnitLine(*index);
}

// ---- Device commands ------------------------------------------------------------------

bool TRozhraniCteckyForm::RequestAccess(int id, const std::string& password, bool showErrors) {
  const ReaderLoginOutcome outcome = ReaderLoginExchange(id, password).outcome;
  session_.LoginLevel = outcome == ReaderLoginOutcome::Granted ? kReaderPlainLevel : 0;
  if (session_.LoginLevel > 0) {
    session_.LoginPassword = password;
    return true;
  }
  if (showErrors) ShowReaderLoginFailure(outcome, this);
  return false;
}

void TRozhraniCteckyForm::ReadButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  std::string password = entry->Heslo;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, id, dtRozhraniCtecky, password)) return;
  if (!RequestAccess(id, ui->HesloEdit->text().toStdString(), true)) return;
  SessionProgress steps = SessionProgress::Silent(true);
  steps.reading = kMsgReadingData;
  steps.flashReadFailed = kMsgFlashReadFailed;
  TDevMemory image;
  if (!session_.ReadDeviceMemory(id, steps, this, kEditorImages, image)) return;
  TRozhraniCtecky record;
  UnpackImage(record, image);
  ShowRecord(record);
  // The window now holds the unit's own table, read just now; "Změnit" keeps it.
  CurrentCodeTable = record.CodeTable;
}

bool TRozhraniCteckyForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const TRozhraniCtecky record = *RecordOf(index);
  TDevMemory image;
  PackImage(record, image);
  SessionProgress steps = SessionProgress::Silent(true);
  steps.writingEeprom = kMsgWritingUnit;
  bool moved = false;
  if (!session_.WriteDeviceMemory(startId, static_cast<std::uint8_t>(entry.ID), steps, window,
                                  kEditorImages, image, &moved)) {
    // Without its first block the unit has not taken the new address.
    if (!moved && entry.ID != startId) {
      entry.ID = startId;
      RefreshUnitLine(index);
    }
    return false;
  }
  entry.CodeTable = record.CodeTable;
  return true;
}

void TRozhraniCteckyForm::WriteButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t index = SelectedUnitIndex();
  const std::int32_t startId = entry->ID;
  std::string password = entry->Heslo;
  ZmenitButtonClick();
  if (!ZmenitOK) return;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, startId, dtRozhraniCtecky, password)) return;
  if (!RequestAccess(startId, ui->HesloEdit->text().toStdString(), true)) return;
  WriteEntry(index, startId, this);
}

void TRozhraniCteckyForm::WriteFromList(int index) {
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  const TSeznamZarizeni* entry = UnitEntry(index);
  if (!CheckSelectedHardware(cmConfigurator) || !RecordOf(index) || !main) return;
  const std::int32_t id = entry->ID;
  const std::string ownPassword = RecordOf(index)->Heslo;
  AccessPassword = entry->Heslo;
  std::string password = AccessPassword;
  EditorCommand command(*main);
  if (!StartUnitConfiguration(main, id, dtRozhraniCtecky, password)) return;
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  // The login the loop accepted is the one the write runs under; a cancelled
  // loop ends the write.
  if (!session_.ObtainAccess(id, ownPassword, index)) return;
  OperationSucceeded = WriteEntry(index, id, main);
}

void TRozhraniCteckyForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable table(index);
  table.Load();
  // A unit that was only found gets its kind's defaults, which no failed
  // read below replaces.
  if (std::holds_alternative<std::monostate>(entry.DataZarizeni)) {
    entry.DataZarizeni = NewRozhraniCtecky();
  }
  AccessStatus = 0;
  while (AccessStatus == 0) {
    if (RozhraniCteckyForm && RozhraniCteckyForm->RequestAccess(id, AccessPassword, false)) {
      AccessStatus = 1;
    } else if (!table.AskDialog(true)) {
      AccessStatus = -1;
    }
  }
  // An abandoned login leaves the entry as it was, a short read its record.
  if (AccessStatus != 1) return;
  entry.Heslo = AccessPassword;
  table.Granted();
  SessionProgress steps = SessionProgress::Silent(false);
  steps.reading = "Čtu EEPROM";
  steps.readingCodeTable = "Čtu FLASH";
  steps.flashReadFailed = kMsgFlashReadFailed;
  TDevMemory image;
  if (!RozhraniCteckyForm->session_.ReadDeviceMemory(id, steps, nullptr, kListImages, image)) {
    return;
  }
  TRozhraniCtecky record = NewRozhraniCtecky();
  UnpackImage(record, image);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void TRozhraniCteckyForm::ResetBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t id = entry->ID;
  RunAsDeviceCommand([id] {
    if (EnterConfigMode(id) != brOK) {
      ShowError("Chyba při inicializaci");
      return;
    }
    if (!ResetUnit(id)) ShowError("Chyba při resetu");
  });
}

void TRozhraniCteckyForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtRozhraniCtecky);
}

void TRozhraniCteckyForm::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtRozhraniCtecky, [this] { ZmenitButtonClick(); });
}

void TRozhraniCteckyForm::BitBtn2Click() {
  ClearSelectedUnitCodeTable(this, dtRozhraniCtecky);
}

// ---- Files ------------------------------------------------------------------------------

void TRozhraniCteckyForm::BitBtn1Click() {
  LoadCodeTableFile("Načíst šifrovací tabulku");
}

void TRozhraniCteckyForm::BitBtn3Click() {
  SaveCodeTableFile("Uložit šifrovací tabulku");
}

void TRozhraniCteckyForm::SaveButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRozhraniFileFilter;
  options.defaultExt = kRozhraniFileExt;
  std::string path;
  if (platform::CurrentDialogs().SaveFile(options, path)) SaveSettings(path);
}

void TRozhraniCteckyForm::OpenButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRozhraniFileFilter;
  options.defaultExt = kRozhraniFileExt;
  std::string path;
  if (platform::CurrentDialogs().OpenFile(options, path)) LoadSettings(path);
}

void TRozhraniCteckyForm::SaveSettings(const std::string& path) {
  // An existing file keeps its other sections and keys.
  platform::TIniFile ini(path);
  for (const TextKey& k : kTextKeys) {
    ini.WriteString(kRozhraniSection, k.key,
                    ControlText(findChild<QWidget*>(k.control)).toStdString());
  }
  for (const Bit& b : kBits) {
    ini.WriteBool(kRozhraniSection, b.key, findChild<QCheckBox*>(b.control)->isChecked());
  }
  ini.WriteString(kRozhraniSection, kCodeTableKey, CodeTableToHex(CurrentCodeTable));
  if (!ini.UpdateFile()) {
    platform::ShowMessage(kMsgSaveFailed, platform::MsgKind::Error, platform::mbOK);
  }
}

void TRozhraniCteckyForm::LoadSettings(const std::string& path) {
  const platform::TIniFile ini(path);
  if (!ini.SectionExists(kRozhraniSection)) {
    platform::ShowMessage("Soubor neobsahuje nastavení rozhraní čtečky", platform::MsgKind::Error,
                          platform::mbOK);
    return;
  }
  for (const TextKey& k : kTextKeys) {
    QWidget* control = findChild<QWidget*>(k.control);
    const std::string text =
        ini.ReadString(kRozhraniSection, k.key, ControlText(control).toStdString());
    SetControlText(control, QString::fromStdString(text));
  }
  for (const Bit& b : kBits) {
    auto* box = findChild<QCheckBox*>(b.control);
    box->setChecked(ini.ReadBool(kRozhraniSection, b.key, box->isChecked()));
  }
  ReadCodeTableKey(ini, kRozhraniSection, kCodeTableKey, CurrentCodeTable);
}

void TRozhraniCteckyForm::HelpButtonClick() {
  OpenEditorHelp(this, kRozhraniHelpFolder, "RozhraniCtecky");
}

void TRozhraniCteckyForm::ServisBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry || !RozhraniCteckyServisForm) return;
  RozhraniCteckyServisForm->SetUnitAddress(entry->ID);
  RozhraniCteckyServisForm->exec();
}

const UnitKind& RozhraniCteckyKind() {
  static const UnitKind kind{
      .typ = dtRozhraniCtecky,
      .record = FindDeviceKind(dtRozhraniCtecky),
      .editor = EditorWindow<RozhraniCteckyForm>,
      .show = ShowReaderEditor<RozhraniCteckyForm, TRozhraniCtecky>,
      .addressChanged = ShowReaderUnitId<RozhraniCteckyForm>,
      .read = TRozhraniCteckyForm::ReadFromList,
      .write = WriteFromListIn<RozhraniCteckyForm>,
      .endConfiguration =
          [](std::int32_t id) {
            ResetUnit(id);
            return true;
          },
  };
  return kind;
}
