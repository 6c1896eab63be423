// The settings fields of a reader kind, one row each: the record member, its
// place in the memory image, its control in the editor window, the check of
// that control, its settings-file key, its ".seznam" key with the value a
// missing key reads as, and what a unit added by hand starts with. Any column
// may be left empty. The image, the ".seznam" block and a new record come
// from walking the table; the window side is editing/FieldForm.h. Standard
// C++ only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "data/DeviceMemory.h"
#include "data/ReaderImage.h"
#include "data/ReaderLists.h"

// ---- The record member ---------------------------------------------------------------

// A member that is an array of bytes (signed or not), seen as its bytes.
template <typename R>
struct ByteArrayMember {
  ByteArrayMember() = default;
  template <typename T, std::size_t N>
    requires(sizeof(T) == 1)
  ByteArrayMember(std::array<T, N> R::*member)
      : bytes([member](R& r) {
          return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>((r.*member).data()), N);
        }),
        constBytes([member](const R& r) {
          return std::span<const std::uint8_t>(
              reinterpret_cast<const std::uint8_t*>((r.*member).data()), N);
        }),
        isSigned(std::is_signed_v<T>) {}

  std::function<std::span<std::uint8_t>(R&)> bytes;
  std::function<std::span<const std::uint8_t>(const R&)> constBytes;
  bool isSigned = false;
};

// One element of an array of 8- or 16-bit numbers, seen as a number (an
// array whose elements have keys and controls of their own).
template <typename R>
struct ElementMember {
  ElementMember() = default;
  template <typename T, std::size_t N>
    requires(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>)
  ElementMember(std::array<T, N> R::*member, std::size_t index)
      : get([member, index](const R& r) -> std::int32_t { return (r.*member).at(index); }),
        set([member, index](R& r, std::int32_t v) { (r.*member).at(index) = static_cast<T>(v); }),
        place([member, index](R& r) -> std::variant<std::uint8_t*, std::uint16_t*> {
          return &(r.*member).at(index);
        }) {}

  std::function<std::int32_t(const R&)> get;
  std::function<void(R&, std::int32_t)> set;
  std::function<std::variant<std::uint8_t*, std::uint16_t*>(R&)> place;
};

template <typename R>
using FieldMember = std::variant<std::monostate, std::int32_t R::*, std::uint16_t R::*,
                                 std::uint8_t R::*, std::string R::*, ByteArrayMember<R>,
                                 ElementMember<R>>;

// Part of a number: a bit of an option word, or a nibble. Width 0 is the
// whole number.
struct BitSlice {
  int shift = 0;
  int width = 0;
};
constexpr BitSlice Bit(int n) {
  return {n, 1};
}
std::int32_t SliceOf(std::int32_t value, BitSlice slice);
// `value` with the slice replaced by the low bits of `part`; the other bits stay.
std::int32_t WithSlice(std::int32_t value, BitSlice slice, std::int32_t part);

// ---- The image -----------------------------------------------------------------------

enum class ImageForm {
  None,
  Number,  // an unsigned number of 1-3 bytes, optionally stored divided by a scale
  Bytes,   // the member's bytes, `stride` apart (2 for interleaved pairs)
  Text,    // a text of `width` bytes cut at a whole UTF-8 character, 0-padded
  Custom,  // the row's codec does it
};
enum class ImageMemory { Eeprom, Flash };

struct ImagePlace {
  ImageForm form = ImageForm::None;
  ImageMemory memory = ImageMemory::Eeprom;
  std::size_t offset = 0;
  std::size_t width = 0;  // Number: bytes; Text: the field's bytes
  std::size_t stride = 1;
  bool bigEndian = false;
  std::int32_t scale = 1;  // Number: the image holds value / scale
};

