/*
 * Writes and reads each unit's record as a block of keys in one section of a settings file. A
 * record kind is turned into a list of Field bindings, each holding a key, a default and a target:
 * a pointer, a byte span, a packer, a code table or a value that is only written. WriteFields and
 * ReadFields visit each target to store or fetch it. Kinds with a field table take their keys from
 * its ".seznam" rows; PN512, Bluetooth and Halvo add keys of their own, and the Bluetooth device
 * list follows as numbered entries. kDeviceKinds maps a device type to its record's constructor
 * and block reader.
 */
#include "data/DeviceBlocks.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "comm/BusCommands.h"
#include "platform/BuiltInDefaults.h"
#include "platform/PascalConv.h"
#include "data/PN512Image.h"
#include "data/CteckaBTImage.h"
#include "data/CteckaQuiboImage.h"
#include "data/CteckaRFIDImage.h"
#include "data/FieldTable.h"
#include "data/HalvoImage.h"
#include "data/RozhraniCteckyImage.h"

namespace {

// ---- Hex digits ------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One or two digits; anything else (also an empty text) is 0.
std::uint8_t HexValue(const std::string& digits) {
  // Builds the value digit by digit and returns 0 for the whole text at the first bad character,
  // so "3G" is 0. The cast keeps the low 8 bits; callers pass at most two characters.
  int value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    value = value * 16 + d;
  }
  return static_cast<std::uint8_t>(value);
}

// ---- Field tables ----------------------------------------------------------

// Hex bytes that the record keeps in another form; packed into a buffer
// before writing or reading and unpacked from it after reading.
struct Packed {
  // pack and unpack work on a buffer of this many bytes.
  std::size_t count;
  // Copies the record's fields into the buffer.
  std::function<void(std::span<std::uint8_t>)> pack;
  // Stores the buffer back into the record.
  std::function<void(std::span<const std::uint8_t>)> unpack;
};

// A code-table key: written as hex bytes, read as the unit's own code table is.
struct CodeTableRef {
  CodeTableArray* table;
};

// A value the file carries but that reading takes from elsewhere.
struct WrittenOnly {
  std::int32_t value;
};

using Target = std::variant<std::int32_t*, std::uint16_t*, std::uint8_t*, std::string*,
                            std::span<std::uint8_t>, Packed, CodeTableRef, WrittenOnly>;

// One key of a block, bound to the field of one record.
struct Field {
  std::string key;
  Target target;
  std::int32_t number = 0;  // default of an integer
  std::string text;         // default of a text or of hex bytes
};

// T has to be int32, uint16 or uint8, the pointer types Target holds; the text default stays
// empty.
template <typename T>
Field Int(std::string key, T& field, std::int32_t def) {
  return {std::move(key), &field, def, {}};
}

Field Text(std::string key, std::string& field, std::string def) {
  return {std::move(key), &field, 0, std::move(def)};
}

// Numbered("K_Typ", 0) gives "K_Typ0".
std::string Numbered(const char* key, std::size_t n) {
  return key + std::to_string(n);
}

// Gathers the lambdas passed to std::visit into one visitor, each lambda handling one alternative
// of Target.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

void WriteFields(platform::TIniFile& ini, const std::string& section,
                 const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    std::visit(Overloaded{
                   [&](const std::int32_t* v) { ini.WriteInteger(section, f.key, *v); },
                   [&](const std::uint16_t* v) { ini.WriteInteger(section, f.key, *v); },
                   [&](const std::uint8_t* v) { ini.WriteInteger(section, f.key, *v); },
                   [&](const std::string* v) { ini.WriteString(section, f.key, *v); },
                   [&](std::span<std::uint8_t> b) { WriteHexBytes(ini, section, f.key, b); },
                   [&](const Packed& p) {
                     // A Packed field is written through a fresh buffer of count bytes, which pack
                     // fills from the record.
                     std::vector<std::uint8_t> buffer(p.count);
                     p.pack(buffer);
                     WriteHexBytes(ini, section, f.key, buffer);
                   },
                   [&](CodeTableRef t) { WriteHexBytes(ini, section, f.key, *t.table); },
                   [&](WrittenOnly w) { ini.WriteInteger(section, f.key, w.value); },
               },
               f.target);
  }
}

