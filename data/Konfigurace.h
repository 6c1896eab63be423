// The decoded configuration of one Gatel unit of either generation, with the
// tables that let the unit-list file, the configuration files and the editors
// walk its fields instead of writing each one out by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// Which generation's editor reads and writes a field.
enum GatelGeneration : std::uint8_t {
  kGen1 = 1,  // first generation, 48-byte block
  kGen2 = 2,  // 2015 generation, 194-byte block
  kGenBoth = kGen1 | kGen2,
};

constexpr std::size_t kUsporadaniCount = 8;   // ID bytes a reader's arrangement names
constexpr std::size_t kZpravaBytes = 16;      // an open or close message (a bus packet)
constexpr std::size_t kOpenCommandCount = 8;  // open commands 1..8
constexpr std::size_t kSkupinaCount = 4;      // time-permission groups 1..4

// Text lengths as the configuration blocks keep them.
constexpr std::size_t kKPopisBytes2015 = 32;
constexpr std::size_t kKPopisBytesGen1 = 16;
constexpr std::size_t kKHesloBytes = 16;
constexpr std::size_t kBTPinMaxDigits = 8;

// All-zero numbers and empty texts are the initial state; copies are deep.
struct TKonfigurace {
  std::uint8_t DevID = 0;           // bus address taken on write, 1..254
  std::uint8_t CasPriblizeni = 0;   // proximity measuring time
  std::uint8_t PriblizeniOn = 0;    // proximity threshold: backlight on
  std::uint8_t PriblizeniOff = 0;   // proximity threshold: backlight off
  std::uint8_t CasPodsvetleni = 0;  // backlight time
  std::uint16_t CasZamku = 0;       // lock time, 0.1 s
  std::int32_t Config1 = 0;         // flag word; 2015 bits: Config1Bit
  std::int32_t Config2 = 0;         // first generation only; the 2015 editor stores 0
  std::uint8_t OznamID = 0;         // bus address card IDs and exits are announced to
  std::uint8_t Nesmazatelnych = 0;  // the first n cards cannot be deleted at the unit
  std::uint8_t AutoOpenSound = 0;   // sound numbers 0..30
  std::uint8_t OpenSound = 0;
  std::uint8_t BadCardSound = 0;
  std::uint8_t ZvukZakazanehoCasu = 0;
  std::uint8_t AutoOpen = 0;           // emergency-opening time, 0.1 s
  std::uint8_t MasterModeTimeout = 0;  // minutes; 0 = ended only by hand or power-off
  std::uint8_t Hlasitost = 0;
  std::uint8_t Pristup = 0;     // remote-access level, kPristupLevels
  std::uint8_t TypCtecky1 = 0;  // inner reader, kReaderTypeCodes (0 = none)
  std::uint8_t TypCtecky2 = 0;  // outer reader
  std::int32_t ClockAdj = 0;    // correction pulses, -128..127; travels as one signed byte
  std::int32_t DisconnectBluetooth = 0;
  std::int32_t CompareCount = 0;  // leading ID bytes compared, kCompareCountCodes
  std::int32_t OpenConfig = 0;    // open without access, kOpenConfigCodes
  std::int32_t OpenFrom = 0;      // minutes of the day
  std::int32_t OpenTo = 0;
  std::int32_t OpenDays = 0;  // bit i = day i + 1 (1 Monday .. 7 Sunday)
  std::int32_t Maska = 0;
  std::int32_t MemSize = 0;            // record-memory chip, kMemSizeCodes
  std::int32_t SifrovaneOtevreni = 0;  // the low 8 bits reach the unit
  std::int32_t OpenByteID = 0;         // the low 8 bits reach the unit
  std::int32_t OpenByteValue = 0;      // the low 8 bits reach the unit
  std::int32_t ZarizeniHavarie = 0;    // 0 = emergency command accepted from any address
  std::array<std::int8_t, kUsporadaniCount> Usporadani1{};  // 1 names the first ID byte
  std::array<std::int8_t, kUsporadaniCount> Usporadani2{};
  std::array<std::uint8_t, kZpravaBytes> ZpravaOtevreni{};  // byte 3 is the packet length
  std::array<std::uint8_t, kZpravaBytes> ZpravaZavreni{};
  std::array<std::uint8_t, kOpenCommandCount> OteviraniZarizeni{};  // 0 = not sent
  std::array<std::uint8_t, kOpenCommandCount> OteviraniPrikazy{};   // kOpenCommandKinds
  std::array<std::uint8_t, kOpenCommandCount> OTZarizeni{};         // kOTZarizeni* or an address
  // Group n (1..4) is element n - 1.
  std::array<std::int32_t, kSkupinaCount> Skupina{};
  std::array<std::int32_t, kSkupinaCount> SkupinaOd{};
  std::array<std::int32_t, kSkupinaCount> SkupinaDo{};
  std::int32_t InfoAccept = 0;  // kInfoOutputModes
  std::int32_t InfoDeny = 0;
  std::string KPopis;
  std::string KHeslo;
  std::string BTPin;

