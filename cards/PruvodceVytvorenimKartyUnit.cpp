/*
 * A wizard that gathers a card's keys, fixed part, time and range limits, permissions and holder
 * name page by page, then builds the reader's blocks and starts a create-record or card-key change
 * on the PN512 reader. Pages follow kPaths, whose forks depend on the chip type radio buttons, and
 * ReadPage checks each page and stores it in members only when its fields read. Timer1 serves two
 * roles: while NevimTypRB is checked on the type page it asks the reader for the last chip's type
 * every second, and while AwaitOp is nonzero it polls for the operation's result every 200 ms.
 * Every operation goes through CteckaPN512Form, whose session, block upload and start it uses, so
 * nothing runs while that window is absent.
 */
#include "cards/PruvodceVytvorenimKartyUnit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

#include "editing/WindowDisabling.h"
#include "editing/WindowPlacement.h"
#include "comm/CardProtocol.h"
#include "cards/CardWaits.h"
#include "cards/ChipFields.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/SeznamCipuUnit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"
#include "editing/KeyFieldForm.h"
#include "data/KeyFields.h"
#include "data/PN512Image.h"
#include "readers/ReaderKit.h"
#include "ui_PruvodceVytvorenimKartyUnit.h"

// Set when the wizard is created elsewhere; the destructor clears it only while it still points to
// the instance being destroyed.
TPruvodceVytvorenimKartyForm* PruvodceVytvorenimKartyForm = nullptr;

namespace {

using Form = TPruvodceVytvorenimKartyForm;
using platform::ShowError;

// Interval of the chip-type detection ticks; kWaitTickMs is the interval of the result-poll ticks.
constexpr int kDetectionMs = 1000;
constexpr int kWaitTickMs = 200;
// How long one poll tick listens on the bus for a result frame.
constexpr std::int32_t kListenMs = 100;
// The chip list keeps one byte less of the holder name than the chip.
constexpr std::size_t kListNameBytes = 23;
// Written to the address parameter of a MIFARE create-record.
constexpr std::uint8_t kMifareNameSector = 4;
// Key type values as the key-type combo boxes give them (index + 1): index 0 gives the DES type
// and index 3 the AES type.
constexpr std::uint8_t kDesKeyType = 1;
constexpr std::uint8_t kAesKeyType = 4;
// Parameter byte 14: the record options, plus the key change.
constexpr std::uint8_t kRecordOptions = 3;
constexpr std::uint8_t kChangeKeyOption = 4;
// Indexed by AuthenticationSchemeCipCB's index. An index outside these three leaves the
// authentication byte at 0.
constexpr std::uint8_t kSchemes[] = {kAuthBasic, kAuthIso, kAuthAes};

constexpr char kMsgKeyExpired[] = "Vypršela platnost klíče";
constexpr char kMsgNoChipAnswer[] = "Nepřišla odpověď čipu";
constexpr char kMsgUnasked[] = "Nevyžádaná odpověď ";
constexpr char kCaptionCardError[] = "Chyba při práci s kartou";
// An empty MIFARE key typed as text gets its first six bytes set to kTransportKeyByte.
constexpr std::size_t kMifareKeyBytes = 6;
constexpr std::uint8_t kTransportKeyByte = 0xFF;
// 2^24 - 1 is the largest number the three application bytes of the parameter block can hold.
constexpr std::int32_t kMaxAppNumber = 16777215;
// Appended to kPN512HelpFolder. The current tab's caption picks the help topic.
constexpr char kHelpFolder[] = "/Pruvodce";

// The forward and back paths: where a page leads for each chip type.
struct PagePath {
  // A value of 0 in any direction means there is no page to go to, and the button does nothing.
  int page;
  int nextMifare;
  int nextDesfire;
  int backMifare;
  int backDesfire;
};
// PathOf reads row page - 1, so the rows must stay in the order of the page constants. Example:
// from kPovoleni, MIFARE goes on to kJmeno and DESFire to kNovyKlicKarty, and kJmeno goes back
// along the same fork.
constexpr PagePath kPaths[] = {
    {Form::kTypCipu, Form::kKlicAplikace, Form::kKlicCipu, 0, 0},
    {Form::kKlicCipu, Form::kKlicAplikace, Form::kKlicAplikace, Form::kTypCipu, Form::kTypCipu},
    {Form::kKlicAplikace, Form::kNovyKlicApp, Form::kNovyKlicApp, Form::kTypCipu, Form::kKlicCipu},
    {Form::kNovyKlicApp, Form::kPevnaCast, Form::kPevnaCast, Form::kKlicAplikace,
     Form::kKlicAplikace},
    {Form::kPevnaCast, Form::kOmezeni, Form::kOmezeni, Form::kNovyKlicApp, Form::kNovyKlicApp},
    {Form::kOmezeni, Form::kPovoleni, Form::kPovoleni, Form::kPevnaCast, Form::kPevnaCast},
    {Form::kPovoleni, Form::kJmeno, Form::kNovyKlicKarty, Form::kOmezeni, Form::kOmezeni},
    {Form::kNovyKlicKarty, Form::kJmeno, Form::kJmeno, Form::kPovoleni, Form::kPovoleni},
    {Form::kJmeno, Form::kVytvoreni, Form::kVytvoreni, Form::kPovoleni, Form::kNovyKlicKarty},
    {Form::kVytvoreni, 0, 0, Form::kJmeno, Form::kJmeno},
};

const PagePath& PathOf(int page) {
  // The index is not checked, so the page must be one of the table's pages.
  return kPaths[static_cast<std::size_t>(page - 1)];
}

// A key page's field read into `target` only when the whole read succeeded.
bool ReadKeyInto(QPlainTextEdit* memo, QGroupBox* choice, const char* caption, Form::KeyBlock& target) {
  Form::KeyBlock read{};
  if (!ReadKeyField(memo, choice, caption, read, false, FieldFocus::FieldOnly)) return false;
  target = read;
  return true;
}

bool IsEmptyText(const QPlainTextEdit* memo, const QGroupBox* choice) {
  // True only when the first key choice is selected and the field holds no text. ReadPage treats
  // that case as an empty key typed as text.
  return KeyChoiceIndex(choice) == 0 && memo->toPlainText().isEmpty();
}

}  // namespace