// Integers keep the bits their field holds.
void ReadFields(const platform::TIniFile& ini, const std::string& section,
                const std::vector<Field>& fields) {
  // An integer read is cast to its field's width, so 300 read into a uint8 field becomes 44.
  for (const Field& f : fields) {
    std::visit(Overloaded{
                   [&](std::int32_t* v) { *v = ini.ReadInteger(section, f.key, f.number); },
                   [&](std::uint16_t* v) {
                     *v = static_cast<std::uint16_t>(ini.ReadInteger(section, f.key, f.number));
                   },
                   [&](std::uint8_t* v) {
                     *v = static_cast<std::uint8_t>(ini.ReadInteger(section, f.key, f.number));
                   },
                   [&](std::string* v) { *v = ini.ReadString(section, f.key, f.text); },
                   [&](std::span<std::uint8_t> b) { ReadHexBytes(ini, section, f.key, f.text, b); },
                   [&](const Packed& p) {
                     std::vector<std::uint8_t> buffer(p.count);
                     // pack runs before the read so that bytes ReadHexBytes leaves alone, as when
                     // both the key and the default are empty, go back unchanged through unpack.
                     p.pack(buffer);
                     ReadHexBytes(ini, section, f.key, f.text, buffer);
                     p.unpack(buffer);
                   },
                   [&](CodeTableRef t) { *t.table = ReadCodeTable(ini, section, f.key); },
                   [](WrittenOnly) {},
               },
               f.target);
  }
}

// The keys of a kind whose fields are a table, bound to `r`.
template <typename R>
std::vector<Field> TableFields(const FieldTable<R>& table, R& r) {
  std::vector<Field> fields;
  // The keys follow the rows' ".seznam" places, in the order RowsInKeyOrder gives.
  for (const FieldRow<R>* row : RowsInKeyOrder(table, &FieldRow<R>::list)) {
    Field& f = fields.emplace_back();
    f.key = row->list.key;
    // Both defaults are taken from the row; ReadFields uses the number for integers and the text
    // for strings and hex bytes.
    f.number = DefaultNumber(row->list.missing);
    f.text = DefaultText(row->list.missing);
    std::visit(Overloaded{
                   [&](std::monostate) {},
                   [&](const ByteArrayMember<R>& m) { f.target = m.bytes(r); },
                   [&](const ElementMember<R>& m) {
                     // An element row yields a pointer to that one element, whatever its width.
                     std::visit([&](auto* element) { f.target = element; }, m.place(r));
                   },
                   [&](auto member) { f.target = &(r.*member); },
               },
               row->member);
  }
  return fields;
}

// ---- The blocks, in the file's order ---------------------------------------

std::vector<Field> Fields(TRozhraniCtecky& r, const std::string&) {
  return TableFields(RozhraniFields(), r);
}

std::vector<Field> Fields(TCteckaPN512& r, const std::string&) {
  // "Konfigurace" holds the option word (low byte first) and the two bytes after it.
  Packed konfigurace{
      4,
      [&r](std::span<std::uint8_t> b) {
        // For example, Volby 0x0201 with both reserve bytes 0 is written as "01020000".
        b[0] = static_cast<std::uint8_t>(r.Volby & 0xFF);
        b[1] = static_cast<std::uint8_t>(r.Volby >> 8);
        b[2] = r.VolbyRezerva[0];
        b[3] = r.VolbyRezerva[1];
      },
      [&r](std::span<const std::uint8_t> b) {
        r.Volby = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        r.VolbyRezerva = {b[2], b[3]};
      },
  };
  std::vector<Field> fields = TableFields(PN512Fields(), r);
  // Its place is after "Usporadani".
  const auto usporadani = std::find_if(fields.begin(), fields.end(),
                                       [](const Field& f) { return f.key == "Usporadani"; });
  // Placed right after "Usporadani", or at the end when the table has no such key; its default
  // "01000000" gives Volby 1 and both reserve bytes 0.
  fields.insert(usporadani == fields.end() ? usporadani : usporadani + 1,
                Field{"Konfigurace", std::move(konfigurace), 0, "01000000"});
  return fields;
}

