/*
 * Binds the key-field rules of data/KeyFields to their controls: a plain-text memo paired with a
 * group box of radio buttons, where the first button is Text and the second is Hex. Bytes are
 * shown in the form that ShowKeyForm picks, each change of choice converts the memo's text, and
 * CheckKeyField marks a bad content by painting the memo light red. That colour is the only error
 * state kept, and KeyFieldShowsError reads it back. The readers convert field text through the
 * shared parsers. On a bad value they show one error box and focus the field, leaving the output
 * as it was.
 */
#include "editing/KeyFieldForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "editing/FormValues.h"
#include "data/KeyFields.h"
#include "platform/Dialogs.h"

namespace {

// This exact colour is both the mark the user sees and the state that KeyFieldShowsError compares
// against, so CheckKeyField must set this value and no other.
const QColor kErrorColour(255, 170, 170);

// Only direct children count, in child order, so index 0 is the first button and index 1 the
// second.
QList<QRadioButton*> Items(const QGroupBox* choice) {
  return choice->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

bool IsHex(const QGroupBox* choice) {
  return KeyChoiceIndex(choice) == 1;
}

std::string Text(const QPlainTextEdit* memo) {
  return memo->toPlainText().toStdString();
}

// Signals are blocked so that text set from code does not run the memo's handlers; ToggleKeyField
// emits textChanged itself once the conversion is settled.
void SetText(QPlainTextEdit* memo, const std::string& text) {
  const QSignalBlocker block(memo);
  memo->setPlainText(QString::fromStdString(text));
}

// With WithPage the focus goes through FocusInvalidControl, which does nothing for a field inside
// a group box or panel; FieldOnly always focuses the field.
void Fail(QWidget* field, const std::string& message, FieldFocus focus) {
  platform::ShowMessage(message, platform::MsgKind::Error, platform::mbOK);
  if (focus == FieldFocus::WithPage) {
    FocusInvalidControl(field);
  } else {
    field->setFocus();
  }
}

std::string RangeOf(const std::string& caption, std::int32_t min, std::int32_t max) {
  return RangeMessage(caption, std::to_string(min), std::to_string(max));
}

}  // namespace

int KeyChoiceIndex(const QGroupBox* choice) {
  const auto items = Items(choice);
  for (int i = 0; i < items.size(); ++i) {
    if (items[i]->isChecked()) return i;
  }
  return -1;
}

// Each button's signals are blocked, so the toggled handlers from ConnectKeyFieldToggles convert
// nothing; an index with no button, such as -1, clears every button.
void SetKeyChoiceIndex(QGroupBox* choice, int index) {
  const auto items = Items(choice);
  for (int i = 0; i < items.size(); ++i) {
    const QSignalBlocker block(items[i]);
    // Radio buttons in a group cannot all be cleared by unchecking one.
    items[i]->setAutoExclusive(false);
    items[i]->setChecked(i == index);
    items[i]->setAutoExclusive(true);
  }
}

// The check uses kKeyFieldBytes as its limit, not a limit chosen by the caller.
void ShowKeyBytes(QPlainTextEdit* memo, QGroupBox* choice, std::span<const std::uint8_t> bytes) {
  const KeyShown shown = ShowKeyForm(bytes);
  SetKeyChoiceIndex(choice, shown.hex ? 1 : 0);
  SetText(memo, shown.text);
  CheckKeyField(memo, choice, kKeyFieldBytes);
}

// When this runs, the choice already holds the newly picked item. If Hex is now chosen, the text
// is turned into hex. Otherwise the hex is turned into text, and when KeyHexToText gives no text,
// the choice goes back to Hex.
void ToggleKeyField(QPlainTextEdit* memo, QGroupBox* choice) {
  const std::string text = Text(memo);
  if (IsHex(choice)) {
    SetText(memo, KeyTextToHex(text));
  } else if (const auto asText = KeyHexToText(text); !asText) {
    SetKeyChoiceIndex(choice, 1);
  } else {
    SetText(memo, *asText);
    // The text is read back from the memo; if it is not exactly the converted text, the old hex
    // text and the Hex choice are put back.
    if (Text(memo) != *asText) {
      SetText(memo, text);
      SetKeyChoiceIndex(choice, 1);
    }
  }
  // The field's own check (colour, and what follows its text) sees the
  // converted content as it would see typed content.
  emit memo->textChanged();
}

// The normal colour comes from the application palette, so a red set by an earlier check is
// cleared.
void CheckKeyField(QPlainTextEdit* memo, QGroupBox* choice, std::size_t limit) {
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, KeyFieldInError(Text(memo), IsHex(choice), limit)
                                       ? kErrorColour
                                       : QApplication::palette(memo).color(QPalette::Base));
  memo->setPalette(palette);
}