// The labels start hidden and are shown only by a successful result. Timer1 is created but not
// started; NevimTypRB or an operation starts it.
TPruvodceVytvorenimKartyForm::TPruvodceVytvorenimKartyForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPruvodceVytvorenimKartyForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  ui->ZaznamVytvorenLabel->setStyleSheet("color: green; font-weight: bold;");
  ui->KlicZmenenLabel->setStyleSheet("color: green; font-weight: bold;");
  ui->ZaznamVytvorenLabel->hide();
  ui->KlicZmenenLabel->hide();
  SetUpPermissionGrid(ui->MaskaSG, static_cast<int>(kPN512PermissionRows));
  ToggleOnAllowClick(ui->MaskaSG);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  connect(Timer1, &QTimer::timeout, this, &Form::Timer1Timer);

  const std::pair<QPushButton*, void (Form::*)()> buttons[] = {
      {ui->DalsiBtn, &Form::DalsiBtnClick},
      {ui->ZpetBtn, &Form::ZpetBtnClick},
      {ui->ZrustiBtn, &Form::ZrustiBtnClick},
      {ui->HelpBtn, &Form::HelpBtnClick},
      {ui->MamPrazdnyCipBtn, &Form::MamPrazdnyCipBtnClick},
      {ui->MamPrazdnyCipBtn1, &Form::MamPrazdnyCipBtn1Click},
      {ui->StejneJakoVeCtecceBtn, &Form::StejneJakoVeCtecceBtnClick},
      {ui->StejneJakoVeCtecceBtn1, &Form::StejneJakoVeCtecceBtn1Click},
      {ui->NastavOtevDnyBtn, &Form::NastavOtevDnyBtnClick},
      {ui->VytvoritZaznamBtn, &Form::VytvoritZaznamBtnClick},
      {ui->ZmenitKlicKartyBtn, &Form::ZmenitKlicKartyBtnClick},
  };
  for (const auto& [button, handler] : buttons) connect(button, &QPushButton::clicked, this, handler);
  // ShowPage sets pageByCode_, so only the user's tab clicks hide the result labels.
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (!pageByCode_) PageControl1Change();
  });
  // Both type buttons report their toggles here, so DalsiBtn is enabled only while a chip type is
  // chosen.
  connect(ui->TypMifareRB, &QRadioButton::toggled, this, &Form::TypDesfireRBChange);
  connect(ui->TypDesfireRB, &QRadioButton::toggled, this, &Form::TypDesfireRBChange);
  connect(ui->NevimTypRB, &QRadioButton::toggled, this, &Form::NevimTypRBChange);

  // Only the user's pick converts a key field; code sets the choice quietly.
  const std::pair<QPlainTextEdit*, QGroupBox*> keyFields[] = {
      {ui->CipKlicMemo, ui->CipKlicGroup},
      {ui->AppKlicMemo, ui->AppKlicGroup},
      {ui->NovyKlicMemo, ui->NovyKlicGroup},
      {ui->PevnaCipMemo, ui->PevnaCipGroup},
      {ui->NovyKlicKartyMemo, ui->NovyKlicKartyGroup},
  };
  ConnectKeyFieldToggles(this, keyFields);
  // These three fields take a key length that depends on the chip type. The fixed part and the new
  // card key are always checked against kKeyFieldBytes.
  for (QPlainTextEdit* memo : {ui->CipKlicMemo, ui->AppKlicMemo, ui->NovyKlicMemo}) {
    connect(memo, &QPlainTextEdit::textChanged, this, &Form::CheckTypedKeyFields);
  }
  connect(ui->PevnaCipMemo, &QPlainTextEdit::textChanged, this,
          [this] { CheckKeyField(ui->PevnaCipMemo, ui->PevnaCipGroup, kKeyFieldBytes); });
  connect(ui->NovyKlicKartyMemo, &QPlainTextEdit::textChanged, this, [this] {
    CheckKeyField(ui->NovyKlicKartyMemo, ui->NovyKlicKartyGroup, kKeyFieldBytes);
  });
}

