/*
 * Moves the integer fields of a TKonfigurace between a form's controls and the record, for either
 * Gatel generation. Each field in kKonfiguraceIntFields names its control by objectName. The
 * widget's class decides how a value is shown and read, and for plain line edits the field's
 * notation (decimal, hex or tenths) decides the parsing. Storing reads the named fields in turn
 * and stops at the first bad value after its message box; fields set before that point stay set in
 * the record.
 */
#include "gatel/shared/KonfiguraceForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "controls/RangeEdits.h"
#include "data/Gatel2015Block.h"
#include "editing/FormValues.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "editing/FieldForm.h"

namespace {

// The reader kit's control kind for what the widget is.
FieldControl KitControl(const QWidget* widget, const KonfiguraceIntField& field) {
  // The widget's class is checked before the notation, so a spin box, range edit or combo uses its
  // own kind whatever the field's notation is.
  if (qobject_cast<const QSpinBox*>(widget)) return SpinEdit(nullptr);
  if (qobject_cast<const TRangeEdit*>(widget)) return HexRangeEdit(nullptr);
  if (qobject_cast<const QComboBox*>(widget)) return IndexList(nullptr);
  switch (field.check.notation) {
    case KonfiguraceNotation::Tenths:
      return TenthsEdit(nullptr);
    case KonfiguraceNotation::Hex:
      return PlainHexEdit(nullptr);
    case KonfiguraceNotation::Decimal:
      break;
  }
  return NumberEdit(nullptr);
}

std::optional<std::int64_t> Digits(const std::string& text) {
  // One to nine digits only, with no sign or spaces, so stoll cannot overflow; "042" gives 42,
  // while "-1" and "" give nothing.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoll(text);
}

// Seconds with a decimal point, in tenths; an exact half to the even neighbour.
std::optional<std::int64_t> FloatTenths(const std::string& text) {
  const auto value = platform::TryStrToFloat(text, '.');
  // Negatives and values above 1e6 seconds are refused; "2.5" gives 25.
  if (!value || *value < 0 || *value > 1e6) return std::nullopt;
  return platform::Round(*value * 10);
}

}  // namespace

std::optional<std::int64_t> KonfiguraceNumber(const std::string& text, GatelGeneration generation,
                                              KonfiguraceNotation notation) {
  switch (notation) {
    case KonfiguraceNotation::Tenths:
      // Generation 1 takes seconds with a decimal point; later generations use ParseTenths.
      if (generation == kGen1) return FloatTenths(text);
      return ParseTenths(text);
    case KonfiguraceNotation::Hex:
      // Two hex digits without a prefix of their own.
      if (text.empty() || text[0] == '$') return std::nullopt;
      // The "$" prefix has TryStrToInt read the text as hex, so "1F" is read as "$1F". Text that
      // already starts with "$" is refused so that a typed prefix is not accepted.
      return platform::TryStrToInt("$" + text);
    case KonfiguraceNotation::Decimal:
      break;
  }
  if (generation == kGen1) return Digits(text);
  return platform::TryStrToInt(text);
}

QWidget* KonfiguraceControl(QWidget* form, const KonfiguraceIntField& field) {
  // A null result tells callers there is no control to show or read.
  if (!form || field.control.empty()) return nullptr;
  return form->findChild<QWidget*>(
      QString::fromUtf8(field.control.data(), static_cast<int>(field.control.size())));
}

void ShowKonfiguraceFields(QWidget* form, GatelGeneration generation, const TKonfigurace& k) {
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    // A field with zero width in this generation's layout is skipped, and its control is left as
    // it is.
    if (field.Place(generation).width == 0) continue;
    if (QWidget* widget = KonfiguraceControl(form, field)) {
      ShowFieldNumber(widget, KitControl(widget, field), field.Get(k));
    }
  }
}

bool ReadKonfiguraceField(QWidget* form, GatelGeneration generation,
                          const KonfiguraceIntField& field, std::int32_t& value) {
  QWidget* widget = KonfiguraceControl(form, field);
  // With no control, the value passed in is kept, so storing writes the record's own value back.
  if (!widget) return true;
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    value = spin->value();
    return true;
  }
  if (auto* range = qobject_cast<TRangeEdit*>(widget)) {
    // A range edit checks its own value and uses the field's message.
    return GetRangeEditValue(range, std::string(field.check.message), value);
  }
  std::optional<std::int64_t> number;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // The index of a selected item is the value; with no item selected, the combo's typed text is
    // parsed as a number instead.
    const int item = ComboItemIndex(combo);
    if (item >= 0) {
      number = item;
    } else {
      number = platform::TryStrToInt(combo->currentText().toStdString());
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    number = KonfiguraceNumber(edit->text().toStdString(), generation, field.check.notation);
  }
  // Line edits and combos are checked against the field's minimum and its generation's maximum,
  // and a failed parse gets the same message. Spin boxes and range edits skip this check.
  if (!number || *number < field.check.min || *number > field.Max(generation)) {
    platform::ShowMessage(field.BadValueMessage(generation), platform::MsgKind::Error,
                          platform::mbOK);
    return false;
  }
  value = static_cast<std::int32_t>(*number);
  return true;
}

bool StoreKonfiguraceFields(QWidget* form, GatelGeneration generation,
                            std::span<const std::string_view> fields, TKonfigurace& k) {
  for (const std::string_view name : fields) {
    const KonfiguraceIntField& field = KonfiguraceIntFieldNamed(name);
    // Starting from the record's value leaves the field unchanged when it has no control.
    std::int32_t value = field.Get(k);
    if (!ReadKonfiguraceField(form, generation, field, value)) return false;
    field.Set(k, value);
  }
  return true;
}
