/*
 * Holds the units' built-in sounds as one packed byte table, and the dialog that picks a sound by
 * list item or by typed number. FindBuiltInSound walks the table record by record and turns the
 * matching one into a melody for the player. The Play button previews that melody, and done stops
 * a preview before the dialog closes. ChooseSound places the dialog next to an editor's field,
 * presets it, runs it and reads the chosen number back.
 */
#include "VyberZvukuUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "editing/WindowPlacement.h"
#include "platform/PascalConv.h"
#include "ui_VyberZvukuUnit.h"

// clang-format off
const std::array<std::uint8_t, 378> kBuiltInSounds = {
    // 1 "Obsazeno"
    1, 1, 2, 40, 20, 0, 20,
    // 2 "Oznamovací tón"
    2, 1, 2, 131, 100, 0, 200,
    // 3 "Selhalo"
    3, 0, 4, 144, 10, 176, 10, 208, 10, 240, 10,
    // 4 "OK"
    4, 0, 4, 80, 10, 64, 10, 48, 10, 32, 10,
    // 5 "Pípnutí"
    5, 0, 1, 16, 10,
    // 6 "Konec hovoru"
    6, 1, 2, 240, 5, 224, 5,
    // 7 "Zámek"
    7, 1, 1, 255, 200,
    // 8 "Informace o vstupu"
    8, 0, 6, 16, 10, 0, 10, 16, 10, 0, 10, 16, 10, 0, 10,
    // 9 "Konfigurace"
    9, 0, 9, 64, 25, 0, 25, 64, 25, 0, 25, 64, 25, 0, 25, 64, 25, 0, 25, 48, 50,
    // 10 "Ano"
    10, 0, 3, 104, 10, 80, 10, 56, 10,
    // 11 "Ne"
    11, 0, 3, 56, 10, 80, 10, 104, 10,
    // 12 "Alarm"
    12, 0, 40, 88, 2, 86, 2, 84, 2, 82, 2, 80, 2, 78, 2, 76, 2, 74, 2, 72, 2, 70, 2, 68, 2, 66, 2,
    64, 2, 62, 2, 60, 2, 58, 2, 56, 2, 54, 2, 52, 2, 50, 2, 48, 2, 46, 2, 44, 2, 42, 2, 40, 2, 38,
    2, 36, 2, 34, 2, 32, 2, 30, 2, 28, 2, 26, 2, 24, 2, 22, 2, 20, 2, 18, 2, 16, 2, 14, 2, 12, 2,
    10, 2,
    // 13 "Alarm deaktivován"
    13, 0, 40, 12, 2, 14, 2, 16, 2, 18, 2, 20, 2, 22, 2, 24, 2, 26, 2, 28, 2, 30, 2, 32, 2, 34, 2,
    36, 2, 38, 2, 40, 2, 42, 2, 44, 2, 46, 2, 48, 2, 50, 2, 52, 2, 54, 2, 56, 2, 58, 2, 60, 2, 62,
    2, 64, 2, 66, 2, 68, 2, 70, 2, 72, 2, 74, 2, 76, 2, 78, 2, 80, 2, 82, 2, 84, 2, 86, 2, 88, 2,
    90, 2,
    // 14 "Siréna"
    14, 1, 2, 50, 20, 20, 20,
    // 15 "Není oprávnění"
    15, 0, 4, 144, 10, 176, 10, 208, 10, 240, 10,
    // 16 "Master mód"
    16, 0, 8, 144, 7, 128, 7, 112, 7, 96, 7, 80, 7, 64, 7, 48, 7, 32, 7,
    // 17 "Chyba"
    17, 0, 7, 160, 20, 0, 20, 160, 20, 0, 20, 160, 20, 0, 20, 240, 40,
    // 18 "Potvrzení"
    18, 0, 2, 48, 10, 32, 10,
    // 19 "Smazání/Odstranění"
    19, 0, 5, 160, 10, 0, 10, 160, 10, 0, 10, 240, 30,
    // 20 "Test"
    20, 0, 3, 23, 8, 22, 8, 23, 8,
    // 21 "Oprávněný přístup"
    21, 0, 1, 15, 30,
    // 22 "Neoprávněný přístup"
    22, 0, 1, 250, 30,
    // 23 "Alarm aktivován"
    23, 0, 1, 14, 100,
    // 24 "Havárie"
    24, 1, 2, 30, 50, 50, 50,
};
// clang-format on