TPruvodceVytvorenimKartyForm::~TPruvodceVytvorenimKartyForm() {
  if (PruvodceVytvorenimKartyForm == this) PruvodceVytvorenimKartyForm = nullptr;
}

bool TPruvodceVytvorenimKartyForm::IsMifare() const {
  // MIFARE and DESFire may both be unchecked, for example while NevimTypRB is checked. The forks
  // in NextPage and PreviousPage then give 0.
  return ui->TypMifareRB->isChecked();
}

bool TPruvodceVytvorenimKartyForm::IsDesfire() const {
  return ui->TypDesfireRB->isChecked();
}

int TPruvodceVytvorenimKartyForm::CurrentPage() const {
  // Pages are numbered from 1: tab index 0 is page 1.
  return ui->PageControl1->currentIndex() + 1;
}

void TPruvodceVytvorenimKartyForm::ShowPage(int page) {
  // The flag keeps PageControl1Change from hiding the result labels when code switches the page.
  pageByCode_ = true;
  ui->PageControl1->setCurrentIndex(page - 1);
  pageByCode_ = false;
}

int TPruvodceVytvorenimKartyForm::NextPage(int page) const {
  const PagePath& path = PathOf(page);
  // A page with the same target for both types needs no chosen type. Only a fork depends on the
  // radio buttons, and without a type it gives 0.
  if (path.nextMifare == path.nextDesfire) return path.nextMifare;
  return IsMifare() ? path.nextMifare : IsDesfire() ? path.nextDesfire : 0;
}

int TPruvodceVytvorenimKartyForm::PreviousPage(int page) const {
  const PagePath& path = PathOf(page);
  if (path.backMifare == path.backDesfire) return path.backMifare;
  return IsMifare() ? path.backMifare : IsDesfire() ? path.backDesfire : 0;
}

