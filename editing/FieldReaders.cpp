/*
 * Reads numbers from line edits and combo boxes and shows them back. Each Get reader parses the
 * control's text and checks it against min..max. On failure it shows a range message built by
 * RangeText and focuses the control through FocusInvalidControl, and value is left as it was. The
 * combo readers first ask ComboItemIndex whether an item is really selected, and parse typed text
 * only when none is. ReadCodedValue and ShowCodedValue work as a pair over one CodedList, and
 * BusMessageText turns a stored bus message into hex text.
 */
#include "editing/FieldReaders.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <optional>

#include "editing/FormValues.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

namespace {

// A bus message has its length in byte 3 and at least this many bytes.
constexpr std::size_t kShortestBusMessage = 6;

void ShowFieldError(const std::string& text, QWidget* control) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
  FocusInvalidControl(control);
}

std::string RangeText(const std::string& caption, const std::string& min, const std::string& max) {
  return "Chyba - " + caption + " (" + min + "-" + max + ")";
}

}  // namespace

void ShowCodedValue(QComboBox* combo, const CodedList& list, std::int32_t value) {
  if (const auto item = list.ItemOf(value)) {
    combo->setCurrentIndex(static_cast<int>(*item));
    return;
  }
  // Clearing the index first makes ComboItemIndex report no item, so a later ReadCodedValue parses
  // the shown number instead of taking a list code.
  combo->setCurrentIndex(-1);
  combo->setEditText(QString::fromStdString(list.NumberText(value)));
}

bool ReadCodedValue(const QComboBox* combo, const CodedList& list, std::int32_t min,
                    std::int32_t max, std::int32_t& value) {
  const int item = ComboItemIndex(combo);
  if (item >= 0) {
    if (const auto code = list.ValueOf(static_cast<std::size_t>(item))) value = *code;
    return true;
  }
  const auto number = list.ReadTyped(combo->currentText().toStdString());
  if (!number || *number < min || *number > max) return false;
  value = *number;
  return true;
}

std::string BusMessageText(std::span<const std::uint8_t> message) {
  // For example, eight bytes with byte 3 equal to 6 give twelve hex digits, two for each of the
  // first six bytes. A length byte larger than the span is cut down to the span's size.
  if (message.size() < kShortestBusMessage || message[3] < kShortestBusMessage) return {};
  std::string text;
  const std::size_t length = std::min<std::size_t>(message[3], message.size());
  for (std::size_t i = 0; i < length; ++i) text += platform::IntToHex(message[i], 2);
  return text;
}

bool GetEditValue(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value) {
  const auto number = platform::TryStrToInt(edit->text().toStdString());
  if (!number || *number < min || *number > max) {
    ShowFieldError(RangeText(caption, std::to_string(min), std::to_string(max)), edit);
    return false;
  }
  value = *number;
  return true;
}

QString TenthsText(std::int32_t tenths) {
  return QString::number(tenths / 10.0, 'f', 1);
}

bool GetTenthsValue(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                    std::int32_t& value) {
  const auto number = platform::TryStrToFloat(edit->text().toStdString(), '.');
  // The typed seconds are scaled and rounded to tenths, so "2.54" becomes 25. Text that does not
  // convert takes the error branch, so the 0 is never stored.
  const std::int64_t tenths = number ? platform::Round(*number * 10) : 0;
  if (!number || tenths < min || tenths > max) {
    ShowFieldError(RangeText(caption, TenthsText(min).toStdString(), TenthsText(max).toStdString()),
                   edit);
    return false;
  }
  value = static_cast<std::int32_t>(tenths);
  return true;
}

bool GetComboValue(QComboBox* combo, std::int32_t min, std::int32_t max, const std::string& caption,
                   std::int32_t& value) {
  const int item = ComboItemIndex(combo);
  if (item >= 0) {
    // The selected item's index is itself the value, and the range check is skipped.
    value = item;
    return true;
  }
  const auto number = platform::TryStrToInt(combo->currentText().toStdString());
  if (!number || *number < min || *number > max) {
    ShowFieldError(RangeText(caption, std::to_string(min), std::to_string(max)), combo);
    return false;
  }
  value = *number;
  return true;
}

bool GetHexEditValue(QLineEdit* edit, std::int32_t min, std::int32_t max,
                     const std::string& caption, std::int32_t& value) {
  const std::string text = edit->text().trimmed().toStdString();
  std::optional<std::int32_t> number;
  // Only text that starts with "$" or a hex digit is parsed, and a "$" is added when it is
  // missing, so "1F" is read as "$1F". Any other text, an empty field included, takes the error
  // branch.
  if (!text.empty() && (text[0] == '$' || std::isxdigit(static_cast<unsigned char>(text[0])))) {
    number = platform::TryStrToInt(text[0] == '$' ? text : "$" + text);
  }
  if (!number || *number < min || *number > max) {
    ShowFieldError(RangeText(caption, std::to_string(min), std::to_string(max)), edit);
    return false;
  }
  value = *number;
  return true;
}