std::vector<Field> Fields(TCteckaBT& r, const std::string&) {
  std::vector<Field> fields = TableFields(BTFields(), r);
  // The targets are numbered keys, between the PIN and the Bluetooth settings.
  std::vector<Field> targets;
  // Keys run IDDevice1, IDDeviceName1, IDDevice2 and so on for the sending targets, then
  // OpenDevice1, OpenDeviceName1 and so on for the open-command targets, with each number k bound
  // to element k-1.
  for (std::size_t k = 1; k <= kReaderOpenTargetCount; ++k) {
    targets.push_back(Int(Numbered("IDDevice", k), r.CilOdesilaniID[k - 1], 0));
    targets.push_back(Text(Numbered("IDDeviceName", k), r.PopisOdesilaniID[k - 1], ""));
  }
  for (std::size_t k = 1; k <= kReaderOpenTargetCount; ++k) {
    targets.push_back(Int(Numbered("OpenDevice", k), r.CilPrikazOtevreni[k - 1], 0));
    targets.push_back(Text(Numbered("OpenDeviceName", k), r.PopisPrikazOtevreni[k - 1], ""));
  }
  const auto bluetooth = std::find_if(fields.begin(), fields.end(),
                                      [](const Field& f) { return f.key == "BTAuthentication"; });
  // When "BTAuthentication" is absent, the iterator is end and the targets go last.
  fields.insert(bluetooth, targets.begin(), targets.end());
  return fields;
}

// Entry j of the Bluetooth device list; the list has no count key.
std::vector<Field> DeviceListEntryFields(TKartaCteckyBT& e, std::size_t j) {
  // Entry keys are numbered from 0, so the first entry is K_Typ0 through K_ID0. K_EnterDevice
  // defaults to the list's end mark, which is what stops reading.
  return {
      Int(Numbered("K_Typ", j), e.Typ, kBTCardType),
      Int(Numbered("K_EnterDevice", j), e.Vstup, kBTDeviceListEnd),
      Int(Numbered("K_IDDevices", j), e.OdeslaniID, 0),
      Int(Numbered("K_OpenDevices", j), e.PrikazOtevreni, 0),
      Int(Numbered("K_Config1", j), e.Volby, 1),
      Text(Numbered("K_ID", j), e.ID, ""),
  };
}

std::vector<Field> Fields(TCteckaQuibo& r, const std::string&) {
  return TableFields(QuiboFields(), r);
}

std::vector<Field> Fields(TCteckaRFID& r, const std::string&) {
  return TableFields(CteckaRFIDFields(), r);
}

// The unit's bus address: the number after the blank in "Zarizeni 12".
std::int32_t SectionUnitId(const std::string& section) {
  // The last blank counts: "Zarizeni 12" gives 12, a section without a blank is parsed whole, and
  // text that is not a number gives 0.
  const std::size_t blank = section.find_last_of(' ');
  return platform::StrToIntDef(blank == std::string::npos ? section : section.substr(blank + 1), 0);
}

std::vector<Field> Fields(THalvo& r, const std::string& section) {
  // ID comes first and carries the section's number; reading leaves the record untouched for this
  // key.
  std::vector<Field> fields{{"ID", WrittenOnly{SectionUnitId(section)}, 0, {}}};
  for (Field& f : TableFields(HalvoFields(), r)) fields.push_back(std::move(f));
  // The same key is the unit's code table, so both end up equal.
  fields.push_back({"CodeTable", CodeTableRef{&r.CodeTable}, 0, {}});
  return fields;
}

