/*
 * Builds the RFID reader's field table once and moves a record to and from its 115-byte EEPROM and
 * 256-byte FLASH images. Rows() first lists the fixed settings, the option word with its bit
 * boxes, and the whole target and command arrays. It then adds one row per target ID and per
 * command, generated from kTargets, followed by the "Otevírání" rows and the code table. Unpacking
 * reads into a copy and commits the settings and the code table separately, each only when its
 * memory is long enough; packing is the plain table packer.
 */
#include "data/CteckaRFIDImage.h"

#include <array>

#include "platform/BuiltInDefaults.h"

namespace {

using R = TCteckaRFID;

// Short names for the two ".Ctecka" sections; a row's settings key names which tab's section it is
// written under.
constexpr const char* kSection = kRfidConfigSection;
constexpr const char* kOpening = kRfidOpeningSection;

// Names for one open target: the edit and combo the generated rows bind, and the captions used in
// their 0-255 range checks.
struct TargetNames {
  const char* idEdit;
  const char* idCaption;
  const char* commandCombo;
  const char* commandCaption;
};
// Entry n serves target n+1; its size ties this table to kReaderOpenTargetCount.
constexpr std::array<TargetNames, kReaderOpenTargetCount> kTargets{{
    {"ZarizeniEdit1", "Zařízení 1 ID", "PrikazCB1", "Zařízení 1 příkaz"},
    {"ZarizeniEdit2", "Zařízení 2 ID", "PrikazCB2", "Zařízení 2 příkaz"},
    {"ZarizeniEdit3", "Zařízení 3 ID", "PrikazCB3", "Zařízení 3 příkaz"},
    {"ZarizeniEdit4", "Zařízení 4 ID", "PrikazCB4", "Zařízení 4 příkaz"},
    {"ZarizeniEdit5", "Zařízení 5 ID", "PrikazCB5", "Zařízení 5 příkaz"},
    {"ZarizeniEdit6", "Zařízení 6 ID", "PrikazCB6", "Zařízení 6 příkaz"},
    {"ZarizeniEdit7", "Zařízení 7 ID", "PrikazCB7", "Zařízení 7 příkaz"},
    {"ZarizeniEdit8", "Zařízení 8 ID", "PrikazCB8", "Zařízení 8 příkaz"},
}};
// Settings-file places of the tab "Otevírání": the two messages, the eight
// commands, the eight targets, then the open byte, its parameter, the
// enciphered-opening target and the LED order.
constexpr int kFirstCommandKey = 30;
// With eight targets, the commands take places 30-37 and the targets 38-45, which leaves 46-49 for
// the open byte, its parameter, the enciphered-opening target and the LED order, as the rows below
// use.
constexpr int kFirstTargetKey = kFirstCommandKey + static_cast<int>(kReaderOpenTargetCount);

// Rows in the order "Změnit" checks the controls; the settings-file and
// ".seznam" keys carry their place in their file (the settings file's first
// key is IDEdit, the bus address, which is no field of the record). Each
// row: the member and its image place; the control and its check; the keys
// and a new unit's value. EEPROM bytes 22-23 are reserved.
std::vector<FieldRow<R>> Rows() {
  // Most values are single bytes. The option word takes two bytes from 5, Usporadani a byte list
  // from 24, and the password and name 16 each at 80 and 96. PeriodaCtecky's range 50-2550 is ten
  // times 5-255, the same factor given to its control. Heslo's list default and a new unit's
  // password both come from platform::DefaultPassword.
  std::vector<FieldRow<R>> rows{
      {.member = &R::Oznamovat, .image = ImageByte(1), .control = NumberEdit("OznamovatEdit"),
       .check = Range(0, 255, "Oznamovat"), .settings = {"OznamovatEdit", 2, kSection},
       .list = {"Oznamovat", 1, 1}, .newUnit = 1},
      {.member = &R::ZapomenutiKarty, .image = ImageByte(16),
       .control = TenthsSpinEdit("ZapomenutiKartyEdit"),
       .settings = {"ZapomenutiKartyEdit", 9, kSection}, .list = {"ZapomenutiKarty", 15, 10},
       .newUnit = 10},
      {.member = &R::CasRele, .image = ImageByte(3), .control = TenthsSpinEdit("CasReleEdit"),
       .settings = {"CasReleEdit", 6, kSection}, .list = {"CasRele", 3, 30},
       .newUnit = 30},
      {.member = &R::DefaultLED, .image = ImageByte(7),
       .control = CodedCombo("DefaultLEDCB", kRfidLedList),
       .check = OwnMessage(0, 255, kMsgBadDefaultLed),
       .settings = {"DefaultLEDCB", 8, kSection}, .list = {"DefaultLED", 6, 16}, .newUnit = 16},
      {.member = &R::AutoOpen, .image = ImageByte(4), .control = TenthsSpinEdit("AutoOpenEdit"),
       .settings = {"AutoOpenEdit", 12, kSection}, .list = {"AutoOpen", 4, 0}},
      {.member = &R::sndOpen, .image = ImageByte(13), .control = NumberEdit("sndOpenEdit"),
       .check = Range(0, 255, "Zvuk otevření"), .settings = {"sndOpenEdit", 3, kSection},
       .list = {"sndOpen", 12, 21}, .newUnit = 21},
      {.member = &R::sndDenied, .image = ImageByte(14), .control = NumberEdit("sndDeniedEdit"),
       .check = Range(0, 255, "Zvuk zamítnutí"), .settings = {"sndDeniedEdit", 4, kSection},
       .list = {"sndDenied", 13, 22}, .newUnit = 22},
      {.member = &R::sndAutoOpen, .image = ImageByte(12), .control = NumberEdit("sndAutoOpenEdit"),
       .check = Range(0, 255, "Zvuk auto otevření"), .settings = {"sndAutoOpenEdit", 5, kSection},
       .list = {"sndAutoOpen", 11, 17}, .newUnit = 17},
      {.member = &R::PeriodaCtecky, .image = ImageByte(15),
       .control = ScaledNumberEdit("PeriodaCteckyEdit", 10),
       .check = Range(50, 2550, "Perioda čtečky"), .settings = {"PeriodaCteckyEdit", 7, kSection},
       .list = {"PeriodaCtecky", 14, 20}, .newUnit = 20},
      {.member = &R::JasModreLED, .image = ImageByte(20), .control = NumberEdit("JasModreLEDEdit"),
       .check = Range(0, 255, "Jas modré LED"), .settings = {"JasModreLEDEdit", 11, kSection},
       .list = {"JasLED", 19, 255}, .newUnit = 255},
      {.member = &R::HavarieDevice, .image = ImageByte(21),
       .control = NumberEdit("HavarieDeviceEdit"), .check = Range(0, 255, "Zařízení pro havárii"),
       .settings = {"HavarieDeviceEdit", 10, kSection}, .list = {"HavarieDevice", 20, 0}},
      {.member = &R::Nahrada, .image = ImageByte(11),
       .control = CodedCombo("NahradaCB", kCardTypeList),
       .check = OwnMessage(0, 255, "Chyba - Náhrada typu karty (0-255)"),
       .settings = {"NahradaCB", 15, kSection}, .list = {"Nahrada", 10, 0}},
      {.member = &R::ZmenaDelky, .image = ImageByte(10), .control = SpinEdit("ZmenaDelkyEdit"),
       .settings = {"ZmenaDelkyEdit", 16, kSection}, .list = {"ZmenaDelky", 9, 0}},
      {.member = &R::Sifrovani, .image = ImageByte(8), .control = IndexList("SifrovaniCB"),
       .check = Range(0, 255, "Šifrování komunikace"), .settings = {"SifrovaniCB", 17, kSection},
       .list = {"Sifrovani", 7, 0}},
      {.member = &R::PristupZamku, .image = ImageByte(9), .control = IndexList("PristupZamkuCB"),
       .check = Range(0, 255, "Přístup k zámku"), .settings = {"PristupZamkuCB", 18, kSection},
       .list = {"PristupZamku", 8, 0}},
      {.member = &R::ZpravaZJednotky, .image = ImageByte(2),
       .control = CodedCombo("ZpravaZJednotkyCB", kMessageTypeList),
       .check = OwnMessage(0, 255, "Chyba - Typ zprávy z jednotky (0-255)"),
       .settings = {"ZpravaZJednotkyCB", 19, kSection}, .list = {"ZpravaZJednotky", 2, 153},
       .newUnit = 153},
      {.member = &R::Usporadani, .image = ImageBytes(24), .control = ByteListEdit("UsporadaniEdit"),
       .check = OwnMessage("Chyba Uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)"),
       .settings = {"UsporadaniEdit", 20, kSection}, .list = {"Usporadani", 21, ""},
       .newUnit = CountFromOne},
      {.member = &R::Heslo, .image = ImageText(80, 16), .control = PasswordEdit("HesloEdit"),
       .settings = {"HesloEdit", 13, kSection},
       .list = {"Heslo", 27, platform::DefaultPassword}, .newUnit = platform::DefaultPassword},
      {.member = &R::Popis, .image = ImageText(96, 16), .control = TextEdit("PopisEdit"),
       .settings = {"PopisEdit", 14, kSection}, .list = {"Popis", 28, "Čtečka RFID"},
       .newUnit = "Čtečka RFID"},

      // The option word; the check boxes show bits 0-6, "Změnit" keeps the others.
      {.member = &R::Volby, .image = ImageWord(5), .list = {"Config", 5, 68}, .newUnit = 68},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("OpenEncryptedInfoCB"),
       .settings = {"OpenEncryptedInfoCB", 21, kSection}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("ZmenaReleCB"),
       .settings = {"ZmenaReleCB", 22, kSection}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("OdchoziZpravaCB"),
       .settings = {"OdchoziZpravaCB", 23, kSection}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("InvertValuesCB"),
       .settings = {"InvertValuesCB", 24, kSection}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("OdchodNemeniLEDCB"),
       .settings = {"OdchodNemeniLEDCB", 25, kSection}},
      {.member = &R::Volby, .bits = Bit(5), .control = CheckBox("OdchoziOtevreniCB"),
       .settings = {"OdchoziOtevreniCB", 26, kSection}},
      {.member = &R::Volby, .bits = Bit(6), .control = CheckBox("PovolitHavarieCB"),
       .settings = {"PovolitHavarieCB", 27, kSection}},

      // Open-command targets and their commands, interleaved in the image.
      {.member = &R::Zarizeni, .image = ImageBytes(64, 2), .list = {"OteviraniZarizeni", 24, "00"}},
      {.member = &R::Prikaz, .image = ImageBytes(65, 2),
       .list = {"OteviraniPrikazy", 25, "0202020202020202"}},
  };
  // These rows have no image place or list key: the whole-array Zarizeni row above moves the
  // targets in the image and in the ".seznam" block. Each of these rows ties one element to its
  // edit, its range check and its place in "Otevírání"; for example, n = 2 binds Zarizeni[2] to
  // ZarizeniEdit3 at place 40.
  for (std::size_t n = 0; n < kReaderOpenTargetCount; ++n) {
    const TargetNames& names = kTargets[n];
    // The index is cast once so that its sum with kFirstTargetKey or kFirstCommandKey stays an
    // int.
    const int place = static_cast<int>(n);
    rows.push_back({.member = ElementMember<R>(&R::Zarizeni, n),
                    .control = NumberEdit(names.idEdit),
                    .check = Range(0, 255, names.idCaption),
                    .settings = {names.idEdit, kFirstTargetKey + place, kOpening}});
  }
  // The command rows come after all the target rows, so "Změnit" checks the eight IDs first, even
  // though the command keys 30-37 precede the targets' 38-45 in the file; for example, n = 0 binds
  // Prikaz[0] to PrikazCB1 at place 30.
  for (std::size_t n = 0; n < kReaderOpenTargetCount; ++n) {
    const TargetNames& names = kTargets[n];
    const int place = static_cast<int>(n);
    rows.push_back({.member = ElementMember<R>(&R::Prikaz, n),
                    .control = IndexList(names.commandCombo),
                    .check = Range(0, 255, names.commandCaption),
                    .settings = {names.commandCombo, kFirstCommandKey + place, kOpening}});
  }
  // The two messages take places 28 and 29, just before the commands. The open byte, its parameter
  // and the enciphered-opening target are number edits with 0-255 checks. The code table row has
  // no control or key, only its FLASH place and a new unit's copy.
  const std::vector<FieldRow<R>> opening{
      {.member = &R::ZpravaOtevreni, .image = ImageBytes(32),
       .control = BusMessageEdit("ZpravaOtevreniEdit"), .check = {.caption = "Zpráva pro otevření"},
       .settings = {"ZpravaOtevreniEdit", 28, kOpening}, .list = {"ZpravaOtevreni", 22, "00"}},
      {.member = &R::ZpravaZavreni, .image = ImageBytes(48),
       .control = BusMessageEdit("ZpravaZavreniEdit"), .check = {.caption = "Zpráva pro zavření"},
       .settings = {"ZpravaZavreniEdit", 29, kOpening}, .list = {"ZpravaZavreni", 23, "00"}},
      {.member = &R::OpenByteID, .image = ImageByte(18), .control = HexNumberEdit("OpenByteIDEdit"),
       .check = Range(0, 255, "Byte ID pro otevření (hex)"),
       .settings = {"OpenByteIDEdit", 46, kOpening}, .list = {"OpenByteID", 17, 3}, .newUnit = 3},
      {.member = &R::OpenByteValue, .image = ImageByte(19),
       .control = HexNumberEdit("OpenByteValueEdit"),
       .check = Range(0, 255, "Byte parametr pro otevření (hex)"),
       .settings = {"OpenByteValueEdit", 47, kOpening}, .list = {"OpenByteValue", 18, 1},
       .newUnit = 1},
      {.member = &R::SifrovaneOtevreni, .image = ImageByte(17),
       .control = NumberEdit("SifrovaneOtevreniEdit"),
       .check = Range(0, 255, "Cíl šifrovaného otevření"),
       .settings = {"SifrovaneOtevreniEdit", 48, kOpening}, .list = {"SifrovaneOtev", 16, 0}},
      // Read as unsigned values, as they are shown.
      {.member = &R::ZmenaLED, .image = ImageBytes(112), .control = ByteListEdit("ZmenaLEDEdit"),
       .check = OwnMessage("Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)"),
       .settings = {"ZmenaLEDEdit", 49, kOpening}, .list = {"ZmenaLED", 26, ""}},

      // The window edits the current code table; the list file has it in the unit's keys.
      {.member = &R::CodeTable, .image = FlashBytes(0), .newUnit = CopyDefaultCodeTable},
  };
  // Appended last, so these controls are checked after the generated target and command rows.
  rows.insert(rows.end(), opening.begin(), opening.end());
  return rows;
}

}  // namespace

