/*
 * Converts a Bluetooth reader's record to and from its EEPROM and FLASH memory image, and provides
 * the small text conversions its window uses. One table of rows, built once by BTFields, ties each
 * record member to its place in the image and, where a row has them, to a window control, a check,
 * a settings-file key and a ".seznam" key. PackBTImage and UnpackBTImage hand that table to
 * PackFields and UnpackFields. Two rows carry their own codecs: the device list, written into
 * FLASH as fixed-size entries closed by end-marker bytes, and the unit's code table, copied to the
 * start of FLASH. The remaining functions check and convert device IDs and comma lists of the
 * numbers 1 to 8.
 */
#include "data/CteckaBTImage.h"

#include <algorithm>
#include <cctype>

#include "platform/BuiltInDefaults.h"
#include "platform/PascalConv.h"

namespace {

using R = TCteckaBT;

// Byte offsets inside one device-list entry of kBTDeviceEntryBytes. Offsets 4 to 7 are not written
// by PackDeviceList and not read by UnpackDeviceList.
constexpr std::size_t kEntryVstup = 0;
constexpr std::size_t kEntryOdeslaniID = 1;
constexpr std::size_t kEntryPrikazOtevreni = 2;
constexpr std::size_t kEntryVolby = 3;
constexpr std::size_t kEntryTyp = 8;
constexpr std::size_t kEntryId = 9;
// The ID's digits as the unit holds them: 12 digits padded with "F" to 14.
constexpr std::size_t kIdStoredBytes = 7;
// Only the first 12 digits are read back. For example, "0123456789AB" is stored as 01 23 45 67 89
// AB FF, and unpacking drops the FF padding byte.
constexpr std::size_t kIdReadBytes = 6;

// Shared by the length checks of all three bus-message rows.
constexpr char kMsgMessageLength[] = "Chybně zadaná zpráva pro otevření (délka)";

// The "$" prefix makes TryStrToInt read the pair as hex. Anything that is not exactly two parsable
// characters, such as "G1", gives 0 rather than failing.
std::uint8_t HexPair(const std::string& pair) {
  const auto value = platform::TryStrToInt("$" + pair);
  return value && pair.size() == 2 ? static_cast<std::uint8_t>(*value) : 0;
}

// Grows FLASH to the full size with zeros, then writes at most kBTDeviceListMax devices; any
// further devices are dropped. A shorter list then cuts the image to BTFlashLength and closes the
// list with end markers.
void PackDeviceList(const R& record, TDevMemory& image) {
  image.FLASH.resize(kBTFlashMaxBytes, 0);
  const std::size_t count = std::min(record.Zarizeni.size(), kBTDeviceListMax);
  for (std::size_t i = 0; i < count; ++i) {
    const TKartaCteckyBT& device = record.Zarizeni[i];
    std::uint8_t* entry = image.FLASH.data() + kBTDeviceListAddress + i * kBTDeviceEntryBytes;
    entry[kEntryVstup] = device.Vstup;
    entry[kEntryOdeslaniID] = device.OdeslaniID;
    entry[kEntryPrikazOtevreni] = device.PrikazOtevreni;
    entry[kEntryVolby] = device.Volby;
    entry[kEntryTyp] = device.Typ;
    std::string digits = device.ID;
    // Pads with 'F' to 14 digits. An ID longer than 14 digits keeps its extra digits, but only the
    // first 14 reach the image.
    digits.resize(std::max(digits.size(), 2 * kIdStoredBytes), 'F');
    for (std::size_t b = 0; b < kIdStoredBytes; ++b) {
      entry[kEntryId + b] = HexPair(digits.substr(2 * b, 2));
    }
  }
  // A full list keeps kBTFlashMaxBytes and gets no end marker. UnpackDeviceList then stops after
  // kBTDeviceListMax entries instead.
  if (count < kBTDeviceListMax) {
    const std::size_t end = kBTDeviceListAddress + count * kBTDeviceEntryBytes;
    // BTFlashLength always returns at least two bytes more than end. The fill below therefore
    // writes at least two kBTDeviceListEnd bytes, and begin() + end stays inside the image.
    image.FLASH.resize(BTFlashLength(count));
    std::fill(image.FLASH.begin() + static_cast<std::ptrdiff_t>(end), image.FLASH.end(),
              kBTDeviceListEnd);
  }
}

// Rebuilds the list from scratch. It stops at the first entry whose first byte is the end marker,
// at an entry cut short, or after kBTDeviceListMax entries. An empty FLASH gives an empty list.
void UnpackDeviceList(R& record, const TDevMemory& image) {
  record.Zarizeni.clear();
  const std::vector<std::uint8_t>& flash = image.FLASH;
  for (std::size_t i = 0; i < kBTDeviceListMax; ++i) {
    const std::size_t at = kBTDeviceListAddress + i * kBTDeviceEntryBytes;
    // A last entry cut short is no entry.
    if (at + kBTDeviceEntryBytes > flash.size() || flash[at] == kBTDeviceListEnd) break;
    TKartaCteckyBT& device = record.Zarizeni.emplace_back();
    device.Vstup = flash[at + kEntryVstup];
    device.OdeslaniID = flash[at + kEntryOdeslaniID];
    device.PrikazOtevreni = flash[at + kEntryPrikazOtevreni];
    device.Volby = flash[at + kEntryVolby];
    device.Typ = flash[at + kEntryTyp];
    // Reads 6 of the 7 stored ID bytes, so a device packed and unpacked again comes back with its
    // 12 digits and without the "F" padding.
    for (std::size_t b = 0; b < kIdReadBytes; ++b) {
      device.ID += platform::IntToHex(flash[at + kEntryId + b], 2);
    }
  }
}

// Rows in the order "Změnit" checks the controls; the settings-file keys are
// the controls' names with their place in the file (the window writes each
// into the section of its tab), the ".seznam" keys carry theirs. The target
// arrays are shown in grids and written to the files by the window, the
// device list by the window and its own rows in the ".seznam" block.
std::vector<FieldRow<R>> Rows() {
  // Each row names a record member and its image place (byte, word, text, byte run or custom
  // codec). Optionally it also names a control, a check, a settings key with its place, a
  // ".seznam" key with its place and value, and a value for a new unit. Volby appears several
  // times: one whole-byte row for the image and list, plus six single-bit rows for the check
  // boxes.
  return {
      {.member = &R::Oznamovat, .image = ImageByte(1),
       .control = NumberEdit("OznamovatEdit"), .check = Range(0, 255, "Oznamovat"),
       .settings = {"OznamovatEdit", 1}, .list = {"TargetID", 1, 1}, .newUnit = 7},
      {.member = &R::CasRele, .image = ImageByte(6),
       .control = TenthsEdit("CasReleEdit"), .check = Range(1, 255, "Čas relé"),
       .settings = {"CasReleEdit", 22}, .list = {"CasRele", 4, 30}, .newUnit = 50},
      {.member = &R::AutoOpen, .image = ImageByte(5),
       .control = TenthsEdit("AutoOpenEdit"), .check = Range(0, 255, "Automatické otevření"),
       .settings = {"AutoOpenEdit", 23}, .list = {"AutoOpen", 2, 0}},
      {.member = &R::SifrovaneOtevreni, .image = ImageByte(16),
       .control = NumberEdit("SifrovaneOtevreniEdit"),
       .check = Range(0, 255, "Cíl šifrovaného otevření"),
       .settings = {"SifrovaneOtevreniEdit", 8}, .list = {"SifrovaneOtevreni", 8, 0}},
      {.member = &R::ZpravaZJednotky, .image = ImageByte(15),
       .control = CodedCombo("ZpravaZJednotkyCB", kMessageTypeList),
       .check = OwnMessage(0, 255, "Chybně zadaný typ zprávy z jednotky (0-255)"),
       .settings = {"ZpravaZJednotkyCB", 3}, .list = {"ZpravaZJednotky", 3, 153},
       .newUnit = 153},
      {.member = &R::Nahrada, .image = ImageByte(13),
       .control = CodedCombo("NahradaCB", kCardTypeList),
       .check = OwnMessage(0, 255, "Chybně zadaná náhrada (0-255)"),
       .settings = {"NahradaCB", 4}, .list = {"Nahrada", 6, 0}},
      {.member = &R::DefaultLED, .image = ImageByte(7),
       .control = CodedCombo("DefaultLEDCB", kBTLedList),
       .check = OwnMessage(0, 255, kMsgBadDefaultLed),
       .settings = {"DefaultLEDCB", 5}, .list = {"DefaultLED", 9, 0}},
      {.member = &R::Sifrovani, .image = ImageByte(2),
       .control = IndexList("SifrovaniCB"), .check = Range(0, 255, "Šifrování komunikace"),
       .settings = {"SifrovaniCB", 6}, .list = {"Sifrovani", 7, 0}},
      {.member = &R::PristupZamku, .image = ImageByte(14),
       .control = IndexList("PristupZamkuCB"), .check = Range(0, 255, "Přístup k zámku"),
       .settings = {"PristupZamkuCB", 7}, .list = {"PristupZamku", 5, 0}},
      {.member = &R::BTAuth, .image = ImageByte(8),
       .control = IndexList("BTAuthCB"), .check = Range(0, 5, "Autentikace"),
       .settings = {"BTAuthCB", 13}, .list = {"BTAuthentication", 24, 0}},
      {.member = &R::BTFeatures, .image = ImageWord(9),
       .control = HexRangeEdit("BTFeaturesEdit"), .check = Range(0, 65535, "Vlastnosti BT"),
       .settings = {"BTFeaturesEdit", 14}, .list = {"BTFeatures", 25, 0}},
      {.member = &R::BTServices, .image = ImageByte(11),
       .control = HexRangeEdit("BTServices"), .check = Range(0, 255, "Služby"),
       .settings = {"BTServices", 15}, .list = {"BTServices", 26, 128}, .newUnit = 128},
      {.member = &R::BTPower, .image = ImageByte(12),
       .control = IndexList("BTPowerCB"), .check = Range(0, 5, "Výkon BT"),
       .settings = {"BTPowerCB", 16}, .list = {"BTPower", 27, 0}},
      {.member = &R::ZmenaDelky, .image = ImageByte(21),
       .control = NumberEdit("ZmenaDelkyEdit"), .check = Range(0, 8, "Změna délky"),
       .settings = {"ZmenaDelkyEdit", 25}, .list = {"ZmenaDelky", 14, 0}},
      {.member = &R::CasBT, .image = ImageByte(22),
       .control = NumberEdit("CasBTEdit"), .check = Range(1, 255, "Čas spojení BT"),
       .settings = {"CasBTEdit", 28}, .list = {"CasBT", 15, 5}, .newUnit = 5},
      {.member = &R::Preposilat, .image = ImageByte(17),
       .control = NumberEdit("PreposilatEdit"), .check = Range(0, 255, "Přeposílat BT"),
       .settings = {"PreposilatEdit", 24}, .list = {"Preposilat", 10, 1}},
      // The window checks the PIN's digits and length itself.
      {.member = &R::BTPin, .image = ImageText(96, 8),
       .control = PasswordEdit("BTPinEdit"),
       .settings = {"BTPinEdit", 17}, .list = {"PIN", 23, platform::DefaultBluetoothPin},
       .newUnit = platform::DefaultBluetoothPin},

      {.member = &R::ZpravaOtevreni, .image = ImageBytes(24),
       .control = BusMessageEdit("ZpravaOtevreniEdit"),
       .check = OwnMessages("Chybně zadaná zpráva pro otevření (hex)", kMsgMessageLength),
       .settings = {"ZpravaOtevreniEdit", 9}, .list = {"ZpravaOtevreni", 18, ""}},
      {.member = &R::ZpravaZavreni, .image = ImageBytes(40),
       .control = BusMessageEdit("ZpravaZavreniEdit"),
       .check = OwnMessages("Chybně zadaná zpráva pro otevření (hex)", kMsgMessageLength),
       .settings = {"ZpravaZavreniEdit", 10}, .list = {"ZpravaZavreni", 19, ""}},
      {.member = &R::Heslo, .image = ImageText(56, 16),
       .control = PasswordEdit("HesloEdit"),
       .settings = {"HesloEdit", 11}, .list = {"KHeslo", 22, platform::DefaultPassword},
       .newUnit = platform::DefaultPassword},
      {.member = &R::Popis, .image = ImageText(72, 24),
       .control = TextEdit("PopisEdit"),
       .settings = {"PopisEdit", 12}, .list = {"KPopis", 21, "Čtečka Bluetooth"},
       .newUnit = "Čtečka bluetooth"},

      {.member = &R::Volby, .image = ImageByte(3),
       .list = {"Konfigurace1", 16, 4}, .newUnit = 12},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("PotvrzeniSeznamuBT"),
       .settings = {"PotvrzeniSeznamuBT", 26}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("ZmenaReleCB"),
       .settings = {"ZmenaReleCB", 18}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("PovolitBTKonfigCB"),
       .settings = {"PovolitBTKonfigCB", 19}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("HlasitChybyBTCB"),
       .settings = {"HlasitChybyBTCB", 20}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("HlasitChybyVorlenCB"),
       .settings = {"HlasitChybyVorlenCB", 21}},
      {.member = &R::Volby, .bits = Bit(5), .control = CheckBox("PreposilatCB"),
       .settings = {"PreposilatCB", 27}},
      // No control shows it: "Změnit" keeps what the entry has.
      {.member = &R::Volby2, .image = ImageByte(4),
       .list = {"Konfigurace2", 17, 0}},

      {.member = &R::CilOdesilaniID, .image = ImageBytes(104)},
      {.member = &R::CilPrikazOtevreni, .image = ImageBytes(112)},

      {.member = &R::SifrovaniSeznamu, .image = ImageByte(18),
       .control = IndexList("SifrovaniSezCB"), .check = Range(0, 255, "Šifrování seznamu"),
       .settings = {"SifrovaniSezCB", 29}, .list = {"SifrovaniSeznamu", 11, 0}},
      {.member = &R::OpenCommand, .image = ImageByte(19),
       .control = HexRangeEdit("OpenCommandEdit"), .check = Range(0, 255, "ByteID pro otevření"),
       .settings = {"OpenCommandEdit", 30}, .list = {"OpenCommand", 12, 11}, .newUnit = 3},
      {.member = &R::OpenParam, .image = ImageByte(20),
       .control = HexRangeEdit("OpenParamEdit"), .check = Range(0, 255, "Parametr pro otevření"),
       .settings = {"OpenParamEdit", 31}, .list = {"OpenParam", 13, 0}, .newUnit = 1},
      {.member = &R::DefinovanaZprava, .image = ImageBytes(120),
       .control = BusMessageEdit("DefinovanaZpravaEdit"),
       .check = OwnMessages("Chybně zadaná definovaná zpráva (hex)", kMsgMessageLength),
       .settings = {"DefinovanaZpravaEdit", 32}, .list = {"DefinovanaZprava", 20, ""}},

      // Sizes the FLASH image, so it comes before the code table.
      {.image = ImageCustom(), .codec = {.pack = PackDeviceList, .unpack = UnpackDeviceList}},
      // The window edits the current code table; the list file has it in the unit's keys.
      {.member = &R::CodeTable, .image = ImageCustom(), .newUnit = CopyDefaultCodeTable,
       .codec = {.pack =
                     [](const R& r, TDevMemory& image) {
                       // Copies the table's bytes to the first FLASH bytes. This relies on FLASH
                       // already being long enough, which the device-list row ensures.
                       std::copy(r.CodeTable.begin(), r.CodeTable.end(), image.FLASH.begin());
                     },
                 .unpack =
                     [](R& r, const TDevMemory& image) {
                       // A FLASH image shorter than the table leaves CodeTable as it was instead
                       // of reading past the end.
                       if (image.FLASH.size() < r.CodeTable.size()) return;
                       std::copy_n(image.FLASH.begin(), r.CodeTable.size(), r.CodeTable.begin());
                     }}},
  };
}

}  // namespace