constexpr ImagePlace ImageByte(std::size_t offset) {
  return {.form = ImageForm::Number, .offset = offset, .width = 1};
}
// 16 bits, low byte first.
constexpr ImagePlace ImageWord(std::size_t offset) {
  return {.form = ImageForm::Number, .offset = offset, .width = 2};
}
// Little-endian, stored in units of `scale` (a remainder is lost).
constexpr ImagePlace ImageScaled(std::size_t offset, std::size_t width, std::int32_t scale) {
  return {.form = ImageForm::Number, .offset = offset, .width = width, .scale = scale};
}
constexpr ImagePlace ImageBigEndian(std::size_t offset, std::size_t width) {
  return {.form = ImageForm::Number, .offset = offset, .width = width, .bigEndian = true};
}
constexpr ImagePlace ImageBytes(std::size_t offset, std::size_t stride = 1) {
  return {.form = ImageForm::Bytes, .offset = offset, .stride = stride};
}
constexpr ImagePlace ImageText(std::size_t offset, std::size_t bytes) {
  return {.form = ImageForm::Text, .offset = offset, .width = bytes};
}
constexpr ImagePlace FlashBytes(std::size_t offset) {
  return {.form = ImageForm::Bytes, .memory = ImageMemory::Flash, .offset = offset};
}
constexpr ImagePlace ImageCustom() {
  return {.form = ImageForm::Custom};
}

// A field no form fits (a list, a key kept as text): the row packs and
// unpacks it itself, with both images at the table's sizes.
template <typename R>
struct ImageCodec {
  std::function<void(const R&, TDevMemory&)> pack;
  std::function<void(R&, const TDevMemory&)> unpack;
};

void PutImageNumber(std::span<std::uint8_t> memory, const ImagePlace& place, std::int32_t value);
std::int32_t GetImageNumber(std::span<const std::uint8_t> memory, const ImagePlace& place);

// ---- The control and its check -------------------------------------------------------

enum class ControlKind {
  None,
  Number,      // line edit, a whole number
  Tenths,      // line edit, tenths typed as "2.5"
  ListIndex,   // combo box, the item's index or a typed number
  CodedList,   // combo box whose items stand for codes (ReaderLists.h)
  CheckBit,    // check box for the row's bit
  ByteList,    // line edit, numbers separated by commas
  BusMessage,  // line edit, a bus message as hex pairs (its byte 3 is its length)
  Password,    // line edit, shown as dots except while typed
  Text,        // line edit
  CheckGroup,  // group box of check boxes, item i for bit i
  DigitCode,   // line edit, one digit per byte; any other character is 255
  TenthsSpin,  // decimal spin box in units, the field in tenths
  SpinNumber,  // spin box, a whole number
  Scaled,      // line edit, the field times the row's scale ("200" ms for 20)
  HexNumber,   // line edit, two hex digits
  IntField,    // line edit, a whole number as Pascal reads it ("$", "x", "%", "&")
  Decimal,     // line edit, a number with `decimals` digits after ".", rounded exactly
  PlainHex,    // line edit, hex digits without prefix, shown with two at least
  KeyField,    // plain-text edit with its Text/Hex choice `choice`
  KeyChoice,   // the Text/Hex choice of a key field (a group box of two radio buttons)
  Memo,        // plain-text edit
  HexRange,    // range edit in hex mode; its own bounds are the check's
};

struct FieldControl {
  const char* name = nullptr;  // object name in the window's form
  ControlKind kind = ControlKind::None;
  const CodedList* list = nullptr;
  std::int32_t scale = 1;  // Scaled: shown value per unit of the field
  const char* choice = nullptr;  // KeyField: its choice's object name
  int decimals = 0;              // Decimal
};

