/*
 * Describes every PN512 setting once, as rows that tie a record member to its place in the FLASH
 * image, its editor control and check, its ".Ctecka" and ".seznam" keys and its new-unit value.
 * The table then moves settings between a record and an image. Rows() builds the list in check
 * order: a first batch, then the open-target rows from AddTargets, then a second batch.
 * PN512Fields() keeps that list in one static table that every caller shares. UnpackPN512Image and
 * PackPN512Image pass the table to UnpackFields and PackFields, and both keep the bus address byte
 * and the bytes from kPN512SettingsEnd out of the exchange.
 */
#include "data/PN512Image.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/BuiltInDefaults.h"

namespace {

using R = TCteckaPN512;

// Shared by the opening and closing message rows, so a bad entry in either edit reports this same
// text.
constexpr char kMsgBadMessage[] = "Chybně zadaná zpráva pro otevření";


// Takes the place by value and returns the copy with memory set to Flash; every image place in
// this table goes through it, so each row's bytes lie in the FLASH image.
constexpr ImagePlace Flash(ImagePlace place) {
  place.memory = ImageMemory::Flash;
  return place;
}

// Sets every bit of the permission bytes: with kPN512PovoleniBytes at 15, that is 15 × 8 = 120
// bits, so a new unit starts with permission rows 1 to 120 all enabled, the same as the thirty F
// digits of the row's .seznam default.
void FillPermissions(std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
}

// Zeroes the whole span first, then copies the text, cut to the span's size by std::min; for the
// 24-byte PevnaCast the 10 characters land in bytes 0-9 and bytes 10-23 stay 0.
void FixedPartOfNewUnit(std::span<std::uint8_t> bytes) {
  constexpr std::string_view kPevnaCast = "Prumyslova";
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy_n(kPevnaCast.begin(), std::min(kPevnaCast.size(), bytes.size()), bytes.begin());
}

// Every target opens by "brControl (1)".
void CommandsOfNewUnit(std::span<std::uint8_t> bytes) {
  // The 2 in all eight elements matches the "0202020202020202" .seznam default of the command row.
  std::fill(bytes.begin(), bytes.end(), 2);
}

// The eight open-command targets: an ID and a command each, the IDs and
// commands interleaved in the image.
void AddTargets(std::vector<FieldRow<R>>& rows) {
  // The four tables are indexed by target n from 0 to 7, and both loops below read element n of
  // every table, so each must keep eight entries.
  static const char* const kIdEdits[] = {"ZarizeniEdit1", "ZarizeniEdit2", "ZarizeniEdit3",
                                         "ZarizeniEdit4", "ZarizeniEdit5", "ZarizeniEdit6",
                                         "ZarizeniEdit7", "ZarizeniEdit8"};
  static const char* const kCommandLists[] = {"PrikazCB1", "PrikazCB2", "PrikazCB3", "PrikazCB4",
                                              "PrikazCB5", "PrikazCB6", "PrikazCB7", "PrikazCB8"};
  static const char* const kIdCaptions[] = {"Zařízení 1 ID", "Zařízení 2 ID", "Zařízení 3 ID",
                                            "Zařízení 4 ID", "Zařízení 5 ID", "Zařízení 6 ID",
                                            "Zařízení 7 ID", "Zařízení 8 ID"};
  static const char* const kCommandCaptions[] = {
      "Zařízení 1 příkaz", "Zařízení 2 příkaz", "Zařízení 3 příkaz", "Zařízení 4 příkaz",
      "Zařízení 5 příkaz", "Zařízení 6 příkaz", "Zařízení 7 příkaz", "Zařízení 8 příkaz"};
  // The whole-array rows carry the image place and the .seznam key but no control; the element
  // rows added below bring the controls, checks and .Ctecka keys. IDs start at byte 440 and
  // commands at 441, so target n sits at 440 + 2(n-1) and 441 + 2(n-1), and target 8 ends at 455,
  // just before OpenByteID at 456.
  rows.push_back({.member = ByteArrayMember<R>(&R::Zarizeni), .image = Flash(ImageBytes(440, 2)),
                  .list = {"OteviraniZarizeni", 35, "00"}});
  rows.push_back({.member = ByteArrayMember<R>(&R::Prikaz), .image = Flash(ImageBytes(441, 2)),
                  .list = {"OteviraniPrikazy", 36, "0202020202020202"},
                  .newUnit = CommandsOfNewUnit});
  // ID edits get .Ctecka keys 27 + 2n, the odd numbers 27 to 41, and the command lists get 28 +
  // 2n, the even numbers 28 to 42. The keys alternate by target, but the rows, and with them the
  // checks, run through all eight IDs before any command.
  for (int n = 0; n < 8; ++n) {
    rows.push_back({.member = ElementMember<R>(&R::Zarizeni, n), .control = IntFieldEdit(kIdEdits[n]),
                    .check = Range(0, 255, kIdCaptions[n]),
                    .settings = {kIdEdits[n], 27 + 2 * n, kPN512TabOtevirani}});
  }
  // Target 1's list gets key 28 and target 8's gets 42, which leaves 43 free for OpenByteID.
  for (int n = 0; n < 8; ++n) {
    rows.push_back({.member = ElementMember<R>(&R::Prikaz, n), .control = IndexList(kCommandLists[n]),
                    .check = Range(0, 255, kCommandCaptions[n]),
                    .settings = {kCommandLists[n], 28 + 2 * n, kPN512TabOtevirani}});
  }
}

// Rows in the order "Změnit" checks the controls; the ".Ctecka" keys carry
// their place in the file and their section (a tab's caption), the ".seznam"
// keys theirs (17 is the option word with the two bytes after it, which is
// no row). Rows without a member are chip-tab controls, in the settings file only.
std::vector<FieldRow<R>> Rows() {
  // The first batch runs from the code table to the closing message. From byte 257 the places step
  // on by each member's size: CasRele's word takes 260-261, which is why its check tops out at
  // 65535; Usporadani's eight bytes take 273-280; the messages take 16 bytes each at 285 and 301.
  // ZmenaDelky is the only row here checked against 0 to 32 instead of a wider range.
  std::vector<FieldRow<R>> rows{
      {.member = ByteArrayMember<R>(&R::CodeTable), .image = Flash(ImageBytes(0)),
       .newUnit = CopyDefaultCodeTable},
      {.member = &R::Oznamovat, .image = Flash(ImageByte(257)),
       .control = IntFieldEdit("OznamovatEdit"), .check = Range(0, 255, "Oznamovat"),
       .settings = {"OznamovatEdit", 1, kPN512TabKonfigurace}, .list = {"Oznamovat", 1, 7}, .newUnit = 7},
      {.member = &R::TypOznameni, .image = Flash(ImageByte(258)),
       .control = IndexList("TypOznameniCB"), .check = Range(0, 255, "Typ oznámení"),
       .settings = {"TypOznameniCB", 2, kPN512TabKonfigurace}, .list = {"TypOznameni", 2, 0}, .newUnit = 2},
      {.member = &R::CasRele, .image = Flash(ImageWord(260)),
       .control = DecimalEdit("CasReleEdit", 1), .check = Range(1, 65535, "Čas relé"),
       .settings = {"CasReleEdit", 4, kPN512TabKonfigurace}, .list = {"CasRele", 4, 50}, .newUnit = 50},
      {.member = &R::DefaultLED, .image = Flash(ImageByte(269)),
       .control = CodedCombo("DefaultLEDCB", kRfidLedList),
       .check = OwnMessage(0, 255, kMsgBadDefaultLed),
       .settings = {"DefaultLEDCB", 15, kPN512TabKonfigurace}, .list = {"DefaultLED", 12, 0}},
      {.member = &R::sndAutoOpen, .image = Flash(ImageByte(270)),
       .control = IntFieldEdit("sndAutoOpenEdit"), .check = Range(0, 255, "Zvuk auto otevření"),
       .settings = {"sndAutoOpenEdit", 14, kPN512TabKonfigurace}, .list = {"sndAutoOpen", 13, 17},
       .newUnit = 17},
      {.member = &R::sndOpen, .image = Flash(ImageByte(271)),
       .control = IntFieldEdit("sndOpenEdit"), .check = Range(0, 255, "Zvuk otevření"),
       .settings = {"sndOpenEdit", 12, kPN512TabKonfigurace}, .list = {"sndOpen", 14, 21}, .newUnit = 21},
      {.member = &R::sndDenied, .image = Flash(ImageByte(272)),
       .control = IntFieldEdit("sndDeniedEdit"), .check = Range(0, 255, "Zvuk zamítnutí"),
       .settings = {"sndDeniedEdit", 13, kPN512TabKonfigurace}, .list = {"sndDenied", 15, 22}, .newUnit = 22},
      {.member = &R::Hlasitost, .image = Flash(ImageByte(263)),
       .control = IntFieldEdit("HlasitostEdit"), .check = Range(0, 255, "Hlasitost"),
       .settings = {"HlasitostEdit", 6, kPN512TabKonfigurace}, .list = {"Hlasitost", 6, 255}, .newUnit = 255},
      {.member = &R::AutoBeep, .image = Flash(ImageByte(264)),
       .control = DecimalEdit("AutoBeepEdit", 2), .check = Range(0, 255, "Automatické pípnutí"),
       .settings = {"AutoBeepEdit", 7, kPN512TabKonfigurace}, .list = {"AutoBeep", 7, 0}},
      {.member = ByteArrayMember<R>(&R::ZmenaLED), .image = Flash(ImageBytes(458)),
       .control = ByteListEdit("ZmenaLEDEdit"),
       .check = OwnMessage("Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)"),
       .settings = {"ZmenaLEDEdit", 23, kPN512TabKonfigurace}, .list = {"ZmenaLED", 37, "00"}},
      {.member = &R::Nahrada, .image = Flash(ImageByte(266)),
       .control = CodedCombo("NahradaCB", kCardTypeList),
       .check = OwnMessage(0, 255, "Chybně zadaná náhrada (0-255)"),
       .settings = {"NahradaCB", 8, kPN512TabKonfigurace}, .list = {"Nahrada", 9, 0}},
      {.member = &R::ZmenaDelky, .image = Flash(ImageByte(265)),
       .control = IntFieldEdit("ZmenaDelkyEdit"), .check = Range(0, 32, "Změna délky"),
       .settings = {"ZmenaDelkyEdit", 9, kPN512TabKonfigurace}, .list = {"ZmenaDelky", 8, 0}},
      {.member = &R::Sifrovani, .image = Flash(ImageByte(267)),
       .control = IndexList("SifrovaniCB"), .check = Range(0, 255, "Šifrování komunikace"),
       .settings = {"SifrovaniCB", 10, kPN512TabKonfigurace}, .list = {"Sifrovani", 10, 0}},
      {.member = &R::PristupZamku, .image = Flash(ImageByte(262)),
       .control = IndexList("PristupZamkuCB"), .check = Range(0, 255, "Přístup k zámku"),
       .settings = {"PristupZamkuCB", 5, kPN512TabKonfigurace}, .list = {"PristupZamku", 5, 0}},
      {.member = &R::ZpravaZJednotky, .image = Flash(ImageByte(259)),
       .control = CodedCombo("ZpravaZJednotkyCB", kMessageTypeList),
       .check = OwnMessage(0, 255, "Chybně zadaný typ zprávy z jednotky (0-255)"),
       .settings = {"ZpravaZJednotkyCB", 3, kPN512TabKonfigurace}, .list = {"ZpravaZJednotky", 3, 153},
       .newUnit = 153},
      {.member = ByteArrayMember<R>(&R::Usporadani), .image = Flash(ImageBytes(273)),
       .control = ByteListEdit("UsporadaniEdit"),
       .check = OwnMessage(
           "Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)"),
       .settings = {"UsporadaniEdit", 11, kPN512TabKonfigurace}, .list = {"Usporadani", 16, ""},
       .newUnit = CountFromOne},
      {.member = &R::Heslo, .image = Flash(ImageText(392, 16)), .control = PasswordEdit("HesloEdit"),
       .settings = {"HesloEdit", 18, kPN512TabKonfigurace}, .list = {"Heslo", 31, platform::DefaultPassword},
       .newUnit = platform::DefaultPassword},
      {.member = &R::Popis, .image = Flash(ImageText(408, 32)), .control = TextEdit("PopisEdit"),
       .settings = {"PopisEdit", 19, kPN512TabKonfigurace}, .list = {"Popis", 32, "Čtečka PN512"},
       .newUnit = "Čtečka PN512"},
      {.member = &R::SifrovaneOtevreni, .image = Flash(ImageByte(268)),
       .control = IntFieldEdit("SifrovaneOtevreniEdit"),
       .check = Range(0, 255, "Cíl šifrovaného otevření"),
       .settings = {"SifrovaneOtevreniEdit", 45, kPN512TabOtevirani}, .list = {"SifrovaneOtevreni", 11, 0}},
      // Both messages name the opening message, + " (hex)" or " (délka)".
      {.member = ByteArrayMember<R>(&R::ZpravaOtevreni), .image = Flash(ImageBytes(285)),
       .control = BusMessageEdit("ZpravaOtevreniEdit"),
       .check = OwnMessage(kMsgBadMessage),
       .settings = {"ZpravaOtevreniEdit", 25, kPN512TabOtevirani}, .list = {"ZpravaOtevreni", 18, "00"}},
      {.member = ByteArrayMember<R>(&R::ZpravaZavreni), .image = Flash(ImageBytes(301)),
       .control = BusMessageEdit("ZpravaZavreniEdit"),
       .check = OwnMessage(kMsgBadMessage),
       .settings = {"ZpravaZavreniEdit", 26, kPN512TabOtevirani}, .list = {"ZpravaZavreni", 19, "00"}},
  };
  // Called between the two batches, so the target rows and their checks come after the closing
  // message and before AutoOpen.
  AddTargets(rows);
  // The second batch continues the layout from 317. DesfireAppID spans 318-320 in big-endian
  // order, so its check stops at 16777215, the largest three-byte value. CardKey, PevnaCast and
  // Povoleni start at 326, 350 and 374, each where the one before ends. The KeyFieldEdit rows name
  // their type group second, and that group follows as a member-less row. The whole-word Volby
  // row's new-unit value 1 leaves bit 0, the OdeslatIDCB row, set.
  const std::vector<FieldRow<R>> rest{
      {.member = &R::AutoOpen, .image = Flash(ImageByte(461)),
       .control = DecimalEdit("AutoOpenEdit", 1), .check = Range(0, 255, "Automatické otevření"),
       .settings = {"AutoOpenEdit", 46, kPN512TabOtevirani}, .list = {"AutoOpen", 38, 0}},
      {.member = &R::OpenByteID, .image = Flash(ImageByte(456)),
       .control = PlainHexEdit("OpenByteIDEdit"), .check = Range(0, 255, "Byte ID pro otevření"),
       .settings = {"OpenByteIDEdit", 43, kPN512TabOtevirani}, .list = {"OpenByteID", 33, 3}},
      {.member = &R::OpenByteValue, .image = Flash(ImageByte(457)),
       .control = PlainHexEdit("OpenByteValueEdit"),
       .check = Range(0, 255, "Byte parametr pro otevření"),
       .settings = {"OpenByteValueEdit", 44, kPN512TabOtevirani}, .list = {"OpenByteValue", 34, 1}},
      {.member = &R::CardAddress, .image = Flash(ImageByte(317)),
       .control = IntFieldEdit("CardAddressEdit"), .check = Range(0, 255, "Adresa"),
       .settings = {"CardAddressEdit", 47, kPN512TabPorovnavani}, .list = {"CardAddress", 20, 0}},
      {.member = &R::DesfireAppID, .image = Flash(ImageBigEndian(318, 3)),
       .control = IntFieldEdit("DesfireAppIDEdit"), .check = Range(1, 16777215, "Aplikace"),
       .settings = {"DesfireAppIDEdit", 48, kPN512TabPorovnavani}, .list = {"DesfireAppID", 21, 1},
       .newUnit = 1},
      {.member = &R::DesfireFileNo, .image = Flash(ImageByte(321)),
       .control = IntFieldEdit("DesfireFileNoEdit"), .check = Range(0, 255, "Soubor"),
       .settings = {"DesfireFileNoEdit", 49, kPN512TabPorovnavani}, .list = {"DesfireFileNo", 22, 1},
       .newUnit = 1},
      {.member = &R::AuthenticationScheme, .image = Flash(ImageByte(322)),
       .control = CodedCombo("AuthenticationSchemeCB", kAuthenticationSchemeList),
       .check = OwnMessage(0, 255, "Chybně zadaný způsob ověření (0-255)"),
       .settings = {"AuthenticationSchemeCB", 50, kPN512TabPorovnavani}, .list = {"AuthenticationScheme", 23, 170},
       .newUnit = 170},
      {.member = &R::AuthenticationKey, .image = Flash(ImageByte(323)),
       .control = CodedCombo("AuthenticationKeyCB", kAuthenticationKeyList),
       .check = OwnMessage(0, 255, "Chyba - Typ klíče (0-255)"),
       .settings = {"AuthenticationKeyCB", 51, kPN512TabPorovnavani}, .list = {"AuthenticationKey", 24, 4},
       .newUnit = 4},
      {.member = &R::KeyNo, .image = Flash(ImageByte(324)),
       .control = IntFieldEdit("KeyNoEdit"), .check = Range(0, 255, "Číslo klíče"),
       .settings = {"KeyNoEdit", 52, kPN512TabPorovnavani}, .list = {"KeyNo", 25, 0}},
      {.member = &R::DelkaDat, .image = Flash(ImageByte(325)),
       .control = IntFieldEdit("DelkaDatEdit"), .check = Range(0, 255, "Délka dat"),
       .settings = {"DelkaDatEdit", 53, kPN512TabPorovnavani}, .list = {"DelkaDat", 26, 16}, .newUnit = 16},
      {.member = &R::O_Cislo, .image = Flash(ImageWord(390)),
       .control = IntFieldEdit("O_CisloEdit"), .check = Range(0, 65535, "Číslo pro porovnávání"),
       .settings = {"O_CisloEdit", 58, kPN512TabPorovnavani}, .list = {"O_Cislo", 30, 0}},
      {.member = ByteArrayMember<R>(&R::CardKey), .image = Flash(ImageBytes(326)),
       .control = KeyFieldEdit("CardKeyMemo", "CardKeyType"), .check = {.caption = "Přístupový klíč"},
       .settings = {"CardKeyMemo", 54, kPN512TabPorovnavani}, .list = {"CardKey", 27, "00"}},
      {.member = {}, .control = KeyChoiceGroup("CardKeyType"), .settings = {"CardKeyType", 55, kPN512TabPorovnavani}},
      {.member = ByteArrayMember<R>(&R::PevnaCast), .image = Flash(ImageBytes(350)),
       .control = KeyFieldEdit("PevnaCastMemo", "PevnaCastType"), .check = {.caption = "Pevná část"},
       .settings = {"PevnaCastMemo", 56, kPN512TabPorovnavani}, .list = {"O_PevnaCast", 28, "00"},
       .newUnit = FixedPartOfNewUnit},
      {.member = {}, .control = KeyChoiceGroup("PevnaCastType"), .settings = {"PevnaCastType", 57, kPN512TabPorovnavani}},

      // The permission rows are a grid of the window's own; bit r-1 is row r.
      {.member = ByteArrayMember<R>(&R::Povoleni), .image = Flash(ImageBytes(374)),
       .list = {"O_Povoleni", 29, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}, .newUnit = FillPermissions},
      {.member = &R::Rezerva, .image = Flash(ImageByte(389)), .list = {"Rezerva", 39, 0}},

      // Bits 7-15 of the options have no box: "Změnit" stores them as 0.
      {.member = &R::Volby, .image = Flash(ImageWord(281)), .newUnit = 1},
      {.member = ByteArrayMember<R>(&R::VolbyRezerva), .image = Flash(ImageBytes(283))},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("OdeslatIDCB"),
       .settings = {"OdeslatIDCB", 16, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("OdeslatJmenoCB"),
       .settings = {"OdeslatJmenoCB", 17, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("OverovatIDCB"),
       .settings = {"OverovatIDCB", 20, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("OdeslatIDNameCB"),
       .settings = {"OdeslatIDNameCB", 21, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("OvereniOteviraCB"),
       .settings = {"OvereniOteviraCB", 22, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(5), .control = CheckBox("PovolitHavarieCB"),
       .settings = {"PovolitHavarieCB", 24, kPN512TabKonfigurace}},
      {.member = &R::Volby, .bits = Bit(6), .control = CheckBox("JednoduchyCipCB"),
       .settings = {"JednoduchyCipCB", 59, kPN512TabPorovnavani}},

      // The chip tabs: prepared here, used by the chip operations.
      {.member = {}, .control = MemoEdit("PevnaCipMemo"), .settings = {"PevnaCipMemo", 60, kPN512TabPristupovyCip}},
      {.member = {}, .control = KeyChoiceGroup("PevnaCipGroup"), .settings = {"PevnaCipGroup", 61, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("RozsahOdEdit"), .settings = {"RozsahOdEdit", 62, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("RozsahDoEdit"), .settings = {"RozsahDoEdit", 63, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("PovoleneDnyEdit"), .settings = {"PovoleneDnyEdit", 64, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("OdHodEdit"), .settings = {"OdHodEdit", 65, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("OdMinEdit"), .settings = {"OdMinEdit", 66, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("DoHodEdit"), .settings = {"DoHodEdit", 67, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("DoMinEdit"), .settings = {"DoMinEdit", 68, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("JmenoUzivateleEdit"), .settings = {"JmenoUzivateleEdit", 69, kPN512TabPristupovyCip}},
      {.member = {}, .control = MemoEdit("CipKlicMemo"), .settings = {"CipKlicMemo", 70, kPN512TabPristupovyCip}},
      {.member = {}, .control = KeyChoiceGroup("CipKlicGroup"), .settings = {"CipKlicGroup", 71, kPN512TabPristupovyCip}},
      {.member = {}, .control = MemoEdit("AppKlicMemo"), .settings = {"AppKlicMemo", 72, kPN512TabPristupovyCip}},
      {.member = {}, .control = KeyChoiceGroup("AppKlicGroup"), .settings = {"AppKlicGroup", 73, kPN512TabPristupovyCip}},
      {.member = {}, .control = MemoEdit("NovyKlicMemo"), .settings = {"NovyKlicMemo", 74, kPN512TabPristupovyCip}},
      {.member = {}, .control = KeyChoiceGroup("NovyKlicGroup"), .settings = {"NovyKlicGroup", 75, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("CisloAplikaceEdit"), .settings = {"CisloAplikaceEdit", 76, kPN512TabPristupovyCip}},
      {.member = {}, .control = IndexList("AuthenticationSchemeCipCB"),
       .settings = {"AuthenticationSchemeCipCB", 77, kPN512TabPristupovyCip}},
      {.member = {}, .control = IndexList("AuthenticationKeyCipCB"),
       .settings = {"AuthenticationKeyCipCB", 78, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("FileCipEdit"), .settings = {"FileCipEdit", 79, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("KeyCipEdit"), .settings = {"KeyCipEdit", 80, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("PocetKlicuCipEdit"), .settings = {"PocetKlicuCipEdit", 81, kPN512TabPristupovyCip}},
      {.member = {}, .control = IndexList("AuthenticationKeyNewCB"),
       .settings = {"AuthenticationKeyNewCB", 82, kPN512TabPristupovyCip}},
      {.member = {}, .control = CheckBox("VytvoritAplikaciCB"), .settings = {"VytvoritAplikaciCB", 83, kPN512TabPristupovyCip}},
      {.member = {}, .control = CheckBox("VytvoritSouborCB"), .settings = {"VytvoritSouborCB", 84, kPN512TabPristupovyCip}},
      {.member = {}, .control = CheckBox("ZmenitKlicCB"), .settings = {"ZmenitKlicCB", 85, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("CipAddressEdit"), .settings = {"CipAddressEdit", 86, kPN512TabPristupovyCip}},
      {.member = {}, .control = IndexList("TypCipuCB"), .settings = {"TypCipuCB", 87, kPN512TabPristupovyCip}},
      {.member = {}, .control = TextEdit("MeneneCisloKliceEdit"),
       .settings = {"MeneneCisloKliceEdit", 88, kPN512TabPristupovyCip}},
      {.member = {}, .control = CheckBox("PridatDoSeznamuCB"), .settings = {"PridatDoSeznamuCB", 89, kPN512TabJednoduchyCip}},
      {.member = {}, .control = TextEdit("JCCardNameEdit"), .settings = {"JCCardNameEdit", 90, kPN512TabJednoduchyCip}},
  };
  // Appends the second batch after the target rows; rest is const, so insert copies each row
  // instead of moving it.
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

}  // namespace

// Returns the same table on every call; NewCteckaPN512 and both image functions read it.
const FieldTable<TCteckaPN512>& PN512Fields() {
  // As a function-local static, the table is built by Rows() once, on the first call, and C++
  // makes concurrent first calls wait for that single initialization; flashBytes gives the
  // 480-byte image size.
  static const FieldTable<TCteckaPN512> table{.flashBytes = kPN512ImageBytes, .rows = Rows()};
  return table;
}

void UnpackPN512Image(TCteckaPN512& record, std::span<const std::uint8_t> image) {
  // A fresh TDevMemory whose FLASH gets at most the first kPN512SettingsEnd bytes: a 480-byte
  // image gives 462 bytes and drops 462-479, while a 300-byte image gives all 300.
  TDevMemory memory;
  const std::size_t count = std::min(image.size(), kPN512SettingsEnd);
  // count never exceeds image.size(), so the iterator sum stays inside the span.
  memory.FLASH.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count));
  // Byte 256 is the bus address, the entry's and not the record's.
  if (memory.FLASH.size() > kPN512AddressByte) memory.FLASH[kPN512AddressByte] = 0;
  // The rows read this trimmed copy; the caller's image is const and is never changed.
  UnpackFields(PN512Fields(), record, memory);
}

void PackPN512Image(const TCteckaPN512& record, std::span<std::uint8_t> image) {
  // Packing builds a fresh TDevMemory from the record alone; the loop then copies from it into the
  // caller's span, and that copy is what lets selected bytes keep their old values.
  const TDevMemory packed = PackFields(PN512Fields(), record);
  // A span shorter than 462 bytes is written only as far as it reaches: a 300-byte span gets bytes
  // 0-255 and 257-299.
  const std::size_t end = std::min(image.size(), kPN512SettingsEnd);
  for (std::size_t i = 0; i < end; ++i) {
    // Skipping index 256 keeps the packed record's byte out of the address slot, so the caller's
    // bus address survives a pack.
    if (i != kPN512AddressByte) image[i] = packed.FLASH[i];
  }
}