// Each case stores its values in members only after its fields read. It returns false at the first
// field that fails, with the focus on that field.
bool TPruvodceVytvorenimKartyForm::ReadPage(int page) {
  switch (page) {
    case kKlicCipu:
      return ReadKeyInto(ui->CipKlicMemo, ui->CipKlicGroup, "Přístupový klíč ke kartě", CardKey);
    case kKlicAplikace: {
      KeyBlock key{};
      if (!ReadKeyInto(ui->AppKlicMemo, ui->AppKlicGroup, "Přístupový klíč k aplikaci", key)) {
        return false;
      }
      // An empty MIFARE key in text is the transport key.
      if (IsMifare() && IsEmptyText(ui->AppKlicMemo, ui->AppKlicGroup)) {
        std::fill_n(key.begin(), kMifareKeyBytes, kTransportKeyByte);
      }
      // AppKey is stored before the number is read, so a rejected number leaves the new key
      // alongside the old AppNumber.
      AppKey = key;
      std::int32_t number = 0;
      if (!ReadIntField(ui->CisloAplikaceEdit, 0, kMaxAppNumber, "Čislo aplikace", number,
                        FieldFocus::FieldOnly)) {
        return false;
      }
      AppNumber = number;
      return true;
    }
    case kNovyKlicApp: {
      KeyBlock key{};
      if (!ReadKeyInto(ui->NovyKlicMemo, ui->NovyKlicGroup, "Nový klíč k aplikaci", key)) {
        return false;
      }
      if (IsMifare() && IsEmptyText(ui->NovyKlicMemo, ui->NovyKlicGroup)) {
        std::fill_n(key.begin(), kMifareKeyBytes, kTransportKeyByte);
      }
      NewAppKey = key;
      return true;
    }
    case kPevnaCast:
      return ReadKeyInto(ui->PevnaCipMemo, ui->PevnaCipGroup, "Pevná část", FixedPart);
    case kOmezeni: {
      struct Limit {
        QLineEdit* edit;
        std::int32_t max;
        const char* caption;
        std::int32_t* field;
      };
      // Hours may be 0 to 24 and minutes 0 to 59. The ranges stop at 65535 so that the later
      // uint16 casts keep the value.
      const Limit limits[] = {
          {ui->OdHodEdit, 24, "Časové omezení vstupu od (hodin)", &FromHour},
          {ui->OdMinEdit, 59, "Časové omezení vstupu od (minut)", &FromMinute},
          {ui->DoHodEdit, 24, "Časové omezení vstupu do (hodin)", &ToHour},
          {ui->DoMinEdit, 59, "Časové omezení vstupu do (minut)", &ToMinute},
          {ui->RozsahOdEdit, 65535, "Rozsah od", &RangeFrom},
          {ui->RozsahDoEdit, 65535, "Rozsah do", &RangeTo},
      };
      for (const Limit& limit : limits) {
        if (!ReadIntField(limit.edit, 0, limit.max, limit.caption, *limit.field,
                          FieldFocus::FieldOnly)) {
          return false;
        }
      }
      const QString days = ui->PovoleneDnyEdit->text();
      // Each digit from 1 to 7 in the text sets bit day - 1. Example: "135" sets bits 0, 2 and 4,
      // giving 0x15. Other characters and repeated digits change nothing.
      DaysMask = 0;
      for (int day = 1; day <= 7; ++day) {
        if (days.contains(QChar(u'0' + day))) DaysMask |= 1 << (day - 1);
      }
      return true;
    }
    case kNovyKlicKarty:
      return ReadKeyInto(ui->NovyKlicKartyMemo, ui->NovyKlicKartyGroup, "Nový klíč k čipu",
                         NewCardKey);
    case kJmeno:
      // Reaching the name page with Next marks the wizard as completed.
      Completed = true;
      return true;
    default:
      return true;
  }
}

void TPruvodceVytvorenimKartyForm::DalsiBtnClick() {
  const int page = CurrentPage();
  const int next = NextPage(page);
  // The current page is read before moving on, so an invalid field keeps the wizard on its page.
  if (next == 0 || !ReadPage(page)) return;
  ShowPage(next);
}

void TPruvodceVytvorenimKartyForm::ZpetBtnClick() {
  const int back = PreviousPage(CurrentPage());
  if (back != 0) ShowPage(back);
}

// Only the user's tab clicks arrive here. They hide both result labels, and clicking onto the last
// page also marks the wizard completed.
void TPruvodceVytvorenimKartyForm::PageControl1Change() {
  ui->ZaznamVytvorenLabel->hide();
  ui->KlicZmenenLabel->hide();
  if (CurrentPage() == kVytvoreni) Completed = true;
}

void TPruvodceVytvorenimKartyForm::ZrustiBtnClick() {
  // Stops detection or result ticks before the dialog closes.
  Timer1->stop();
  reject();
}

void TPruvodceVytvorenimKartyForm::HelpBtnClick() {
  OpenEditorHelp(this, std::string(kPN512HelpFolder) + kHelpFolder,
                 ui->PageControl1->tabText(ui->PageControl1->currentIndex()).toStdString());
}

void TPruvodceVytvorenimKartyForm::TypDesfireRBChange() {
  ui->DalsiBtn->setEnabled(IsMifare() || IsDesfire());
}

void TPruvodceVytvorenimKartyForm::NevimTypRBChange() {
  // Detection ticks run only while NevimTypRB is checked. DetectChipType also stops them once it
  // is unchecked.
  if (ui->NevimTypRB->isChecked()) {
    Timer1->start(kDetectionMs);
  } else {
    Timer1->stop();
  }
}