constexpr FieldControl NumberEdit(const char* name) {
  return {name, ControlKind::Number};
}
constexpr FieldControl TenthsEdit(const char* name) {
  return {name, ControlKind::Tenths};
}
constexpr FieldControl IndexList(const char* name) {
  return {name, ControlKind::ListIndex};
}
constexpr FieldControl CodedCombo(const char* name, const CodedList& list) {
  return {name, ControlKind::CodedList, &list};
}
constexpr FieldControl CheckBox(const char* name) {
  return {name, ControlKind::CheckBit};
}
constexpr FieldControl ByteListEdit(const char* name) {
  return {name, ControlKind::ByteList};
}
constexpr FieldControl BusMessageEdit(const char* name) {
  return {name, ControlKind::BusMessage};
}
constexpr FieldControl PasswordEdit(const char* name) {
  return {name, ControlKind::Password};
}
constexpr FieldControl TextEdit(const char* name) {
  return {name, ControlKind::Text};
}
constexpr FieldControl CheckGroupBox(const char* name) {
  return {name, ControlKind::CheckGroup};
}
// A wrong length gives "caption musí mít n znaků"; a character that is not
// a digit is kept as 255 once the user allows it.
constexpr FieldControl DigitCodeEdit(const char* name) {
  return {name, ControlKind::DigitCode};
}
constexpr FieldControl TenthsSpinEdit(const char* name) {
  return {name, ControlKind::TenthsSpin};
}
constexpr FieldControl SpinEdit(const char* name) {
  return {name, ControlKind::SpinNumber};
}
// The range of the row's check is in shown units; a remainder is dropped.
constexpr FieldControl ScaledNumberEdit(const char* name, std::int32_t scale) {
  return {name, ControlKind::Scaled, nullptr, scale};
}
constexpr FieldControl IntFieldEdit(const char* name) {
  return {name, ControlKind::IntField};
}
constexpr FieldControl DecimalEdit(const char* name, int decimals) {
  return {.name = name, .kind = ControlKind::Decimal, .decimals = decimals};
}
constexpr FieldControl HexNumberEdit(const char* name) {
  return {name, ControlKind::HexNumber};
}
constexpr FieldControl PlainHexEdit(const char* name) {
  return {name, ControlKind::PlainHex};
}
constexpr FieldControl KeyFieldEdit(const char* memo, const char* choice) {
  return {.name = memo, .kind = ControlKind::KeyField, .choice = choice};
}
constexpr FieldControl KeyChoiceGroup(const char* name) {
  return {name, ControlKind::KeyChoice};
}
constexpr FieldControl MemoEdit(const char* name) {
  return {name, ControlKind::Memo};
}
constexpr FieldControl HexRangeEdit(const char* name) {
  return {name, ControlKind::HexRange};
}

// A number out of min..max gives "Chyba - caption (min-max)", a bad bus
// message "Chyba caption (hex)" or "(délka)"; a row with its own message
// shows that instead (coded lists, byte lists).
struct FieldCheck {
  std::int32_t min = 0;
  std::int32_t max = 0;
  const char* caption = nullptr;
  const char* message = nullptr;
  // A bus message's own text for a wrong length (`message` for bad hex).
  const char* lengthMessage = nullptr;
};

constexpr FieldCheck Range(std::int32_t min, std::int32_t max, const char* caption) {
  return {min, max, caption, nullptr};
}
constexpr FieldCheck OwnMessage(std::int32_t min, std::int32_t max, const char* message) {
  return {min, max, nullptr, message};
}
constexpr FieldCheck OwnMessage(const char* message) {
  return {0, 0, nullptr, message};
}
constexpr FieldCheck OwnMessages(const char* hexMessage, const char* lengthMessage) {
  return {0, 0, nullptr, hexMessage, lengthMessage};
}

// ---- Files and defaults --------------------------------------------------------------

// A value: a number; a text (hex digits for a byte array in the ".seznam"
// file); a text known only when asked (the program's default password); a
// fill of a byte array.
struct FieldDefault {
  // Written out and noexcept: GCC 12 fails on a defaulted one in FieldRow.
  FieldDefault() noexcept {}
  FieldDefault(std::int32_t number) : value(number) {}
  FieldDefault(const char* text) : value(std::string(text)) {}
  FieldDefault(std::string (*text)()) : value(text) {}
  FieldDefault(void (*fill)(std::span<std::uint8_t>)) : value(fill) {}

  std::variant<std::monostate, std::int32_t, std::string, std::string (*)(),
               void (*)(std::span<std::uint8_t>)>
      value;
};
std::int32_t DefaultNumber(const FieldDefault& value);
std::string DefaultText(const FieldDefault& value);

// A key and its place in the file's order, counted from 1.
struct SettingsKey {
  const char* key = nullptr;
  int order = 0;
  // A file of several sections: the key's own; none, the caller's.
  const char* section = nullptr;
};
struct ListKey {
  const char* key = nullptr;
  int order = 0;
  FieldDefault missing;  // what the field reads as when the key is missing
};

// Fills for new records.
void CountFromOne(std::span<std::uint8_t> bytes);
void CopyDefaultCodeTable(std::span<std::uint8_t> bytes);
// Every byte 255.
void FillWithFF(std::span<std::uint8_t> bytes);

// ---- Rows and tables -----------------------------------------------------------------

