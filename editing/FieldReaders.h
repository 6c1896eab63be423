// The number readers and the lists that stand for numbers, on the controls of
// every editor's fields: what the field tables and the reader kit read and
// show values with.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "data/ReaderLists.h"

class QComboBox;
class QLineEdit;

// ---- Lists that stand for numbers --------------------------------------------

// The coded lists themselves are in ReaderLists.h.

// The item that stands for `value`, otherwise no item and the value as the
// list shows such values.
void ShowCodedValue(QComboBox* combo, const CodedList& list, std::int32_t value);
// A selected item's value (an item without one leaves `value`), or the typed
// number, which must lie within min..max. False, with nothing shown, when
// the text is neither.
bool ReadCodedValue(const QComboBox* combo, const CodedList& list, std::int32_t min,
                    std::int32_t max, std::int32_t& value);

// The text of a bus message kept as bytes: hex digits when its length byte
// (byte 3) says it is a message, else empty.
std::string BusMessageText(std::span<const std::uint8_t> message);

// ---- Field readers of the editors ----------------------------------------------
// Each shows "Chyba - caption (min-max)" with OK and focuses the control when
// the text does not do.

// A whole number (a "$" hex prefix allowed).
bool GetEditValue(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                  std::int32_t& value);
// Tenths typed as a decimal number with a point ("2.5" is 25); the range is
// in tenths and shown in seconds.
bool GetTenthsValue(QLineEdit* edit, std::int32_t min, std::int32_t max, const std::string& caption,
                    std::int32_t& value);
// A list whose items are numbered from 0; a typed number within the range.
bool GetComboValue(QComboBox* combo, std::int32_t min, std::int32_t max, const std::string& caption,
                   std::int32_t& value);
// Tenths shown with one decimal and a point: 25 is "2.5".
QString TenthsText(std::int32_t tenths);
// Hex digits as a hex range edit shows them (a "$" prefix allowed); the
// range message as GetEditValue's.
bool GetHexEditValue(QLineEdit* edit, std::int32_t min, std::int32_t max,
                     const std::string& caption, std::int32_t& value);