  friend bool operator==(const TKonfigurace&, const TKonfigurace&) = default;
};

// Sources of an open command's trigger (`OTZarizeni`); other values are bus addresses.
constexpr std::uint8_t kOTZarizeniAny = 0;
constexpr std::uint8_t kOTZarizeniReader1 = 255;
constexpr std::uint8_t kOTZarizeniReader2 = 254;
constexpr std::uint8_t kOTZarizeniIButton = 253;
constexpr std::uint8_t kOTZarizeniExitButton = 252;

// Record-memory size in bytes for a `MemSize` code; codes other than 1..3 mean 64 KB.
std::int32_t RecordMemorySize(std::int32_t memSize);

// ---- Fields by key -------------------------------------------------------

// A whole-number field. Set keeps only the bits the field holds, as the
// files store a value into the field's own width.
struct KonfiguraceIntField {
  std::string_view name;
  std::string_view key;  // key in a ".seznam" section; empty when not stored there
  std::uint8_t generations;
  std::variant<std::uint8_t TKonfigurace::*, std::uint16_t TKonfigurace::*,
               std::int32_t TKonfigurace::*>
      member;

  std::int32_t Get(const TKonfigurace& k) const;
  void Set(TKonfigurace& k, std::int32_t value) const;
};

struct KonfiguraceTextField {
  std::string_view name;
  std::string_view key;
  std::uint8_t generations;
  std::string TKonfigurace::*member;
};

// Fixed byte blocks, stored as two hex digits per byte.
struct KonfiguraceBytesField {
  std::string_view name;
  std::string_view key;
  std::uint8_t generations;
  std::variant<std::array<std::uint8_t, kZpravaBytes> TKonfigurace::*,
               std::array<std::uint8_t, kOpenCommandCount> TKonfigurace::*>
      member;

  std::span<std::uint8_t> Bytes(TKonfigurace& k) const;
  std::span<const std::uint8_t> Bytes(const TKonfigurace& k) const;
};

// Eight signed bytes, stored as a comma-separated list.
struct KonfiguraceSignedListField {
  std::string_view name;
  std::string_view key;
  std::uint8_t generations;
  std::array<std::int8_t, kUsporadaniCount> TKonfigurace::*member;
};

// Keys of time-permission group n are element n - 1.
struct SkupinaKeys {
  std::string_view skupina;
  std::string_view skupinaOd;
  std::string_view skupinaDo;
};

