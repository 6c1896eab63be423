// Readers that turn what the user typed or picked into numbers and bytes
// before an editor packs a unit's settings. Each takes the field's caption
// (the text beside it), and on a bad value shows one error box naming the
// field and its allowed values, brings the control into view and fails, so
// the caller stops its store routine at the first bad field.
#pragma once

#include <QComboBox>
#include <QTabWidget>
#include <QWidget>
#include <cstdint>
#include <span>
#include <string>

class TRangeEdit;
class TFloatRangeEdit;

// The page control whose tab sheet `widget` is, or nullptr.
QTabWidget* PageControlOfSheet(const QWidget* widget);

// The selected item of a combo, -1 when none is: in an editable combo the
// current item counts only while the text shown is still that item's.
int ComboItemIndex(const QComboBox* combo);

// Item n when the combo has it, otherwise no item and the text n (the text is
// kept only by an editable combo). The inverse of GetComboValueInRange.
void SelectComboItemOrNumber(QComboBox* combo, int n);

// Only the direct parent counts: on a tab sheet the sheet is brought to the
// front and the control focused; directly on the window the control is
// focused; inside a group box or panel nothing happens.
void FocusInvalidControl(QWidget* control);

// "Chyba - caption (min-max)" when the edit is not OK; value is then kept.
bool GetRangeEditValue(TRangeEdit* edit, const std::string& caption, std::int32_t& value);
// Writes the scaled value even when the edit then proves bad.
bool GetFloatRangeEditIntValue(TFloatRangeEdit* edit, const std::string& caption,
                               std::int32_t& value);

// Card-type substitution list: item index -> CardTypeCode; -1 for items
// that have no code.
int CardTypeCodeOfItem(int itemIndex);
// Items without a code leave `code` as it was and still succeed. A typed
// number must be 0-255; on failure `code` holds it (0 when not a number).
bool GetCardTypeCode(QComboBox* combo, const std::string& caption, std::int32_t& code);
// The same for the list "Typ zprávy z jednotky".
bool GetByteValue(QComboBox* combo, const std::string& caption, std::int32_t& value);
// A selected item gives its index with no range test; a typed number must lie
// within min..max.
bool GetComboValueInRange(QComboBox* combo, int min, int max, std::int32_t& value,
                          const std::string& caption);

// How a comma-separated byte list is read. By default empty pieces are
// skipped ("5,,7" is 5, 7) and a signed item is stored as its low byte
// whatever its size. The reader editors count an empty piece as a 0 in its
// place ("5,,7" is 5, 0, 7) and refuse signed items outside -127..127.
struct ByteListRules {
  bool emptyPieceIsZero = false;
  bool signedRangeChecked = false;
};
inline constexpr ByteListRules kReaderEditorByteLists{true, true};

// The list without a message: false for an empty text or a bad piece.
bool ReadByteListText(const std::string& text, std::span<std::uint8_t> buffer, bool isSigned,
                      ByteListRules rules);
// Up to buffer.size() values 0-255; missing ones are 0, further ones ignored.
// `control` is a line edit, combo box or plain-text edit.
bool ParseByteList(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer,
                   ByteListRules rules = {});
// Signed values stored as two's-complement bytes (-1 as 255).
bool ParseSignedByteList(QWidget* control, const std::string& caption,
                         std::span<std::uint8_t> buffer, ByteListRules rules = {});
// A bus message typed as hex pairs (blanks ignored): empty, or 6 to
// buffer.size() bytes whose byte 3 is their count. The buffer is zeroed first.
bool ParseHexBytes(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer);
// The same with the two messages given whole.
bool ParseHexBytes(QWidget* control, const std::string& hexMessage,
                   const std::string& lengthMessage, std::span<std::uint8_t> buffer);

enum : int { kDigitsOK = 0, kDigitsWrongLength = 1, kDigitsNotDigit = 2 };
// Exactly buffer.size() decimal digits into digit bytes. A wrong length is
// reported in a box (the control is not focused); a non-digit stores 255 and
// is left to the caller.
int ParseDigitString(QWidget* control, const std::string& caption, std::span<std::uint8_t> buffer);