void TPruvodceVytvorenimKartyForm::CheckTypedKeyFields() {
  auto* memo = qobject_cast<QPlainTextEdit*>(sender());
  // The field that changed is found from the sender. MIFARE keys are checked as 6 bytes and
  // DESFire keys as kKeyFieldBytes; nothing is checked while no type is chosen.
  if (!memo || (!IsMifare() && !IsDesfire())) return;
  const std::pair<QPlainTextEdit*, QGroupBox*> fields[] = {
      {ui->CipKlicMemo, ui->CipKlicGroup},
      {ui->AppKlicMemo, ui->AppKlicGroup},
      {ui->NovyKlicMemo, ui->NovyKlicGroup},
  };
  for (const auto& [field, choice] : fields) {
    if (field == memo) CheckKeyField(field, choice, IsMifare() ? kMifareKeyBytes : kKeyFieldBytes);
  }
}

// Sets the card key page up for a blank chip: an empty key as text, the "Základní" scheme and the
// DES key type. A caption the combo lacks gives index -1.
void TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtnClick() {
  ui->CipKlicMemo->clear();
  SetKeyChoiceIndex(ui->CipKlicGroup, 0);
  ui->AuthenticationSchemeCipCB->setCurrentIndex(ui->AuthenticationSchemeCipCB->findText("Základní"));
  ui->AuthenticationKeyCipCB->setCurrentIndex(ui->AuthenticationKeyCipCB->findText("DES"));
}

void TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtn1Click() {
  ui->AppKlicMemo->clear();
  SetKeyChoiceIndex(ui->AppKlicGroup, 0);
}

void TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtnClick() {
  // The key is copied from the reader window's fields, found there by object name.
  if (!CteckaPN512Form) return;
  CopyKeyField(CteckaPN512Form->findChild<QPlainTextEdit*>("CardKeyMemo"),
               CteckaPN512Form->findChild<QGroupBox*>("CardKeyType"), ui->NovyKlicMemo,
               ui->NovyKlicGroup);
}

void TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtn1Click() {
  if (!CteckaPN512Form) return;
  CopyKeyField(CteckaPN512Form->findChild<QPlainTextEdit*>("PevnaCastMemo"),
               CteckaPN512Form->findChild<QGroupBox*>("PevnaCastType"), ui->PevnaCipMemo,
               ui->PevnaCipGroup);
}

void TPruvodceVytvorenimKartyForm::NastavOtevDnyBtnClick() {
  ChooseDaysFor(ui->PovoleneDnyEdit);
}

// ---- Operations ------------------------------------------------------------------------------

bool TPruvodceVytvorenimKartyForm::ReadPathPages() {
  // Reads every page of the chosen type's path in order, showing each one first so that a failing
  // field is visible. MIFARE has no card key pages. On success the wizard moves to the last page.
  if (!IsMifare() && !IsDesfire()) return false;
  const std::vector<int> mifare{kKlicAplikace, kNovyKlicApp, kPevnaCast, kOmezeni};
  const std::vector<int> desfire{kKlicCipu,  kKlicAplikace, kNovyKlicApp,
                                 kPevnaCast, kOmezeni,      kNovyKlicKarty};
  for (const int page : IsMifare() ? mifare : desfire) {
    ShowPage(page);
    if (!ReadPage(page)) return false;
  }
  ShowPage(kVytvoreni);
  return true;
}

void TPruvodceVytvorenimKartyForm::StartParamBlock() {
  // Rebuilt for each operation. The card key type is the combo index + 1, so DES gives 1. The
  // options are 3, or 7 with ZmenitKlicCB checked.
  ParamBlock.fill(0);
  const int scheme = ui->AuthenticationSchemeCipCB->currentIndex();
  if (scheme >= 0 && scheme < static_cast<int>(std::size(kSchemes))) {
    ParamBlock[kParamAuthentication] = kSchemes[scheme];
  }
  ParamBlock[kParamCardKeyType] = static_cast<std::uint8_t>(ui->AuthenticationKeyCipCB->currentIndex() + 1);
  ParamBlock[kParamFile] = 1;
  ParamBlock[kParamKeySettings] = 9;
  ParamBlock[kParamKeyCount] = 1;
  ParamBlock[kParamFileCommunication] = kRecordFileCommunication;
  ParamBlock[kParamOptions] = static_cast<std::uint8_t>(
      kRecordOptions + (ui->ZmenitKlicCB->isChecked() ? kChangeKeyOption : 0));
}

