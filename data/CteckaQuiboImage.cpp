/*
 * Builds the Quibo reader's field table once and moves a record between that table and a 9-byte
 * EEPROM image. Rows() gives each setting its image byte, editor control and check, settings key
 * and ".seznam" key. QuiboFields keeps the built table, and both image functions run the generic
 * UnpackFields and PackFields over a TDevMemory whose EEPROM carries the bytes. Packing then puts
 * the bus address into byte 0, which no row covers.
 */
#include "data/CteckaQuiboImage.h"

#include <algorithm>

namespace {

using R = TCteckaQuibo;

// Rows in the order "Změnit" checks the controls; the ".Ctecka" and ".seznam"
// keys carry their place in their file. The ".Ctecka" keys are the controls'
// names, as the file has always been written.
std::vector<FieldRow<R>> Rows() {
  // Volby appears once as a whole byte for the image and the list file, and again as five
  // single-bit rows that tie bits 0-4 to their check boxes and settings keys.
  return {
      {.member = &R::TargetID, .image = ImageByte(1),
       .control = NumberEdit("TargetIDEdit"), .check = Range(0, 255, "Oznamovat"),
       .settings = {"TargetIDEdit", 1}, .list = {"TargetID", 1, 7}, .newUnit = 1},
      {.member = &R::CasZakmitu, .image = ImageByte(2),
       .control = NumberEdit("CasZakmituEdit"), .check = Range(1, 255, "Čas zákmitů vstupů"),
       .settings = {"CasZakmituEdit", 2}, .list = {"CasZakmitu", 2, 50}, .newUnit = 50},
      {.member = &R::AutoOpen, .image = ImageByte(4),
       .control = TenthsEdit("AutoOpenEdit"), .check = Range(0, 255, "Automatické otevření"),
       .settings = {"AutoOpenEdit", 11}, .list = {"AutoOpen", 4, 0}},
      {.member = &R::CasRele, .image = ImageByte(5),
       .control = TenthsEdit("CasReleEdit"), .check = Range(0, 255, "Čas relé"),
       .settings = {"CasReleEdit", 12}, .list = {"CasRele", 5, 0}, .newUnit = 30},
      {.member = &R::sndAutoOpen, .image = ImageByte(6),
       .control = NumberEdit("sndAutoOpenEdit"), .check = Range(0, 255, "Zvuk auto otevření"),
       .settings = {"sndAutoOpenEdit", 3}, .list = {"sndAutoOpen", 6, 17}, .newUnit = 17},
      {.member = &R::sndOpen, .image = ImageByte(7),
       .control = NumberEdit("sndOpenEdit"), .check = Range(0, 255, "Zvuk otevření"),
       .settings = {"sndOpenEdit", 4}, .list = {"sndOpen", 7, 4}, .newUnit = 4},
      {.member = &R::DefaultLED, .image = ImageByte(8),
       .control = CodedCombo("DefaultLEDCB", kQuiboLedList), .check = OwnMessage(0, 255, kMsgBadDefaultLed),
       .settings = {"DefaultLEDCB", 10}, .list = {"DefaultLED", 8, 0}},

      // Bits 5-7 of the options have no box: "Změnit" stores them as 0.
      {.member = &R::Volby, .image = ImageByte(3),
       .list = {"Config1", 3, 0}},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("AjeVstupCB"),
       .settings = {"AjeVstupCB", 5}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("BjeVstupCB"),
       .settings = {"BjeVstupCB", 6}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("AutoOpenACB"),
       .settings = {"AutoOpenACB", 7}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("AutoOpenBCB"),
       .settings = {"AutoOpenBCB", 8}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("GlobalniKartaCB"),
       .settings = {"GlobalniKartaCB", 9}},
  };
}

}  // namespace

const FieldTable<TCteckaQuibo>& QuiboFields() {
  // A function-local static: the rows are built on the first call, and every later call returns
  // the same table.
  static const FieldTable<TCteckaQuibo> table{.eepromBytes = kQuiboEepromBytes, .rows = Rows()};
  return table;
}

void UnpackQuiboImage(TCteckaQuibo& record, std::span<const std::uint8_t> image) {
  TDevMemory memory;
  // At most 9 bytes are copied, so a 12-byte span gives a 9-byte EEPROM and a 4-byte span gives a
  // 4-byte one.
  memory.EEPROM.assign(image.begin(),
                       image.begin() + static_cast<std::ptrdiff_t>(
                                           std::min<std::size_t>(image.size(), kQuiboEepromBytes)));
  UnpackFields(QuiboFields(), record, memory);
}

QuiboImage PackQuiboImage(const TCteckaQuibo& record, std::uint8_t address) {
  const TDevMemory memory = PackFields(QuiboFields(), record);
  QuiboImage image{};
  // copy_n reads 9 bytes from the packed EEPROM, so PackFields must return at least that many.
  std::copy_n(memory.EEPROM.begin(), image.size(), image.begin());
  // Set after packing, so the address replaces whatever byte 0 held in the packed image.
  image[kQuiboAddressByte] = address;
  return image;
}