// In field order.
inline constexpr auto kKonfiguraceIntFields = std::to_array<KonfiguraceIntField>({
    {"DevID", "DevID", kGenBoth, &TKonfigurace::DevID},
    {"CasPriblizeni", "Cas priblizeni", kGen1, &TKonfigurace::CasPriblizeni},
    {"PriblizeniOn", "Priblizeni on", kGen1, &TKonfigurace::PriblizeniOn},
    {"PriblizeniOff", "Priblizeni off", kGen1, &TKonfigurace::PriblizeniOff},
    {"CasPodsvetleni", "Cas podsvetleni", kGen1, &TKonfigurace::CasPodsvetleni},
    {"CasZamku", "Cas zamku", kGenBoth, &TKonfigurace::CasZamku},
    {"Config1", "Config1", kGenBoth, &TKonfigurace::Config1},
    {"Config2", "Config2", kGenBoth, &TKonfigurace::Config2},
    {"OznamID", "OznamID", kGenBoth, &TKonfigurace::OznamID},
    {"Nesmazatelnych", "Nesmazatelnych", kGenBoth, &TKonfigurace::Nesmazatelnych},
    {"AutoOpenSound", "AutoOpenSound", kGenBoth, &TKonfigurace::AutoOpenSound},
    {"OpenSound", "OpenSound", kGen2, &TKonfigurace::OpenSound},
    {"BadCardSound", "BadCardSound", kGen2, &TKonfigurace::BadCardSound},
    {"ZvukZakazanehoCasu", "ZvukZakazanehoCasu", kGen2, &TKonfigurace::ZvukZakazanehoCasu},
    {"AutoOpen", "AutoOpen", kGenBoth, &TKonfigurace::AutoOpen},
    {"MasterModeTimeout", "MasterModeTimeout", kGenBoth, &TKonfigurace::MasterModeTimeout},
    {"Hlasitost", "Hlasitost", kGen2, &TKonfigurace::Hlasitost},
    {"Pristup", "Pristup", kGen2, &TKonfigurace::Pristup},
    {"TypCtecky1", "TypCtecky1", kGen2, &TKonfigurace::TypCtecky1},
    {"TypCtecky2", "TypCtecky2", kGen2, &TKonfigurace::TypCtecky2},
    {"ClockAdj", "", kGen2, &TKonfigurace::ClockAdj},
    {"DisconnectBluetooth", "DisconnectBluetooth", kGen2, &TKonfigurace::DisconnectBluetooth},
    {"CompareCount", "CompareCount", kGen2, &TKonfigurace::CompareCount},
    {"OpenConfig", "OpenConfig", kGen2, &TKonfigurace::OpenConfig},
    {"OpenFrom", "OpenFrom", kGen2, &TKonfigurace::OpenFrom},
    {"OpenTo", "OpenTo", kGen2, &TKonfigurace::OpenTo},
    {"OpenDays", "OpenDays", kGen2, &TKonfigurace::OpenDays},
    {"Maska", "Maska", kGen2, &TKonfigurace::Maska},
    {"MemSize", "MemSize", kGen2, &TKonfigurace::MemSize},
    {"SifrovaneOtevreni", "SifrovaneOtevreni", kGen2, &TKonfigurace::SifrovaneOtevreni},
    {"OpenByteID", "OpenByteID", kGen2, &TKonfigurace::OpenByteID},
    {"OpenByteValue", "OpenByteValue", kGen2, &TKonfigurace::OpenByteValue},
    {"ZarizeniHavarie", "ZarizeniHavarie", kGen2, &TKonfigurace::ZarizeniHavarie},
    {"InfoAccept", "InfoAccept", kGen2, &TKonfigurace::InfoAccept},
    {"InfoDeny", "InfoDeny", kGen2, &TKonfigurace::InfoDeny},
});

inline constexpr auto kKonfiguraceTextFields = std::to_array<KonfiguraceTextField>({
    {"KPopis", "KPopis", kGenBoth, &TKonfigurace::KPopis},
    {"KHeslo", "KHeslo", kGenBoth, &TKonfigurace::KHeslo},
    {"BTPin", "BTPin", kGen2, &TKonfigurace::BTPin},
});