bool KeyFieldShowsError(const QPlainTextEdit* memo) {
  return memo->palette().color(QPalette::Base) == kErrorColour;
}

bool ReadKeyField(QPlainTextEdit* memo, QGroupBox* choice, const std::string& caption,
                  std::span<std::uint8_t> buffer, bool lengthByte, FieldFocus focus) {
  switch (ReadKeyBytes(Text(memo), IsHex(choice), lengthByte, buffer)) {
    case KeyReadError::None:
      return true;
    case KeyReadError::Hex:
      Fail(memo, "Chyba - " + caption + " (hex)", focus);
      return false;
    case KeyReadError::Length:
      Fail(memo, "Chyba - " + caption + " (délka)", focus);
      return false;
  }
  // Reached only for a value outside the named KeyReadError cases.
  return false;
}

bool ReadIntField(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value, FieldFocus focus) {
  // An unreadable text fails the same way as an out-of-range one. With min 1 and max 10, "12"
  // shows the range 1-10 and leaves value unchanged.
  const auto number = ReadPascalInt(edit->text().toStdString());
  if (number && *number >= min && *number <= max) {
    value = *number;
    return true;
  }
  Fail(edit, RangeOf(caption, min, max), focus);
  return false;
}

bool ReadDecimalField(QLineEdit* edit, std::int32_t min, std::int32_t max, int decimals,
                      const std::string& caption, std::int32_t& value, FieldFocus focus) {
  // With decimals 1, "3.5" reads as 35, which is compared with min and max in that same scaled
  // form.
  const auto number = ReadScaledDecimal(edit->text().toStdString(), decimals);
  if (number && *number >= min && *number <= max) {
    value = *number;
    return true;
  }
  Fail(edit,
       RangeMessage(caption, ScaledDecimalText(min, decimals), ScaledDecimalText(max, decimals)),
       focus);
  return false;
}

bool ReadHexField(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value, FieldFocus focus) {
  // The message gives min and max in decimal through RangeOf, not in hex.
  const auto number = ReadPlainHex(edit->text().toStdString());
  if (number && *number >= min && *number <= max) {
    value = *number;
    return true;
  }
  Fail(edit, RangeOf(caption, min, max), focus);
  return false;
}

// Any number outside 0..count-1, negatives included, clears the selection and shows the number as
// the edit text; a combo that is not editable shows no text.
void ShowComboValue(QComboBox* combo, std::int32_t number) {
  if (number >= 0 && number < combo->count()) {
    combo->setCurrentIndex(number);
  } else {
    combo->setCurrentIndex(-1);
    combo->setEditText(QString::number(number));
  }
}

void ShowDecimal(QLineEdit* edit, int decimals, std::int64_t scaled) {
  edit->setText(QString::fromStdString(ScaledDecimalText(scaled, decimals)));
}

void ConnectKeyFieldToggles(QObject* context, std::span<const KeyFieldPair> fields) {
  for (const auto& [memo, choice] : fields) {
    // A click on the item already chosen changes nothing and converts nothing.
    for (QRadioButton* item : choice->findChildren<QRadioButton*>()) {
      QObject::connect(item, &QRadioButton::toggled, context,
                       [memo = memo, choice = choice](bool chosen) {
                         // Only the button becoming checked converts. The button losing its check
                         // sends false and is ignored, so each change of choice converts once.
                         if (chosen) ToggleKeyField(memo, choice);
                       });
    }
  }
}
