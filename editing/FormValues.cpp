/*
 * Shared helpers for the editors' field readers. They find the tab widget that holds a page, tell
 * a truly selected combo item from typed text and move focus to a rejected control. They also read
 * coded combos, range edits, comma lists of bytes, hex byte strings and digit strings into values
 * or byte buffers. The readers report failure with an error box and FocusInvalidControl;
 * ParseDigitString reports only a wrong length and focuses nothing. ReadByteListText parses lists
 * without any message, and ParseList wraps it with the error box.
 */
#include "FormValues.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "controls/RangeEdits.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "data/ReaderLists.h"

namespace {

void ShowError(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
}

std::string RangeMessage(const std::string& caption, const std::string& min,
                         const std::string& max) {
  return "Chyba - " + caption + " (" + min + "-" + max + ")";
}

// Reads the text of a line edit, combo or plain-text edit; any other widget reads as empty text.
std::string ControlText(const QWidget* control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
  if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
    return combo->currentText().toStdString();
  }
  if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control)) {
    return memo->toPlainText().toStdString();
  }
  return {};
}

bool IsWindowBody(const QWidget* widget) {
  if (widget->isWindow()) return true;
  const auto* mainWindow = qobject_cast<const QMainWindow*>(widget->parentWidget());
  return mainWindow && mainWindow->centralWidget() == widget;
}

// A selected item's code from `list` (an item without one leaves `value`),
// or a typed number 0-255.
bool GetCodedComboValue(QComboBox* combo, const std::string& caption, std::int32_t& value,
                        const CodedList& list) {
  const int item = ComboItemIndex(combo);
  if (item >= 0) {
    if (const auto code = list.ValueOf(static_cast<std::size_t>(item))) value = *code;
    return true;
  }
  const auto number = platform::TryStrToInt(combo->currentText().toStdString());
  // value is written before the range check, so a failed read still leaves the typed number in it,
  // or 0 when the text does not convert.
  value = number.value_or(0);
  if (!number || *number < 0 || *number > 255) {
    ShowError(RangeMessage(caption, "0", "255"));
    FocusInvalidControl(combo);
    return false;
  }
  return true;
}

bool ParseList(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer,
               bool isSigned, ByteListRules rules) {
  if (ReadByteListText(ControlText(control), buffer, isSigned, rules)) return true;
  ShowError("Chyba " + caption + " (max " + std::to_string(buffer.size()) +
            (isSigned ? " hodnot -127 až 127 oddělených čárkami)"
                      : " hodnot 0 až 255 oddělených čárkami)"));
  FocusInvalidControl(control);
  return false;
}

}  // namespace

QTabWidget* PageControlOfSheet(const QWidget* widget) {
  if (!widget) return nullptr;
  const auto* stack = qobject_cast<const QStackedWidget*>(widget->parentWidget());
  if (!stack) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  // indexOf confirms the widget is one of the tab widget's pages and not some other widget inside
  // a stack within it.
  if (!tabs || tabs->indexOf(const_cast<QWidget*>(widget)) < 0) return nullptr;
  return tabs;
}

int ComboItemIndex(const QComboBox* combo) {
  const int index = combo->currentIndex();
  if (index < 0 || !combo->isEditable()) return index;
  // An editable combo can show typed text while its index still points at an item. The item counts
  // as selected only when its text still matches. For example, with items A and B, index 1 and the
  // text edited to 7, the result is -1, so the 7 is read as a number.
  return combo->itemText(index) == combo->currentText() ? index : -1;
}

void SelectComboItemOrNumber(QComboBox* combo, int n) {
  if (n < combo->count()) {
    combo->setCurrentIndex(n);
    return;
  }
  combo->setCurrentIndex(-1);
  if (combo->isEditable()) combo->setEditText(QString::number(n));
}

void FocusInvalidControl(QWidget* control) {
  QWidget* parent = control->parentWidget();
  if (!parent) return;
  // A control that sits directly on a tab sheet first brings its sheet to the front. One directly
  // on the window body is simply focused. Controls nested deeper, for example inside a group box,
  // get no focus.
  if (QTabWidget* tabs = PageControlOfSheet(parent)) {
    tabs->setCurrentWidget(parent);
    control->setFocus();
  } else if (IsWindowBody(parent)) {
    control->setFocus();
  }
}

bool GetRangeEditValue(TRangeEdit* edit, const std::string& caption, std::int32_t& value) {
  if (edit->IsOK()) {
    value = edit->Value();
    return true;
  }
  ShowError(
      RangeMessage(caption, std::to_string(edit->MinRange()), std::to_string(edit->MaxRange())));
  FocusInvalidControl(edit);
  return false;
}

bool GetFloatRangeEditIntValue(TFloatRangeEdit* edit, const std::string& caption,
                               std::int32_t& value) {
  // IntValue is stored before the check, so value changes even when the read fails.
  value = edit->IntValue();
  if (edit->IsOK()) return true;
  ShowError(RangeMessage(caption, edit->FormatNumber(edit->MinRange()),
                         edit->FormatNumber(edit->MaxRange())));
  FocusInvalidControl(edit);
  return false;
}

