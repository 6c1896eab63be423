// The PN512 editor's buttons of the card tools: the chip list and the card
// wizard, which takes the chip tab's values and gives them back.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "cards/ChipFields.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "comm/Link.h"
#include "editing/WindowPlacement.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaPN512Unit.h"

namespace {

// The chip tab and the wizard name the controls they share alike.
struct KeyFieldNames {
  const char* memo;
  const char* choice;
};
// Each pair goes through CopyKeyField, which sets the target's Text/Hex choice before the text, so
// a hex key lands in a hex field without conversion.
constexpr KeyFieldNames kSharedKeyFields[] = {
    {"CipKlicMemo", "CipKlicGroup"},
    {"AppKlicMemo", "AppKlicGroup"},
    {"NovyKlicMemo", "NovyKlicGroup"},
    {"PevnaCipMemo", "PevnaCipGroup"},
};
// Copied both ways.
constexpr const char* kSharedEdits[] = {"OdHodEdit",    "OdMinEdit",    "DoHodEdit",      "DoMinEdit",
                                        "RozsahOdEdit", "RozsahDoEdit", "PovoleneDnyEdit"};
// Copied into the wizard only.
constexpr const char* kWizardOnlyEdits[] = {"CisloAplikaceEdit"};
// These are the chip tab's three authentication lists. Only the selected index goes into the
// wizard, and nothing comes back from it.
constexpr const char* kWizardOnlyLists[] = {"AuthenticationKeyCipCB", "AuthenticationSchemeCipCB",
                                            "AuthenticationKeyNewCB"};
constexpr char kSharedGrid[] = "MaskaSG";

constexpr char kMsgMasksDiffer[] = "neshodné masky";
constexpr char kCaptionProgrammer[] = "Chyba programátora";

// findChild gives null for a missing name, and the callers use the result at once, so every listed
// name must exist in both windows.
template <typename T>
T* Named(QWidget* window, const char* name) {
  return window->findChild<T*>(name);
}

void CopyKeyFields(QWidget* from, QWidget* to) {
  for (const KeyFieldNames& field : kSharedKeyFields) {
    CopyKeyField(Named<QPlainTextEdit>(from, field.memo), Named<QGroupBox>(from, field.choice),
                 Named<QPlainTextEdit>(to, field.memo), Named<QGroupBox>(to, field.choice));
  }
}

template <std::size_t N>
void CopyEdits(QWidget* from, QWidget* to, const char* const (&names)[N]) {
  for (const char* name : names) Named<QLineEdit>(to, name)->setText(Named<QLineEdit>(from, name)->text());
}

}  // namespace

// Each pair of buttons shares one handler. The simple-chip result handler is installed here, and
// Timer2's poll calls it.
void TCteckaPN512Form::ConnectCardTools() {
  for (QPushButton* button : {ui->SeznamCipuBtn, ui->SeznamCipuBtn1}) {
    connect(button, &QPushButton::clicked, this, &TCteckaPN512Form::SeznamCipuBtnClick);
  }
  for (QPushButton* button : {ui->Pruvodce2Btn, ui->PruvodceBtn}) {
    connect(button, &QPushButton::clicked, this, &TCteckaPN512Form::Pruvodce2BtnClick);
  }
  connect(ui->JednoduchyBtn, &QPushButton::clicked, this, &TCteckaPN512Form::JednoduchyBtnClick);
  connect(ui->OveritCipBtn, &QPushButton::clicked, this, &TCteckaPN512Form::OveritCipBtnClick);
  ui->ZaznamVytvorenLabel->hide();
  SimpleChipResult = [this](const OperationResult& result) { return SimpleChipStep(result); };
}

int TCteckaPN512Form::CardToolsLogin(std::int32_t address, bool showErrors) {
  return RequestAccess(address, ui->HesloEdit->text().toStdString(), showErrors);
}

void TCteckaPN512Form::SeznamCipuBtnClick() {
  Timer2->stop();
  ui->ZaznamVytvorenLabel->hide();
  // BuildCardRecord(cpRead) fills ParamBlock first. Without the chip list window, or when a field
  // fails its check, the list does not open.
  if (!SeznamCipuForm || !BuildCardRecord(cpRead)) return;
  // The chip list uploads this block itself and reads the names with it.
  ApplyNameLocation();
  ExecFor(*SeznamCipuForm, this);
}

void TCteckaPN512Form::Pruvodce2BtnClick() {
  TPruvodceVytvorenimKartyForm* wizard = PruvodceVytvorenimKartyForm;
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!wizard || !CheckSelectedHardware(cmConfigurator) || !entry) return;
  auto* wizardGrid = Named<QTableWidget>(wizard, kSharedGrid);
  // The grids are copied row by row in both directions, so a different row count is reported as a
  // programmer's error and the wizard does not open.
  if (wizardGrid->rowCount() != ui->MaskaSG->rowCount()) {
    platform::ShowMessage(kMsgMasksDiffer, platform::MsgKind::Warning, platform::mbOK,
                          kCaptionProgrammer);
    return;
  }
  Named<QLabel>(wizard, "KlicZmenenLabel")->hide();
  Named<QLabel>(wizard, "ZaznamVytvorenLabel")->hide();
  // The wizard works with the unit selected in this editor, addressed by its bus ID.
  wizard->ReaderAddress = entry->ID;
  wizard->ShowPage(TPruvodceVytvorenimKartyForm::kTypCipu);

  CopyKeyFields(this, wizard);
  for (const char* name : kWizardOnlyLists) {
    Named<QComboBox>(wizard, name)->setCurrentIndex(Named<QComboBox>(this, name)->currentIndex());
  }
  // CisloAplikaceEdit only goes into the wizard. The way back leaves the chip tab's application
  // number as it was.
  CopyEdits(this, wizard, kWizardOnlyEdits);
  CopyEdits(this, wizard, kSharedEdits);
  CopyPermissionGrid(ui->MaskaSG, wizardGrid);
  Named<QLineEdit>(wizard, "JmenoEdit")->setText(ui->JmenoUzivateleEdit->text());

  // Completed is cleared before the modal run. Only a wizard that sets it to true has its values
  // copied back, so cancelling leaves the chip tab untouched.
  wizard->Completed = false;
  ExecFor(*wizard, this);
  if (!wizard->Completed) return;

  CopyKeyFields(wizard, this);
  CopyEdits(wizard, this, kSharedEdits);
  CopyPermissionGrid(wizardGrid, ui->MaskaSG);
  ui->JmenoUzivateleEdit->setText(Named<QLineEdit>(wizard, "JmenoEdit")->text());
  // The wizard's DESFire/MIFARE choice selects the chip type by its text in the list. It also sets
  // the address, file, key number, key count and changed key number that go with it: the address
  // is 0 for DESFire and 4 for MIFARE.
  const bool desfire = Named<QRadioButton>(wizard, "TypDesfireRB")->isChecked();
  ui->TypCipuCB->setCurrentIndex(ui->TypCipuCB->findText(desfire ? "Desfire" : "Mifare"));
  ui->CipAddressEdit->setText(desfire ? "0" : "4");
  ui->FileCipEdit->setText("1");
  ui->KeyCipEdit->setText("0");
  ui->PocetKlicuCipEdit->setText("1");
  ui->MeneneCisloKliceEdit->setText("0");
}