// The records' Fields take a non-const record; writing walks a copy.
template <typename R>
void WriteBlock(platform::TIniFile& ini, const std::string& section, R record) {
  WriteFields(ini, section, Fields(record, section));
}

void WriteBlock(platform::TIniFile& ini, const std::string& section, TCteckaBT record) {
  WriteFields(ini, section, Fields(record, section));
  // Only the first kBTDeviceListFileMax entries are written; a longer list loses its tail in the
  // file.
  const std::size_t count = std::min(record.Zarizeni.size(), kBTDeviceListFileMax);
  for (std::size_t j = 0; j < count; ++j) {
    WriteFields(ini, section, DeviceListEntryFields(record.Zarizeni[j], j));
  }
}

void WriteBlock(platform::TIniFile&, const std::string&, std::monostate) {}

// Fields a block has no key for come from the unit's own keys of the section,
// which the file writes for every unit.
void FillFromUnitKeys(const platform::TIniFile& ini, const std::string& section,
                      TRozhraniCtecky& record) {
  // Missing keys give an empty password and name and, through ReadCodeTable, a table of zeros.
  record.Heslo = ini.ReadString(section, "Heslo", "");
  record.Popis = ini.ReadString(section, "Popis", "");
  record.CodeTable = ReadCodeTable(ini, section, "CodeTable");
}

template <typename R>
  requires std::is_same_v<R, TCteckaBT> || std::is_same_v<R, TCteckaRFID> ||
           std::is_same_v<R, TCteckaPN512>
void FillFromUnitKeys(const platform::TIniFile& ini, const std::string& section, R& record) {
  // Chosen over the unconstrained template below for these three kinds because it is more
  // constrained; they take only the code table from the unit keys.
  record.CodeTable = ReadCodeTable(ini, section, "CodeTable");
}

// Every other kind except TRozhraniCtecky, which has its own overload, takes nothing more.
template <typename R>
void FillFromUnitKeys(const platform::TIniFile&, const std::string&, R&) {}

template <typename R>
void ReadBlock(const platform::TIniFile& ini, const std::string& section, R& record) {
  ReadFields(ini, section, Fields(record, section));
  // Runs after the block's keys, so a value from the unit keys replaces what the block gave the
  // same member.
  FillFromUnitKeys(ini, section, record);
}

void ReadBlock(const platform::TIniFile& ini, const std::string& section, TCteckaBT& record) {
  ReadFields(ini, section, Fields(record, section));
  FillFromUnitKeys(ini, section, record);
  // Entries are appended to the record's list in file order until an entry's K_EnterDevice is
  // missing or equals the end mark, or until kBTDeviceListFileMax entries have been read. For
  // example, with K_EnterDevice0-2 present and K_EnterDevice3 absent, three entries come in.
  for (std::size_t j = 0; j < kBTDeviceListFileMax; ++j) {
    const auto vstup = static_cast<std::uint8_t>(
        ini.ReadInteger(section, Numbered("K_EnterDevice", j), kBTDeviceListEnd));
    if (vstup == kBTDeviceListEnd) return;
    TKartaCteckyBT& entry = record.Zarizeni.emplace_back();
    ReadFields(ini, section, DeviceListEntryFields(entry, j));
  }
}

// The reader emplaces a value-initialised R rather than NewRecord's result, so fields the block
// lacks keep R's default values, while newRecord gives a new unit's values.
template <typename R, R (*NewRecord)()>
constexpr DeviceKind KindOf(int deviceType) {
  return {
      deviceType,
      []() -> DeviceRecord { return NewRecord(); },
      [](const platform::TIniFile& ini, const std::string& section, DeviceRecord& record) {
        ReadBlock(ini, section, record.emplace<R>());
      },
  };
}