// A function-local static: the rows are built on the first call only, and pack and unpack then
// share the same table.
const FieldTable<TCteckaBT>& BTFields() {
  // The FLASH image's size is the device list's: no padding.
  static const FieldTable<TCteckaBT> table{
      .eepromBytes = kBTEepromBytes, .flashBytes = 0, .rows = Rows()};
  return table;
}

// Rounds end + 1 down to a multiple of kBlock (a power of two, for the mask), then adds one block.
// With a block of 16 and end 40: (41 & ~15) + 16 = 48. End 47 gives 64. So the result is always 2
// to kBlock + 1 bytes past the list.
std::size_t BTFlashLength(std::size_t devices) {
  if (devices >= kBTDeviceListMax) return kBTFlashMaxBytes;
  const std::size_t end = kBTDeviceListAddress + devices * kBTDeviceEntryBytes;
  constexpr auto kBlock = static_cast<std::size_t>(kReaderImageBlock);
  return ((end + 1) & ~(kBlock - 1)) + kBlock;
}

// An EEPROM shorter than kBTEepromBytes leaves the record untouched. A short FLASH is left to the
// device-list and code-table unpackers, which each handle it.
void UnpackBTImage(TCteckaBT& record, const TDevMemory& image) {
  if (image.EEPROM.size() < static_cast<std::size_t>(kBTEepromBytes)) return;
  UnpackFields(BTFields(), record, image);
}