bool TPruvodceVytvorenimKartyForm::RunOperation(std::span<const CardBlock> blocks,
                                                std::uint8_t code, const char* startFailed) {
  bool started = false;
  // Upload, start and the setup of the wait form one device command. SendReaderBlocks reports its
  // own failure, so only an unconfirmed start shows startFailed here. True only once the wait has
  // begun.
  RunAsDeviceCommand(this, [&] {
    if (!CteckaPN512Form->SendReaderBlocks(ReaderAddress, blocks)) return;
    if (!CteckaPN512Form->StartReaderOperation(ReaderAddress, code)) {
      ShowError(startFailed);
      return;
    }
    AwaitAddr = ReaderAddress;
    AwaitOp = code;
    StartTime = platform::TickCount();
    // Held until EndWait. Timer1Timer lets ticks through while this command is the one that is
    // busy.
    chipWait_ = HoldEditorDeviceCommand(this);
    ShowChipOperationProgress(CurrentProgress());
    Timer1->start(kWaitTickMs);
    // Disables only this window until EndWait enables it again.
    DisableWindowOnly(*this);
    started = true;
  });
  return started;
}

void TPruvodceVytvorenimKartyForm::VytvoritZaznamBtnClick() {
  if (!CteckaPN512Form || !ReadPathPages() || !CheckSelectedHardware(cmConfigurator)) return;
  // The login and the operation's start are one command on the bus.
  const auto command = HoldEditorDeviceCommand(this);
  // A return of 0 means the login was refused or failed, and nothing is sent.
  if (CteckaPN512Form->CardToolsLogin(ReaderAddress, true) == 0) return;
  StartParamBlock();
  const std::int32_t application = AppNumber;
  // The application number goes big-endian into three bytes. Example: 0x123456 gives 0x12, 0x34,
  // 0x56.
  ParamBlock[kParamApplication] = static_cast<std::uint8_t>(application >> 16);
  ParamBlock[kParamApplication + 1] = static_cast<std::uint8_t>(application >> 8);
  ParamBlock[kParamApplication + 2] = static_cast<std::uint8_t>(application);
  // Copies: a repeat sends the same blocks.
  KeyBlock authKey = CardKey;
  KeyBlock appKey = AppKey;
  KeyBlock newKey = NewAppKey;
  // MIFARE sends the new application key as a sector trailer, with no card key type and with the
  // address set to kMifareNameSector.
  if (IsMifare()) {
    MakeSectorTrailer(newKey);
    ParamBlock[kParamCardKeyType] = 0;
    ParamBlock[kParamAddress] = kMifareNameSector;
  }
  // The card key was changed: it authenticates with the new one.
  if (!ui->KlicZmenenLabel->isHidden()) {
    const auto newType = static_cast<std::uint8_t>(ui->AuthenticationKeyNewCB->currentIndex() + 1);
    ParamBlock[kParamCardKeyType] = newType;
    // An AES new key (type 4) authenticates with the AES scheme and any other type with ISO.
    ParamBlock[kParamAuthentication] = newType == kAesKeyType ? kAuthAes : kAuthIso;
    authKey = NewCardKey;
  }
  // Under the basic scheme with DES, the application and new keys are doubled here. authKey is
  // sent as it is.
  if (ParamBlock[kParamAuthentication] == kAuthBasic && ParamBlock[kParamCardKeyType] == kDesKeyType) {
    DoubleDesKey(appKey);
    DoubleDesKey(newKey);
  }
  CardRecordValues values;
  values.fixed = FixedPart;
  values.mask = PermissionMask(ui->MaskaSG);
  values.days = static_cast<std::uint8_t>(DaysMask);
  values.fromHour = static_cast<std::uint8_t>(FromHour);
  values.fromMinute = static_cast<std::uint8_t>(FromMinute);
  values.toHour = static_cast<std::uint8_t>(ToHour);
  values.toMinute = static_cast<std::uint8_t>(ToMinute);
  values.rangeFrom = static_cast<std::uint16_t>(RangeFrom);
  values.rangeTo = static_cast<std::uint16_t>(RangeTo);
  const RecordBlockArray record = PackCardRecord(values);
  HolderName.fill(0);
  const std::string name = ui->JmenoEdit->text().toStdString();
  // Only a prefix of at most HolderName.size() bytes is copied. The fill above leaves the rest of
  // the name zero.
  const std::string_view cut = platform::Utf8Prefix(name, HolderName.size());
  std::copy(cut.begin(), cut.end(), HolderName.begin());
  const std::span<const std::uint8_t> whole(record);
  // SendReaderBlocks uploads these in this order and stops at the first block that fails.
  const CardBlock blocks[] = {
      {kBlockAccessKey, authKey},
      {kBlockParameters, ParamBlock},
      // The record goes in two halves, the second at offset 32.
      {kBlockRecord, whole.first(kRecordHalfBytes), 0},
      {kBlockRecord, whole.subspan(kRecordHalfBytes, kRecordHalfBytes), kRecordHalfBytes},
      {kBlockAppKey, appKey},
      {kBlockNewKey, newKey},
      {kBlockName, HolderName},
  };
  // The result is not needed here: a failed start has already said why, and the window stays
  // enabled.
  RunOperation(blocks, kOpCreateRecord, "Nepotvrzen příkaz pro vytvoření záznamu");
}