inline constexpr auto kKonfiguraceBytesFields = std::to_array<KonfiguraceBytesField>({
    {"ZpravaOtevreni", "ZpravaOtevreni", kGen2, &TKonfigurace::ZpravaOtevreni},
    {"ZpravaZavreni", "ZpravaZavreni", kGen2, &TKonfigurace::ZpravaZavreni},
    {"OteviraniZarizeni", "OteviraniZarizeni", kGen2, &TKonfigurace::OteviraniZarizeni},
    {"OteviraniPrikazy", "OteviraniPrikazy", kGen2, &TKonfigurace::OteviraniPrikazy},
    {"OTZarizeni", "OTZarizeni", kGen2, &TKonfigurace::OTZarizeni},
});

inline constexpr auto kKonfiguraceSignedListFields = std::to_array<KonfiguraceSignedListField>({
    {"Usporadani1", "Usporadani1", kGen2, &TKonfigurace::Usporadani1},
    {"Usporadani2", "Usporadani2", kGen2, &TKonfigurace::Usporadani2},
});

inline constexpr std::array<SkupinaKeys, kSkupinaCount> kSkupinaKeys{{
    {"Skupina1", "Skupina1_Od", "Skupina1_Do"},
    {"Skupina2", "Skupina2_Od", "Skupina2_Do"},
    {"Skupina3", "Skupina3_Od", "Skupina3_Do"},
    {"Skupina4", "Skupina4_Od", "Skupina4_Do"},
}};

// Exact key as in kKonfiguraceIntFields; nullptr for an unknown or empty key.
const KonfiguraceIntField* FindKonfiguraceIntField(std::string_view key);

// ---- Config1 flag bits of the 2015 generation ----------------------------
// (The first generation's Config1 and Config2 bits belong to its editor.)

enum Config1Bit : int {
  kOznamIDBit = 0,
  kOznamNameBit = 1,
  kCodedBit = 2,
  kAutoOpenBit = 3,
  kEnableAccessBit = 4,
  kSaveIDBit = 5,
  kSaveExtBit = 6,
  kHavarieBit = 7,
  kEnableBluetoothBit = 8,
  kBluetoothVisibleBit = 9,
  kEnableBTConfigBit = 10,
  kLZCasBit = 11,
  kPorovnavatOdKonceBit = 12,
  kVnitrniReleBit = 13,
  kPovolitZaznamyBit = 14,
};

struct Config1Flag {
  Config1Bit bit;
  std::string_view checkBox;  // objectName of the editor's check box
  std::string_view caption;
};

// One check box per bit, in bit order; all other bits stay 0.
inline constexpr auto kConfig1Flags = std::to_array<Config1Flag>({
    {kOznamIDBit, "OznamIDCB", "Oznamovat ID"},
    {kOznamNameBit, "OznamNameCB", "Oznamovat jméno"},
    {kCodedBit, "CodedCB", "Šifrovat"},
    {kAutoOpenBit, "AutoOpenCB", "Otevírat dveře"},
    {kEnableAccessBit, "EnableAccessCB", "Vzdálený přístup"},
    {kSaveIDBit, "SaveIDCB", "Ukládat ID karty"},
    {kSaveExtBit, "SaveExtCB", "Ukládat do paměti"},
    {kHavarieBit, "HavarieCB", "Povolit příkaz havárie"},
    {kEnableBluetoothBit, "EnableBluetoothCB", "Povolit Bluetooth"},
    {kBluetoothVisibleBit, "BluetoothVisibleCB", "Viditelný Bluetooth"},
    {kEnableBTConfigBit, "EnableBTConfigCB", "Povolit konfiguraci přes Bluetooth"},
    {kLZCasBit, "LZCasCB", "Změna letního/zimního času"},
    {kPorovnavatOdKonceBit, "PorovnavatOdKonceCB", "Porovnávat od konce"},
    {kVnitrniReleBit, "VnitrniReleCB", "Vnitřní relé"},
    {kPovolitZaznamyBit, "PovolitZaznamyCB", "Povolit záznamy"},
});

// ---- Value lists ---------------------------------------------------------

