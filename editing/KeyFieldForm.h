// The key and number fields of the PN512 editor and the card wizard on their
// controls: a key field is a plain-text edit and its Text/Hex choice (a group
// box of two radio buttons, "Text" first). The rules are data/KeyFields.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;

// How a reader that fails points at its field: the editor brings the field's
// tab to the front first, the wizard's fields are always on the page shown.
enum class FieldFocus { WithPage, FieldOnly };

// The choice's item: 0 "Text", 1 "Hex", -1 none.
int KeyChoiceIndex(const QGroupBox* choice);
// Sets the item without running the choice's handler.
void SetKeyChoiceIndex(QGroupBox* choice, int index);

void ShowKeyBytes(QPlainTextEdit* memo, QGroupBox* choice, std::span<const std::uint8_t> bytes);
// Run when the user picked the other item: the content follows it, or, when
// it cannot, stays as it was with "Hex" chosen; then the memo's change
// handlers run as for typed content.
void ToggleKeyField(QPlainTextEdit* memo, QGroupBox* choice);

// Each key field's choice buttons convert its text when the user changes the
// choice (code setting the choice converts nothing); `context` owns the
// connections.
using KeyFieldPair = std::pair<QPlainTextEdit*, QGroupBox*>;
void ConnectKeyFieldToggles(QObject* context, std::span<const KeyFieldPair> fields);
// Colours the memo light red while its content does not fit `limit` bytes.
void CheckKeyField(QPlainTextEdit* memo, QGroupBox* choice, std::size_t limit);
bool KeyFieldShowsError(const QPlainTextEdit* memo);
// False after "Chyba - caption (hex)" or "(délka)" has been shown.
bool ReadKeyField(QPlainTextEdit* memo, QGroupBox* choice, const std::string& caption,
                  std::span<std::uint8_t> buffer, bool lengthByte, FieldFocus focus);

// Each false after "Chyba - caption (min-max)" has been shown and the field focused.
bool ReadIntField(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value, FieldFocus focus);
// min and max scaled as the value; the message shows them with `decimals` digits.
bool ReadDecimalField(QLineEdit* edit, std::int32_t min, std::int32_t max, int decimals,
                      const std::string& caption, std::int32_t& value, FieldFocus focus);
bool ReadHexField(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value, FieldFocus focus);
// Item `number` when there is one, else the number as the text.
void ShowComboValue(QComboBox* combo, std::int32_t number);
// A scaled value in fixed point: 35 with one decimal is "3.5".
void ShowDecimal(QLineEdit* edit, int decimals, std::int64_t scaled);