void TPruvodceVytvorenimKartyForm::ZmenitKlicKartyBtnClick() {
  if (!CteckaPN512Form || !ReadPathPages() || !CheckSelectedHardware(cmConfigurator)) return;
  // The login and the operation's start are one command on the bus.
  const auto command = HoldEditorDeviceCommand(this);
  if (CteckaPN512Form->CardToolsLogin(ReaderAddress, true) == 0) return;
  StartParamBlock();
  // The new key type is the combo index + 1 and goes into its own parameter byte.
  const int newType = ui->AuthenticationKeyNewCB->currentIndex() + 1;
  ParamBlock[kParamNewKeyType] = static_cast<std::uint8_t>(newType);
  if (IsMifare()) ParamBlock[kParamCardKeyType] = 0;
  KeyBlock cardKey = CardKey;
  KeyBlock newKey = NewCardKey;
  // The current card key is doubled only under the basic scheme with DES. The new key is doubled
  // whenever its type is DES, whatever the scheme.
  if (ParamBlock[kParamAuthentication] == kAuthBasic && ParamBlock[kParamCardKeyType] == kDesKeyType) {
    DoubleDesKey(cardKey);
  }
  if (newType == kDesKeyType) DoubleDesKey(newKey);
  const CardBlock blocks[] = {
      {kBlockAccessKey, cardKey}, {kBlockParameters, ParamBlock}, {kBlockNewKey, newKey}};
  RunOperation(blocks, kOpChangeCardKey, "Nepotvrzen příkaz pro změnu klíče karty");
}

void TPruvodceVytvorenimKartyForm::Timer1Timer() {
  // The window was hidden during an awaited operation. The reader is sent Stop, the wait ends and
  // the progress window is hidden; an idle hidden window only stops its ticks.
  if (!isVisible()) {
    // Closed by the window manager while it waited: the reader stops too.
    if (AwaitOp != 0) {
      RunAsDeviceCommand(this, [this] { SendBusCommand(AwaitAddr, kCmdStopOperation, 0); });
      EndWait();
      CurrentProgress().Hide();
    }
    Timer1->stop();
    return;
  }
  // Its exchange would fall between another command's frames, or between
  // those of the tick whose wait on the bus let it come.
  if (tickRunning_ || (!chipWait_ && DeviceCommandBusy())) return;
  // Marks the tick as running for its whole length, so a nested event loop during its bus waits
  // cannot start another tick.
  const QScopedValueRollback<bool> running(tickRunning_, true);
  // Detection runs only on the type page while nothing is awaited. An awaited operation is polled
  // on any page.
  if (CurrentPage() == kTypCipu && AwaitOp == 0) {
    DetectChipType();
  } else if (AwaitOp != 0) {
    WaitForResult();
  }
}