template <typename R>
struct FieldRow {
  FieldMember<R> member;
  BitSlice bits{};  // the row's part of a number member
  ImagePlace image{};
  FieldControl control{};
  FieldCheck check{};
  SettingsKey settings{};  // the editor's settings file
  ListKey list{};          // the unit-list (".seznam") file
  FieldDefault newUnit{};  // a unit added by hand
  ImageCodec<R> codec{};   // with ImageCustom()
};

// The rows run in the order the window checks its controls.
template <typename R>
struct FieldTable {
  std::size_t eepromBytes = 0;
  std::size_t flashBytes = 0;
  std::vector<FieldRow<R>> rows;
};

// ---- Reaching the member -------------------------------------------------------------

template <typename R>
std::int32_t MemberNumber(const R& record, const FieldMember<R>& member) {
  if (const auto* m = std::get_if<std::int32_t R::*>(&member)) return record.**m;
  if (const auto* m = std::get_if<std::uint16_t R::*>(&member)) return record.**m;
  if (const auto* m = std::get_if<std::uint8_t R::*>(&member)) return record.**m;
  if (const auto* m = std::get_if<ElementMember<R>>(&member)) return m->get(record);
  return 0;
}

// Keeps the bits the member holds.
template <typename R>
void SetMemberNumber(R& record, const FieldMember<R>& member, std::int32_t value) {
  if (const auto* m = std::get_if<std::int32_t R::*>(&member)) record.**m = value;
  if (const auto* m = std::get_if<std::uint16_t R::*>(&member)) {
    record.**m = static_cast<std::uint16_t>(value);
  }
  if (const auto* m = std::get_if<std::uint8_t R::*>(&member)) {
    record.**m = static_cast<std::uint8_t>(value);
  }
  if (const auto* m = std::get_if<ElementMember<R>>(&member)) m->set(record, value);
}

// The row's number: its slice of the member.
template <typename R>
std::int32_t FieldNumber(const R& record, const FieldRow<R>& row) {
  return SliceOf(MemberNumber(record, row.member), row.bits);
}

template <typename R>
void SetFieldNumber(R& record, const FieldRow<R>& row, std::int32_t value) {
  SetMemberNumber(record, row.member, WithSlice(MemberNumber(record, row.member), row.bits, value));
}

// Empty for a member that is not a byte array.
template <typename R>
std::span<std::uint8_t> MemberBytes(R& record, const FieldMember<R>& member) {
  if (const auto* m = std::get_if<ByteArrayMember<R>>(&member)) return m->bytes(record);
  return {};
}

template <typename R>
std::span<const std::uint8_t> MemberBytes(const R& record, const FieldMember<R>& member) {
  if (const auto* m = std::get_if<ByteArrayMember<R>>(&member)) return m->constBytes(record);
  return {};
}

template <typename R>
bool MemberIsSigned(const FieldMember<R>& member) {
  const auto* m = std::get_if<ByteArrayMember<R>>(&member);
  return m && m->isSigned;
}

// Null for a member that is not a text.
template <typename R>
std::string* MemberText(R& record, const FieldMember<R>& member) {
  if (const auto* m = std::get_if<std::string R::*>(&member)) return &(record.**m);
  return nullptr;
}

template <typename R>
const std::string* MemberText(const R& record, const FieldMember<R>& member) {
  if (const auto* m = std::get_if<std::string R::*>(&member)) return &(record.**m);
  return nullptr;
}

// The rows that have a key in `column`, in the file's order.
template <typename R, typename Key>
std::vector<const FieldRow<R>*> RowsInKeyOrder(const FieldTable<R>& table,
                                               Key FieldRow<R>::*column) {
  std::vector<const FieldRow<R>*> rows;
  for (const FieldRow<R>& row : table.rows) {
    if ((row.*column).key) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(), [column](const FieldRow<R>* a, const FieldRow<R>* b) {
    return (a->*column).order < (b->*column).order;
  });
  return rows;
}

// ---- The generic functions -----------------------------------------------------------