struct CodeName {
  std::int32_t code;
  std::string_view name;
};

// `Pristup`: remote-access level over the bus; the item index is the code.
inline constexpr auto kPristupLevels = std::to_array<CodeName>({
    {0, "Vždy nutná autorizace"},
    {1, "Lze číst přístupy"},
    {2, "Lze číst přístupy a měnit karty"},
    {3, "Úplný přístup"},
});

// ReaderTypeCode (`TypCtecky1`, `TypCtecky2`). 0 is "none" and has no item, so
// item index + 1 is the code. The unit takes a new type only after a reset.
inline constexpr auto kReaderTypeCodes = std::to_array<CodeName>({
    {1, "MiFare SL032"},
    {2, "RFID 125 kHz"},
    {3, "Wiegand 26"},
    {4, "MiFare SL013"},
    {5, "Wiegand 34"},
    {6, "MiFare SL032 (v.3)"},
    {7, "Čtečka PN512 (UART)"},
    {8, "Wiegand Raw"},
});

// CompareCountCode: the number of leading ID bytes compared. Any other number
// may be stored too.
inline constexpr auto kCompareCountCodes = std::to_array<CodeName>({
    {0, "Automaticky"},
    {3, "Wiegand26"},
    {4, "Wiegand34/Mifare"},
    {5, "RFID 125 kHz"},
    {6, "iButton/Bluetooth"},
    {7, "Mifare 7 byte"},
    {255, "Nepoužívat"},
});

// OpenConfigCode; other numbers up to 255 may be stored. Taken after a reset.
inline constexpr auto kOpenConfigCodes = std::to_array<CodeName>({
    {0, "Nepoužito"},
    {1, "Otevřeno"},
    {2, "Po přiblížení"},
    {3, "Vstup 1 H"},
    {4, "Vstup 1 L"},
    {5, "Vstup 2 H"},
    {6, "Vstup 2 L"},
});

// OpenCommandKind (`OteviraniPrikazy`); other numbers up to 255 may be stored.
inline constexpr auto kOpenCommandKinds = std::to_array<CodeName>({
    {0, "Byte"},
    {1, "Zpráva"},
    {2, "brControl (1)"},
    {3, "brControl (2)"},
    {4, "brControl (3)"},
    {5, "brControl (4)"},
    {6, "brControl (5)"},
    {7, "gatelOpen"},
    {8, "cmdOpen"},
    {9, "cmdCodeOK"},
    {10, "doOpen"},
});

// InfoOutputMode (`InfoAccept`, `InfoDeny`): the "info" output of Gatel2-C
// units made from 2024. The texts are the units' own, typos included.
inline constexpr auto kInfoOutputModes = std::to_array<CodeName>({
    {0, "Nic"},
    {1, "Ihned dlohé sepnutí 1s"},
    {2, "Ihned krátké sepnutí 0.1s"},
    {3, "Ihned 3 krátká sepnutí"},
    {4, "Ihned 3 sepnutí 0.5s"},
    {5, "Po 0.5s dlohé sepnutí 1s"},
    {6, "Po 0.5s krátké sepnutí 0.1s"},
    {7, "Po 0.5s 3 krátká sepnutí"},
    {8, "Po 0.5s 3 sepnutí 0.5s"},
    {9, "Po 2s dlohé sepnutí 1s"},
    {10, "Po 2s  krátké sepnutí 0.1s"},
});

// `MemSize`: the record-memory chip.
inline constexpr auto kMemSizeCodes = std::to_array<CodeName>({
    {0, "24FC512"},
    {1, "24CM01"},
    {2, "24CM02"},
    {3, "24CM04"},
    {4, "Nespecifikováno (64k)"},
});

// Exact, case-sensitive lookups; a code without a name gives nullopt and a
// name not in the list gives -1.
std::optional<std::string_view> CodeNameOf(std::span<const CodeName> list, std::int32_t code);
std::int32_t CodeFromName(std::span<const CodeName> list, std::string_view name);
