/*
 * Describes each field of the reader-interface record once, as a row. A row gives the member, its
 * place in the EEPROM or FLASH image, the editor control and its check, its settings-file and
 * ".seznam" keys with their places, and a new unit's value. RozhraniFields builds the table from
 * these rows on first use. The pack and unpack functions pass that table to the shared FieldTable
 * routines, so changing a field's layout or keys means editing its row.
 */
#include "data/RozhraniCteckyImage.h"

namespace {

using R = TRozhraniCtecky;

// Rows in the order "Změnit" checks the controls; the settings-file and
// ".seznam" keys carry their place in their file. Each row: the member and
// its image place; the control and its check; the keys and a new unit's value.
// EEPROM bytes 24-31 are reserved.
std::vector<FieldRow<R>> Rows() {
  // Rows that share a member divide it. Volby's whole byte goes to image byte 3 and list key
  // "Config", while Bit rows give bits 0 to 4 each a checkbox and a settings key. DatoveLinky does
  // the same with byte 10 and "InputConfig", and its bit rows are not in bit order. A field's
  // settings place and list place are independent (Bitrate 17 and 23), as are the third list value
  // and newUnit (DefaultLED 4 and 2). CodedCombo rows keep the list item's code, so "Modrá" is
  // stored as 4.
  return {
      {.member = &R::TargetID, .image = ImageByte(1),
       .control = NumberEdit("TargetIDEdit"), .check = Range(0, 255, "Oznamovat"),
       .settings = {"TargetID", 1}, .list = {"TargetID", 1, 7}},
      {.member = &R::TypCtecky, .image = ImageByte(2),
       .control = IndexList("TypCteckyCB"), .check = Range(0, 255, "typ čtečky"),
       .settings = {"TypCtecky", 2}, .list = {"TypCtecky", 2, 1}, .newUnit = 1},
      {.member = &R::AutoOpenTime, .image = ImageByte(4),
       .control = TenthsEdit("AutoOpenEdit"), .check = Range(0, 255, "Automatické otevření"),
       .settings = {"AutoOpenTime", 3}, .list = {"AutoOpen", 3, 0}},
      {.member = &R::CasRele, .image = ImageByte(5),
       .control = TenthsEdit("CasReleEdit"), .check = Range(1, 255, "Čas relé"),
       .settings = {"CasRele", 4}, .list = {"CasRele", 4, 30}, .newUnit = 30},
      {.member = &R::sndAutoOpen, .image = ImageByte(6),
       .control = NumberEdit("sndAutoOpenEdit"), .check = Range(0, 255, "Zvuk auto otevření"),
       .settings = {"sndAutoOpen", 5}, .list = {"sndAutoOpen", 5, 17}, .newUnit = 17},
      {.member = &R::sndOpen, .image = ImageByte(7),
       .control = NumberEdit("sndOpenEdit"), .check = Range(0, 255, "Zvuk otevření"),
       .settings = {"sndOpen", 6}, .list = {"sndOpen", 6, 21}, .newUnit = 21},
      {.member = &R::sndDenied, .image = ImageByte(8),
       .control = NumberEdit("sndDeniedEdit"), .check = Range(0, 255, "Zvuk zamítnutí"),
       .settings = {"sndDenied", 7}, .list = {"sndDenied", 7, 22}, .newUnit = 22},
      {.member = &R::DefaultLED, .image = ImageByte(9),
       .control = CodedCombo("DefaultLEDCB", kRozhraniLedList),
       .check = OwnMessage(0, 255, kMsgBadDefaultLed),
       .settings = {"DefaultLED", 8}, .list = {"DefaultLED", 8, 4}, .newUnit = 2},
      {.member = &R::PConfig, .image = ImageByte(11),
       .control = IndexList("PConfigCB"), .check = Range(0, 255, "svorka P"),
       .settings = {"PConfig", 9}, .list = {"PConfig", 9, 0}},
      {.member = &R::CasLimitCtecky, .image = ImageByte(12),
       .control = NumberEdit("CasLimitCteckyEdit"), .check = Range(0, 255, "Časový limit čtečky"),
       .settings = {"CasLimitCtecky", 10}, .list = {"CasLimitCtecky", 10, 5}, .newUnit = 5},
      {.member = &R::WiegandNextBit, .image = ImageByte(13),
       .control = NumberEdit("WiegandNextBitEdit"), .check = Range(0, 255, "Časový dalšího bitu"),
       .settings = {"WiegandNextBit", 11}, .list = {"WiegandNextBit", 11, 30}, .newUnit = 30},
      {.member = &R::Nahrada, .image = ImageByte(14),
       .control = CodedCombo("NahradaCB", kRozhraniNahradaList),
       .check = OwnMessage(0, 255, "Chybně zadaná náhrada (0-255)"),
       .settings = {"NahradaCB", 12}, .list = {"Nahrada", 12, 0}},
      {.member = &R::ZmenaDelky, .image = ImageByte(15),
       .control = NumberEdit("ZmenaDelkyEdit"), .check = Range(0, 32, "změna délky"),
       .settings = {"ZmenaDelky", 13}, .list = {"ZmenaDelky", 13, 0}},
      {.member = &R::Sifrovani, .image = ImageByte(16),
       .control = IndexList("SifrovaniCB"), .check = Range(0, 255, "šifrování komunikace"),
       .settings = {"Sifrovani", 14}, .list = {"Sifrovani", 14, 0}},
      {.member = &R::PristupZamku, .image = ImageByte(17),
       .control = IndexList("PristupZamkuCB"), .check = Range(0, 255, "přístup k zámku"),
       .settings = {"PristupZamku", 15}, .list = {"PristupZamku", 15, 0}},
      {.member = &R::ZpravaZJednotky, .image = ImageByte(18),
       .control = CodedCombo("ZpravaZJednotkyCB", kMessageTypeList),
       .check = OwnMessage(0, 255, "Chybně zadaný typ zprávy z jednotky (0-255)"),
       .settings = {"ZpravaZJednotky", 16}, .list = {"ZpravaZJednotky", 16, 136}, .newUnit = 136},
      {.member = &R::Usporadani, .image = ImageBytes(32),
       .control = ByteListEdit("UsporadaniEdit"),
       .check = OwnMessage(
           "Chybně zadané uspořádání (max 32 hodnot -127 až 127 oddělených čárkami)"),
       .settings = {"Usporadani", 18}, .list = {"Usporadani", 20, ""}, .newUnit = CountFromOne},
      // Older versions of the program write no "Bitrate" to their list files.
      {.member = &R::Bitrate, .image = ImageScaled(19, 2, 100),
       .control = NumberEdit("BitRateEdit"), .check = Range(0, 576000, "serial bitrate"),
       .settings = {"Bitrate", 17}, .list = {"Bitrate", 23, 0}},
      {.member = &R::DelkaKlavesnice, .image = ImageByte(21),
       .control = NumberEdit("DelkaKlavesniceEdit"),
       .check = Range(0, 8, "počet číslic klávesnice"),
       .settings = {"DelkaKlavesnice", 21}, .list = {"DelkaKlavesnice", 17, 0}},
      {.member = &R::CasKlavesnice, .image = ImageByte(22),
       .control = TenthsEdit("CasKlavesniceEdit"), .check = Range(0, 255, "čas klávesnice"),
       .settings = {"CasKlavesnice", 22}, .list = {"CasKlavesnice", 18, 30}, .newUnit = 30},
      {.member = &R::CasLED, .image = ImageByte(23),
       .control = TenthsEdit("CasLedEdit"), .check = Range(0, 255, "čas LED"),
       .settings = {"CasLED", 23}, .list = {"CasLED", 19, 30}},
      // The list file keeps the password and name in the unit's own keys.
      {.member = &R::Heslo, .image = ImageText(64, 16),
       .control = PasswordEdit("HesloEdit"),
       .settings = {"Heslo", 19}},
      {.member = &R::Popis, .image = ImageText(80, 16),
       .control = TextEdit("PopisEdit"),
       .settings = {"Popis", 20}, .newUnit = "Rozhrani ctecky"},

      {.member = &R::Volby, .image = ImageByte(3),
       .list = {"Config", 21, 0}},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("AutoOpenCB"),
       .settings = {"AutoOpen", 24}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("ZmenaReleCB"),
       .settings = {"ZmenaRele", 25}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("OdchoziZpravaCB"),
       .settings = {"OdchoziZprava", 26}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("InvertValuesCB"),
       .settings = {"InvertValues", 27}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("OdchodNemeniLEDCB"),
       .settings = {"OdchodNemeniLED", 28}},

      {.member = &R::DatoveLinky, .image = ImageByte(10),
       .list = {"InputConfig", 22, 3}, .newUnit = 3},
      {.member = &R::DatoveLinky, .bits = Bit(1), .control = CheckBox("PullUpRxD0CB"),
       .settings = {"PullUpRxD0", 29}},
      {.member = &R::DatoveLinky, .bits = Bit(3), .control = CheckBox("PullDownRxD0CB"),
       .settings = {"PullDownRxD0", 30}},
      {.member = &R::DatoveLinky, .bits = Bit(0), .control = CheckBox("PullUpTxD1CB"),
       .settings = {"PullUpTxD1", 31}},
      {.member = &R::DatoveLinky, .bits = Bit(2), .control = CheckBox("PullDownTxD1CB"),
       .settings = {"PullDownTxD1", 32}},
      {.member = &R::DatoveLinky, .bits = Bit(5), .control = CheckBox("InvertRxD0CB"),
       .settings = {"InvertRxD0", 33}},
      {.member = &R::DatoveLinky, .bits = Bit(4), .control = CheckBox("InvertTxD1CB"),
       .settings = {"InvertTxD1", 34}},
      {.member = &R::DatoveLinky, .bits = Bit(6), .control = CheckBox("RS232TXCB"),
       .settings = {"RS232TX", 35}},
      {.member = &R::DatoveLinky, .bits = Bit(7), .control = CheckBox("RS232RXCB"),
       .settings = {"RS232RX", 36}},

      // The window edits the current code table; the list file has it in the unit's keys.
      {.member = &R::CodeTable, .image = FlashBytes(0),
       .newUnit = CopyDefaultCodeTable},
  };
}

}  // namespace

// Every caller shares this one table. The function-local static is built on the first call, which
// C++ makes thread-safe, and lives until the program ends.
const FieldTable<TRozhraniCtecky>& RozhraniFields() {
  // The sizes fix the images that Pack makes. Bytes 1-23 hold settings, with Bitrate taking 19 and
  // 20, and Usporadani fills 32-63 after the reserved 24-31. Heslo takes 64-79 and Popis 80-95,
  // the last of the 96 bytes. The code table fills the 256 FLASH bytes from 0.
  static const FieldTable<TRozhraniCtecky> table{
      .eepromBytes = kRozhraniEepromBytes, .flashBytes = kRozhraniFlashBytes, .rows = Rows()};
  return table;
}

// UnpackFields sees only the table, so a member of TRozhraniCtecky that no row names is not read
// from the images.
void UnpackRozhraniImage(TRozhraniCtecky& record, const TDevMemory& image) {
  UnpackFields(RozhraniFields(), record, image);
}

TDevMemory PackRozhraniImage(const TRozhraniCtecky& record) {
  // Byte 0 is left at 0 here because no row names it. The bus address is put at
  // kRozhraniAddressByte when the image is written.
  return PackFields(RozhraniFields(), record);
}
