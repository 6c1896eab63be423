// The quick setting of a whole security regime ("Rychlá konfigurace
// systému"): the editor's own read, write, card and code-table handlers
// driven in order on the selected unit.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string_view>

#include "editing/EditorCommand.h"
#include "data/UnitList.h"
#include "comm/Progress.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/shared/GatelCodeTable.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

namespace {

constexpr char kMsgReallyLocked[] =
    "Opravdu chcete zablokovaný systém?\r\nTento systém bude přístupný jen po přiložení "
    "opravněné karty,\r\na to musíte udělat u tohoto zařízení. Pokud to opravdu nepotřebujete, "
    "nedělejte to.";
constexpr char kMsgNoMasterCard[] =
    "Nemáte definovanou Access nebo Master kartu/iButton.\r\nDále nemůžete pokračovat, protože "
    "si zablokujete systém !!!";

constexpr int kFullAccessItem = 3;        // "Úplný přístup"
constexpr int kAlwaysAuthorizeItem = 0;  // "Vždy nutná autorizace"

// A check box ticked, unticked or left as read.
enum Box : signed char { F = 0, T = 1, Keep = -1 };

// What the regime puts into the announce address.
enum class Announce { Zero, ToPcWhenZero, One };

struct Regime {
  std::string_view text;
  // OznamIDCB, OznamNameCB, CodedCB, AutoOpenCB, EnableAccessCB, SaveIDCB,
  // SaveExtCB, HavarieCB for the first write.
  std::array<Box, 8> boxes;
  Announce announce;
  // Secured regimes go on with a new code table and a second write, the
  // announce address set only then.
  bool secured;
  // The unit answers only to a card presented at it: remote access goes off.
  bool locked;
};

constexpr std::array<Regime, 9> kRegimes{{
    {"Samostatný systém, nezabezpečeno", {F, F, F, T, T, T, T, T}, Announce::Zero, false, false},
    {"Samostatný systém, zabezpečeno", {F, F, F, T, T, F, T, Keep}, Announce::Zero, true, false},
    {"Samostatný systém, nepřístupný", {F, F, F, T, T, F, T, F}, Announce::Zero, true, true},
    {"Samostatný systém, nezabezpečený, oznamující", {T, T, F, T, T, T, T, T},
     Announce::ToPcWhenZero, false, false},
    {"Samostatný systém, zabezpečený, oznamující", {F, F, F, T, T, F, T, F},
     Announce::ToPcWhenZero, true, false},
    {"Závislá jednotka, nezabezpečeno, bez logování", {T, T, F, F, T, F, F, T}, Announce::One,
     false, false},
    {"Závislá jednotka, zabezpečeno, bez logování", {T, T, F, F, T, F, F, F}, Announce::One, true,
     false},
    {"Závislá jednotka, nezabezpečeno, logování", {T, T, F, F, T, T, T, T}, Announce::One, false,
     false},
    {"Závislá jednotka, zabezpečeno, logování", {T, T, F, F, T, F, T, F}, Announce::One, true,
     false},
}};

constexpr std::string_view kAnnounceToPc = "254";

bool AskYesNo(const char* text) {
  return platform::ShowMessage(text, platform::MsgKind::Warning,
                               platform::mbYes | platform::mbNo) == platform::ModalResult::mrYes;
}

void SetAnnounce(QLineEdit* edit, Announce announce) {
  switch (announce) {
    case Announce::Zero:
      edit->setText("0");
      break;
    case Announce::ToPcWhenZero:
      if (edit->text().trimmed() == "0") {
        edit->setText(QString::fromUtf8(kAnnounceToPc.data(), kAnnounceToPc.size()));
      }
      break;
    case Announce::One:
      edit->setText("1");
      break;
  }
}

}  // namespace

void TGatel2015Form::ProvestRClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const std::string shown = ui->RKCB->currentText().toStdString();
  const Regime* regime = nullptr;
  for (const Regime& r : kRegimes) {
    if (r.text == shown) regime = &r;
  }
  if (!regime) return;
  if (regime->locked && !AskYesNo(kMsgReallyLocked)) return;

  // One command from the read to the last write: the progress window stays
  // up between the steps, so a step does not take its absence for Stop.
  const EditorCommand command(*this);
  PrecistButtonClick();
  if (!OperationSucceeded) return;
  const std::array<QCheckBox*, 8> boxes{ui->OznamIDCB,     ui->OznamNameCB, ui->CodedCB,
                                        ui->AutoOpenCB,    ui->EnableAccessCB,
                                        ui->SaveIDCB,      ui->SaveExtCB,   ui->HavarieCB};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (regime->boxes[i] != Keep) boxes[i]->setChecked(regime->boxes[i] == T);
  }
  ui->AccessSelect->setCurrentIndex(kFullAccessItem);
  if (!regime->secured) SetAnnounce(ui->OznamEdit, regime->announce);
  // A regime goes no further than its last good write.
  OperationSucceeded = false;
  ZapsatButtonClick();
  if (!OperationSucceeded || !regime->secured) return;

  if (regime->locked) {
    if (!HasMasterOrAccessCard(index)) {
      platform::ShowMessage(kMsgNoMasterCard, platform::MsgKind::Error, platform::mbAbort);
      return;
    }
    // As the write run calls it: with the progress window up.
    CurrentProgress().Show();
    WriteCards(index);
    if (!OperationSucceeded) return;
  }

  SecuredRegimeSteps steps;
  steps.createTable = [this] { VytvoritKClick(); };
  steps.saveTable = [this] {
    UlozitKClick();
    return OperationSucceeded;
  };
  // A refused login leaves OperationSucceeded alone: it must not pass for
  // the save's success.
  steps.writeTable = [this] {
    OperationSucceeded = false;
    ZapsatKClick();
    return OperationSucceeded;
  };
  steps.encipher = [this, regime] {
    ui->AccessSelect->setCurrentIndex(kAlwaysAuthorizeItem);
    ui->CodedCB->setChecked(true);
    if (regime->locked) ui->EnableAccessCB->setChecked(false);
    SetAnnounce(ui->OznamEdit, regime->announce);
    ZapsatButtonClick();
  };
  RunSecuredRegime(index, steps);
}
