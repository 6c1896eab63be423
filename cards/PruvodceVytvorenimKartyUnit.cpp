#include "cards/PruvodceVytvorenimKartyUnit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "app/WindowPlacement.h"
#include "cards/ChipFields.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/KeyFieldForm.h"
#include "cards/KeyFields.h"
#include "cards/PN512Image.h"
#include "readers/ReaderKit.h"
#include "ui_PruvodceVytvorenimKartyUnit.h"

TPruvodceVytvorenimKartyForm* PruvodceVytvorenimKartyForm = nullptr;

namespace {

using Form = TPruvodceVytvorenimKartyForm;

constexpr int kDetectionMs = 1000;
constexpr std::size_t kMifareKeyBytes = 6;
constexpr std::uint8_t kTransportKeyByte = 0xFF;
constexpr std::int32_t kMaxAppNumber = 16777215;
constexpr char kHelpFolder[] = "/Pruvodce";

// The forward and back paths: where a page leads for each chip type.
struct PagePath {
  int page;
  int nextMifare;
  int nextDesfire;
  int backMifare;
  int backDesfire;
};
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
  return KeyChoiceIndex(choice) == 0 && memo->toPlainText().isEmpty();
}

}  // namespace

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
  };
  for (const auto& [button, handler] : buttons) connect(button, &QPushButton::clicked, this, handler);
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (!pageByCode_) PageControl1Change();
  });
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
  for (const auto& [memo, choice] : keyFields) {
    for (QRadioButton* item : choice->findChildren<QRadioButton*>()) {
      connect(item, &QRadioButton::clicked, this, [memo, choice] { ToggleKeyField(memo, choice); });
    }
  }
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
  return ui->TypMifareRB->isChecked();
}

bool TPruvodceVytvorenimKartyForm::IsDesfire() const {
  return ui->TypDesfireRB->isChecked();
}

int TPruvodceVytvorenimKartyForm::CurrentPage() const {
  return ui->PageControl1->currentIndex() + 1;
}

void TPruvodceVytvorenimKartyForm::ShowPage(int page) {
  pageByCode_ = true;
  ui->PageControl1->setCurrentIndex(page - 1);
  pageByCode_ = false;
}

int TPruvodceVytvorenimKartyForm::NextPage(int page) const {
  const PagePath& path = PathOf(page);
  if (path.nextMifare == path.nextDesfire) return path.nextMifare;
  return IsMifare() ? path.nextMifare : IsDesfire() ? path.nextDesfire : 0;
}

int TPruvodceVytvorenimKartyForm::PreviousPage(int page) const {
  const PagePath& path = PathOf(page);
  if (path.backMifare == path.backDesfire) return path.backMifare;
  return IsMifare() ? path.backMifare : IsDesfire() ? path.backDesfire : 0;
}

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
      Completed = true;
      return true;
    default:
      return true;
  }
}

void TPruvodceVytvorenimKartyForm::DalsiBtnClick() {
  const int page = CurrentPage();
  const int next = NextPage(page);
  if (next == 0 || !ReadPage(page)) return;
  ShowPage(next);
}

void TPruvodceVytvorenimKartyForm::ZpetBtnClick() {
  const int back = PreviousPage(CurrentPage());
  if (back != 0) ShowPage(back);
}

void TPruvodceVytvorenimKartyForm::PageControl1Change() {
  ui->ZaznamVytvorenLabel->hide();
  ui->KlicZmenenLabel->hide();
  if (CurrentPage() == kVytvoreni) Completed = true;
}

void TPruvodceVytvorenimKartyForm::ZrustiBtnClick() {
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
  if (ui->NevimTypRB->isChecked()) {
    Timer1->start(kDetectionMs);
  } else {
    Timer1->stop();
  }
}

void TPruvodceVytvorenimKartyForm::CheckTypedKeyFields() {
  auto* memo = qobject_cast<QPlainTextEdit*>(sender());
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