std::optional<BuiltInSound> FindBuiltInSound(int number) {
  std::size_t at = 0;
  // Each record is 3 header bytes plus 2 per tone, so a record with a count of 2 is 7 bytes long.
  // A record whose tones would run past the table's end stops the search, so it is never read.
  while (at + 3 <= kBuiltInSounds.size()) {
    const std::size_t count = kBuiltInSounds[at + 2];
    const std::size_t next = at + 3 + 2 * count;
    if (next > kBuiltInSounds.size()) break;
    // The first record with the number wins. A negative number or one above 255 never matches a
    // byte.
    if (kBuiltInSounds[at] == number) {
      BuiltInSound sound{kBuiltInSounds[at + 1] != 0, {}};
      for (std::size_t i = at + 3; i < next; i += 2) {
        sound.melody.push_back({kBuiltInSounds[i], kBuiltInSounds[i + 1]});
      }
      return sound;
    }
    at = next;
  }
  return std::nullopt;
}

TVyberZvukuForm* VyberZvukuForm = nullptr;

namespace {
constexpr QPoint kDesignPosition{560, 300};
}  // namespace

TVyberZvukuForm::TVyberZvukuForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVyberZvukuForm>()) {
  ui->setupUi(this);
  ui->PlayBtn->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  connect(ui->PlayBtn, &QToolButton::clicked, this, &TVyberZvukuForm::PlayBtnClick);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->VyberZvukuCB->lineEdit(), &QLineEdit::textEdited, this,
          &TVyberZvukuForm::VyberZvukuCBTextEdited);
  designPosition_ = kDesignPosition;
}

void TVyberZvukuForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The field position serves one showing and is then cleared. A later showing without PlaceNextTo
  // goes to the design place.
  if (fieldPosition_) {
    MoveFrameTo(this, *fieldPosition_);
    fieldPosition_.reset();
  } else {
    PlaceFormOnMainFormMonitor(this, designPosition_);
  }
}

TVyberZvukuForm::~TVyberZvukuForm() = default;

void TVyberZvukuForm::SetSound(const QString& text) {
  QComboBox* combo = ui->VyberZvukuCB;
  const auto number = platform::TryStrToInt(text.toStdString());
  // "3" selects item 3 when the list has at least 4 items. "-1", a number past the list, or "abc"
  // go into the edit field as typed.
  if (number && *number >= 0 && *number < combo->count()) {
    combo->setCurrentIndex(*number);
  } else {
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
  }
}

int TVyberZvukuForm::GetSound() const {
  const QComboBox* combo = ui->VyberZvukuCB;
  if (combo->currentIndex() >= 0) return combo->currentIndex();
  return platform::StrToIntDef(combo->currentText().toStdString(), 0);
}

void TVyberZvukuForm::done(int result) {
  if (!IsMelodyStopped()) StopMelody();
  QDialog::done(result);
}

// Typing leaves the list's selection behind unless the text is an item's name,
// so that GetSound and the preview go by what the user typed.
void TVyberZvukuForm::VyberZvukuCBTextEdited(const QString& text) {
  QComboBox* combo = ui->VyberZvukuCB;
  const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Nothing to do when the selection already matches. This includes typed text that matches no
  // item while no item is selected.
  if (index == combo->currentIndex()) return;
  QLineEdit* edit = combo->lineEdit();
  // Changing the selection can rewrite the edit text, so the typed text and its cursor position
  // are put back afterwards.
  const int cursor = edit->cursorPosition();
  combo->setCurrentIndex(index);
  if (index < 0) {
    combo->setEditText(text);
    edit->setCursorPosition(cursor);
  }
}

void TVyberZvukuForm::PlayBtnClick() {
  // Without initialised PortAudio (AudioState 2) the button does nothing.
  if (AudioState != 2) return;
  if (!IsMelodyStopped()) {
    StopMelody();
    return;
  }
  const QComboBox* combo = ui->VyberZvukuCB;
  int number = combo->currentIndex();
  // With no item selected the typed number is previewed. Text that is no number plays nothing,
  // whereas GetSound takes it as 0.
  if (number < 0) {
    const auto typed = platform::TryStrToInt(combo->currentText().toStdString());
    if (!typed) return;
    number = *typed;
  }
  // A number the table lacks plays nothing. The player is stopped here, so PlayMelody starts the
  // melody.
  if (const auto sound = FindBuiltInSound(number)) PlayMelody(sound->melody, sound->repeat);
}

std::optional<int> ChooseSound(QWidget* field, const QString& text) {
  if (!VyberZvukuForm) return std::nullopt;
  // Set before the dialog is run, so that its next showEvent finds the field position.
  VyberZvukuForm->PlaceNextTo(PlaceNextToField(field));
  VyberZvukuForm->SetSound(text);
  if (ExecFor(*VyberZvukuForm, field) != QDialog::Accepted) return std::nullopt;
  return VyberZvukuForm->GetSound();
}