// Every row with an image place from the images; bytes the images do not
// hold count as 0.
template <typename R>
void UnpackFields(const FieldTable<R>& table, R& record, const TDevMemory& image) {
  TDevMemory sized = image;
  if (sized.EEPROM.size() < table.eepromBytes) sized.EEPROM.resize(table.eepromBytes, 0);
  if (sized.FLASH.size() < table.flashBytes) sized.FLASH.resize(table.flashBytes, 0);
  for (const FieldRow<R>& row : table.rows) {
    const ImagePlace& place = row.image;
    const std::span<const std::uint8_t> memory(place.memory == ImageMemory::Flash ? sized.FLASH
                                                                                  : sized.EEPROM);
    switch (place.form) {
      case ImageForm::None:
        break;
      case ImageForm::Number:
        SetFieldNumber(record, row, GetImageNumber(memory, place));
        break;
      case ImageForm::Bytes: {
        const std::span<std::uint8_t> bytes = MemberBytes(record, row.member);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          bytes[i] = memory[place.offset + i * place.stride];
        }
        break;
      }
      case ImageForm::Text:
        if (std::string* text = MemberText(record, row.member)) {
          *text = UnpackText(memory.subspan(place.offset, place.width));
        }
        break;
      case ImageForm::Custom:
        if (row.codec.unpack) row.codec.unpack(record, sized);
        break;
    }
  }
}

// Fresh images of the table's sizes, 0 where no row puts anything.
template <typename R>
TDevMemory PackFields(const FieldTable<R>& table, const R& record) {
  TDevMemory image;
  image.EEPROM.assign(table.eepromBytes, 0);
  image.FLASH.assign(table.flashBytes, 0);
  for (const FieldRow<R>& row : table.rows) {
    const ImagePlace& place = row.image;
    const std::span<std::uint8_t> memory(place.memory == ImageMemory::Flash ? image.FLASH
                                                                            : image.EEPROM);
    switch (place.form) {
      case ImageForm::None:
        break;
      case ImageForm::Number:
        PutImageNumber(memory, place, FieldNumber(record, row));
        break;
      case ImageForm::Bytes: {
        const std::span<const std::uint8_t> bytes = MemberBytes(record, row.member);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          memory[place.offset + i * place.stride] = bytes[i];
        }
        break;
      }
      case ImageForm::Text:
        if (const std::string* text = MemberText(record, row.member)) {
          PackText(memory.subspan(place.offset, place.width), *text);
        }
        break;
      case ImageForm::Custom:
        if (row.codec.pack) row.codec.pack(record, image);
        break;
    }
  }
  return image;
}

// A record of the kind as a unit added by hand starts: every row's newUnit
// value, every other field zero or empty.
template <typename R>
R NewFieldRecord(const FieldTable<R>& table) {
  R record{};
  for (const FieldRow<R>& row : table.rows) {
    const FieldDefault& value = row.newUnit;
    if (std::holds_alternative<std::monostate>(value.value)) continue;
    if (auto fill = std::get_if<void (*)(std::span<std::uint8_t>)>(&value.value)) {
      (*fill)(MemberBytes(record, row.member));
    } else if (std::string* text = MemberText(record, row.member)) {
      *text = DefaultText(value);
    } else {
      SetFieldNumber(record, row, DefaultNumber(value));
    }
  }
  return record;
}

// Whether two rows name the same number member.
template <typename R>
bool SameNumberMember(const FieldMember<R>& a, const FieldMember<R>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* m = std::get_if<std::int32_t R::*>(&a)) {
    return *m == std::get<std::int32_t R::*>(b);
  }
  if (const auto* m = std::get_if<std::uint16_t R::*>(&a)) {
    return *m == std::get<std::uint16_t R::*>(b);
  }
  if (const auto* m = std::get_if<std::uint8_t R::*>(&a)) {
    return *m == std::get<std::uint8_t R::*>(b);
  }
  return false;
}

// The bits of `stored`'s numbers that no check box of the table shows, put
// back into `record` after the boxes have rebuilt its numbers: option bits
// the editor does not know stay as the unit has them.
template <typename R>
void KeepBitsWithoutBox(const FieldTable<R>& table, const R& stored, R& record) {
  for (const FieldRow<R>& outer : table.rows) {
    if (outer.control.kind != ControlKind::CheckBit || outer.member.index() == 0) continue;
    std::int32_t shown = 0;
    for (const FieldRow<R>& row : table.rows) {
      if (row.control.kind == ControlKind::CheckBit && SameNumberMember(row.member, outer.member)) {
        shown |= WithSlice(0, row.bits, -1);
      }
    }
    const std::int32_t value = (MemberNumber(record, outer.member) & shown) |
                               (MemberNumber(stored, outer.member) & ~shown);
    SetMemberNumber(record, outer.member, value);
  }
}