int CardTypeCodeOfItem(int itemIndex) {
  // -1 stands both for no item and for an item that carries no code.
  if (itemIndex < 0) return -1;
  return kCardTypeList.ValueOf(static_cast<std::size_t>(itemIndex)).value_or(-1);
}

bool GetCardTypeCode(QComboBox* combo, const std::string& caption, std::int32_t& code) {
  return GetCodedComboValue(combo, caption, code, kCardTypeList);
}

bool GetByteValue(QComboBox* combo, const std::string& caption, std::int32_t& value) {
  return GetCodedComboValue(combo, caption, value, kMessageTypeList);
}

bool GetComboValueInRange(QComboBox* combo, int min, int max, std::int32_t& value,
                          const std::string& caption) {
  const int item = ComboItemIndex(combo);
  if (item >= 0) {
    value = item;
    return true;
  }
  const auto number = platform::TryStrToInt(combo->currentText().toStdString());
  value = number.value_or(0);
  if (!number || *number < min || *number > max) {
    ShowError(RangeMessage(caption, std::to_string(min), std::to_string(max)));
    FocusInvalidControl(combo);
    return false;
  }
  return true;
}

bool ReadByteListText(const std::string& text, std::span<std::uint8_t> buffer, bool isSigned,
                      ByteListRules rules) {
  if (text.empty()) return false;
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma - start);
    // Empty pieces are dropped unless emptyPieceIsZero is set, and dropping them shifts later
    // numbers. For example, "1,,3" read into three bytes gives 1,3,0 without the rule and 1,0,3
    // with it.
    if (!piece.empty() || rules.emptyPieceIsZero) items.push_back(std::move(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Missing items are filled with 0, and items past the buffer's end are not looked at.
  for (std::size_t k = 0; k < buffer.size(); ++k) {
    if (k >= items.size() || items[k].empty()) {
      buffer[k] = 0;
      continue;
    }
    const auto number = platform::TryStrToInt(items[k]);
    if (!number) return false;
    if (isSigned) {
      if (rules.signedRangeChecked && (*number < -127 || *number > 127)) return false;
    } else if (items[k].find('-') != std::string::npos || *number < 0 || *number > 255) {
      return false;
    }
    // The cast keeps the low eight bits, so a signed -1 is stored as 255.
    buffer[k] = static_cast<std::uint8_t>(*number);
  }
  return true;
}

bool ParseByteList(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer,
                   ByteListRules rules) {
  return ParseList(control, caption, buffer, false, rules);
}

bool ParseSignedByteList(QWidget* control, const std::string& caption,
                         std::span<std::uint8_t> buffer, ByteListRules rules) {
  return ParseList(control, caption, buffer, true, rules);
}

bool ParseHexBytes(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer) {
  return ParseHexBytes(control, "Chyba " + caption + " (hex)", "Chyba " + caption + " (délka)",
                       buffer);
}

bool ParseHexBytes(QWidget* control, const std::string& hexMessage,
                   const std::string& lengthMessage, std::span<std::uint8_t> buffer) {
  std::string text = ControlText(control);
  std::fill(buffer.begin(), buffer.end(), 0);
  if (text.empty()) return true;
  // Spaces are removed before the text is cut into pairs, so they may appear anywhere. An odd last
  // digit is read alone as one byte.
  std::erase(text, ' ');

  std::size_t pieces = 0;
  for (std::size_t at = 0; at < text.size(); at += 2, ++pieces) {
    const auto byte = platform::TryStrToInt("$" + text.substr(at, 2));
    if (!byte) {
      ShowError(hexMessage);
      FocusInvalidControl(control);
      return false;
    }
    // Pairs past the buffer's end are still checked as hex and counted, so the count test below
    // rejects a text that is too long.
    if (pieces < buffer.size()) buffer[pieces] = static_cast<std::uint8_t>(*byte);
  }
  // Byte 3 is the message length, as in BusMessageText: it must be at least 6, fit in the buffer
  // and equal the number of pairs. For example, "01 02 03 06 0A 0B" has six pairs and byte 3 equal
  // to 6, so it passes. A buffer of three bytes or fewer gives a length of 0, so any non-empty
  // text fails.
  const std::size_t length = buffer.size() > 3 ? buffer[3] : 0;
  if (length < 6 || length > buffer.size() || pieces != length) {
    ShowError(lengthMessage);
    FocusInvalidControl(control);
    return false;
  }
  return true;
}

int ParseDigitString(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer) {
  const std::string text = ControlText(control);
  // Only a wrong length is reported to the user, and the control is not focused.
  if (text.size() != buffer.size()) {
    ShowError(caption + " musí mít " + std::to_string(buffer.size()) + " znaků");
    return kDigitsWrongLength;
  }
  int result = kDigitsOK;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = static_cast<unsigned char>(text[i]) - '0';
    if (digit >= 0 && digit <= 9) {
      buffer[i] = static_cast<std::uint8_t>(digit);
    } else {
      // A non-digit is marked as 255 in its place and the scan goes on, so the caller gets the
      // flag and can see which positions failed.
      buffer[i] = 255;
      result = kDigitsNotDigit;
    }
  }
  return result;
}