// Built on the first call from Rows() and kept; the table also carries both image lengths.
const FieldTable<TCteckaRFID>& CteckaRFIDFields() {
  static const FieldTable<TCteckaRFID> table{
      .eepromBytes = kRfidEepromBytes, .flashBytes = kRfidFlashBytes, .rows = Rows()};
  return table;
}

void UnpackCteckaRFIDImage(TCteckaRFID& record, const TDevMemory& image) {
  // Unpacks into a copy of the record, so members the images do not hold keep their values and a
  // short EEPROM can be ignored as a whole.
  TCteckaRFID read = record;
  UnpackFields(CteckaRFIDFields(), read, image);
  // The code table is picked by FLASH length alone: with 256 bytes or more it is the one just
  // read, otherwise it is the record's own.
  const CodeTableArray table =
      image.FLASH.size() >= static_cast<std::size_t>(kRfidFlashBytes) ? read.CodeTable
                                                                       : record.CodeTable;
  // The other fields are committed only from a full EEPROM. A 100-byte EEPROM with a 256-byte
  // FLASH changes just the code table, while a 115-byte EEPROM with an empty FLASH changes
  // everything except the code table.
  if (image.EEPROM.size() >= static_cast<std::size_t>(kRfidEepromBytes)) record = std::move(read);
  // Set after the move because the copy's code table came from the read even when the FLASH was
  // too short.
  record.CodeTable = table;
}

TDevMemory PackCteckaRFIDImage(const TCteckaRFID& record) {
  return PackFields(CteckaRFIDFields(), record);
}