// Logs in without boxes, asks for the last chip and listens for the answer. An expired key or a
// missing answer is shown, and no type is set.
void TPruvodceVytvorenimKartyForm::DetectChipType() {
  Timer1->setInterval(kDetectionMs);
  if (!ui->NevimTypRB->isChecked() || !CteckaPN512Form) {
    Timer1->stop();
    return;
  }
  // No tick may start while a box of this one is open.
  Timer1->stop();
  std::optional<std::int32_t> type;
  const auto listen = [&] {
    if (!CheckSelectedHardware(cmConfigurator)) return;
    if (CteckaPN512Form->CardToolsLogin(ReaderAddress, false) == 0) return;
    if (!SendBusCommand(ReaderAddress, kCmdLastChip, 0)) return;
    const LastChipAnswer answer =
        ListenForLastChip(ReaderAddress, CteckaPN512Form->Session.LoginSessionKey);
    if (answer.keyExpired) {
      ShowError(kMsgKeyExpired);
    } else if (!answer.chip) {
      ShowError(kMsgNoChipAnswer);
    } else {
      type = answer.chip->type;
    }
  };
  // The wizard stays as it is while it listens: a click in it would start
  // inside the listen, or choose a type that the answer then overrides.
  RunAsDeviceCommand(this, listen, EditorServices::OriginInput::kRefused);
  // A type chosen meanwhile stands.
  if (type && ui->NevimTypRB->isChecked()) {
    // Type 6 checks DESFire and the first list checks MIFARE. The second list unchecks every type,
    // which ends the detection and leaves the choice to the user. An unlisted type keeps
    // NevimTypRB checked, so detection goes on.
    switch (*type) {
      case 1: case 2: case 3: case 4: case 5: case 7: case 8:
        ui->TypMifareRB->setChecked(true);
        break;
      case 6:
        ui->TypDesfireRB->setChecked(true);
        break;
      case 10: case 32: case 33: case 34: case 35: case 64: case 65: case 255:
        // The user chooses: no type is checked.
        ui->NevimTypRB->setAutoExclusive(false);
        ui->NevimTypRB->setChecked(false);
        ui->NevimTypRB->setAutoExclusive(true);
        break;
      default:
        break;
    }
  }
  if (ui->NevimTypRB->isChecked() && isVisible()) Timer1->start(kDetectionMs);
}

void TPruvodceVytvorenimKartyForm::EndWait() {
  // AwaitOp set to 0 marks that nothing is awaited. Releasing chipWait_ last ends the wait's
  // device command.
  AwaitAddr = 0;
  AwaitOp = 0;
  Timer1->stop();
  setEnabled(true);
  chipWait_.reset();
}

void TPruvodceVytvorenimKartyForm::WaitForResult() {
  Timer1->setInterval(kWaitTickMs);
  RunAsDeviceCommand(this, [this] {
    ProgressChannel& progress = CurrentProgress();
    // A hidden progress window means the wait is to be cancelled. Stop is sent; if it fails, the
    // progress window is shown again and the wait goes on.
    if (!progress.Visible()) {
      if (!SendBusCommand(AwaitAddr, kCmdStopOperation, 0)) {
        progress.Show();
        return;
      }
      // AwaitOp is 0 afterwards, so unless a result frame arrives in this tick, the tick ends at
      // the AwaitOp check below.
      EndWait();
      // The Stop came between two ticks, outside any work that would give
      // the screen back to this window.
      if (isVisible()) ActivateWhenOnScreen(this);
    }
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    if (WaitBusReply(kPtDataBlock, AwaitAddr, kListenMs, packet.data())) {
      if (const auto result = ParseOperationResult(packet)) {
        const std::int32_t awaited = AwaitOp;
        // A result for another operation also ends the wait, and the box names that operation's
        // number.
        if (result->operation != awaited) {
          EndWait();
          progress.Hide();
          ShowError(kMsgUnasked + std::to_string(result->operation));
          return;
        }
        EndWait();
        progress.Hide();
        if (result->code != 0) {
          // A nonzero code ends the wait with the card error's text, an abort button and the
          // card-error caption.
          ShowError(CardErrorText(result->code), platform::mbAbort, kCaptionCardError);
        } else if (awaited == kOpCreateRecord) {
          ui->ZaznamVytvorenLabel->show();
          std::int32_t type = 0;
          std::string hwid;
          // Only when PridatDoSeznamuCB is checked and the chip list window reads the card's
          // message is a row added, with the name cut to kListNameBytes bytes.
          if (ui->PridatDoSeznamuCB->isChecked() && SeznamCipuForm &&
              SeznamCipuForm->ReadCardMessage(type, hwid)) {
            const std::string name = ui->JmenoEdit->text().toStdString();
            SeznamCipuForm->AddCardRow(type, hwid, std::string(platform::Utf8Prefix(name, kListNameBytes)));
          }
        } else {
          // Any other awaited operation that succeeds is the card key change.
          ui->KlicZmenenLabel->show();
        }
        return;
      }
    }
    if (AwaitOp == 0) return;
    // When the gauge gives false, the wait ends and the progress window is hidden, with no box.
    if (!AdvanceChipOperationGauge(progress, StartTime)) {
      EndWait();
      progress.Hide();
    }
  });
}