// The kinds whose units carry a record, with the record each one holds.
constexpr DeviceKind kDeviceKinds[] = {
    KindOf<TRozhraniCtecky, NewRozhraniCtecky>(dtRozhraniCtecky),
    KindOf<TCteckaPN512, NewCteckaPN512>(dtCteckaPN512),
    KindOf<TCteckaBT, NewCteckaBT>(dtCteckaBluetooth),
    KindOf<TCteckaQuibo, NewCteckaQuibo>(dtCteckaQuibo),
    KindOf<TCteckaRFID, NewCteckaRFID>(dtCteckaRFID),
    KindOf<THalvo, NewHalvo>(dtHalvo),
};

}  // namespace

std::span<const DeviceKind> DeviceKinds() {
  return kDeviceKinds;
}

// A linear search: the first kind with the type wins, and an unknown type gives nullptr.
const DeviceKind* FindDeviceKind(int deviceType) {
  for (const DeviceKind& kind : kDeviceKinds) {
    if (kind.deviceType == deviceType) return &kind;
  }
  return nullptr;
}

bool HasDeviceRecord(int deviceType) {
  return FindDeviceKind(deviceType) != nullptr;
}

DeviceRecord NewDeviceRecord(int deviceType) {
  const DeviceKind* kind = FindDeviceKind(deviceType);
  // An unknown type yields a default-constructed DeviceRecord.
  return kind ? kind->newRecord() : DeviceRecord{};
}

void WriteDeviceBlock(platform::TIniFile& ini, const std::string& section,
                      const DeviceRecord& record) {
  // Each alternative picks its own WriteBlock overload, which takes the record by value.
  std::visit([&](const auto& r) { WriteBlock(ini, section, r); }, record);
}

void ReadDeviceBlock(const platform::TIniFile& ini, const std::string& section, int deviceType,
                     DeviceRecord& record) {
  if (const DeviceKind* kind = FindDeviceKind(deviceType)) {
    kind->readBlock(ini, section, record);
  } else {
    // A type with no record kind leaves the record holding monostate, which writes nothing.
    record.emplace<std::monostate>();
  }
}

void WriteHexBytes(platform::TIniFile& ini, const std::string& section, const std::string& key,
                   std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  // Two hex digits per byte, so {1, 2} is written as "0102".
  for (std::uint8_t b : bytes) text += platform::IntToHex(b, 2);
  ini.WriteString(section, key, text);
}

void ReadHexBytes(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                  const std::string& def, std::span<std::uint8_t> dest) {
  std::string text = ini.ReadString(section, key, def);
  // A short stored text is completed from the default's tail: "05" against "0202020202020202"
  // becomes "0502020202020202".
  if (text.size() < def.size()) text += def.substr(text.size());
  // With an empty text (key and default both empty) or an empty destination, nothing is written to
  // dest.
  if (text.empty() || dest.empty()) return;
  const std::size_t least = 2 * (dest.size() - 1);
  // Zero-padding to 2(n-1) characters gives every byte but the last two digits; the last byte is
  // then 0 or its single digit. For example, "1" read into 4 bytes becomes "100000" and reads
  // 0x10, 0, 0, 0.
  if (text.size() < least) text.append(least - text.size(), '0');
  for (std::size_t i = 0; i < dest.size(); ++i) {
    dest[i] = HexValue(2 * i < text.size() ? text.substr(2 * i, 2) : std::string());
  }
}

CodeTableArray ReadCodeTable(const platform::TIniFile& ini, const std::string& section,
                             const std::string& key) {
  std::string text = ini.ReadString(section, key, "");
  // A missing or short text is padded with '0' to two characters per entry, so a missing key gives
  // all zeros. Characters past the table are ignored, and a pair with a bad digit gives 0.
  if (text.size() < 2 * kCodeTableSize) text.append(2 * kCodeTableSize - text.size(), '0');
  CodeTableArray table{};
  for (std::size_t i = 0; i < kCodeTableSize; ++i) table[i] = HexValue(text.substr(2 * i, 2));
  return table;
}