TDevMemory PackBTImage(const TCteckaBT& record) {
  return PackFields(BTFields(), record);
}

// Accepts exactly 12 characters whose pairs each parse as hex. "0123456789AB" passes, while an 11-
// or 14-character ID fails.
bool IsHexDeviceId(const std::string& text) {
  if (text.size() != 12) return false;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    if (!platform::TryStrToInt("$" + text.substr(at, 2))) return false;
  }
  return true;
}

// Turns "1,3,8" into bits 0, 2 and 7, giving 133. A duplicate sets its bit once. An empty text
// gives 0. An empty piece ends the list, so "1,,3" gives 1. Only the first 8 pieces are read. Any
// piece that is not a number from 1 to 8 gives -1.
std::int32_t ParseNumberListMask(const std::string& text) {
  constexpr std::size_t kFields = 8;
  std::int32_t mask = 0;
  std::size_t start = 0;
  for (std::size_t field = 0; field < kFields && start <= text.size(); ++field) {
    const std::size_t comma = text.find(',', start);
    const std::string piece =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (piece.empty()) break;
    const auto number = platform::TryStrToInt(piece);
    if (!number || *number < 1 || *number > 8) return -1;
    mask |= 1 << (*number - 1);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return mask;
}

// Lists the set bits 0 to 7 as 1-based numbers in ascending order: 133 gives "1,3,8", 0 gives "",
// and -1 gives "1,2,3,4,5,6,7,8".
std::string MaskToNumberList(std::int32_t mask) {
  std::string list;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(mask & (1 << bit))) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(bit + 1);
  }
  return list;
}

// Compares IDs without regard to case, so "0a1b" equals "0A1B". The cast to unsigned char keeps
// std::toupper defined for characters above 127.
bool SameDeviceId(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}
