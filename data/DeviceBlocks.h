// The device-specific record of a unit-list entry and its block of keys at
// the end of the unit's section in a ".seznam" file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "data/PN512Record.h"
#include "comm/CipherUnit.h"
#include "platform/IniFile.h"
#include "data/ReaderRecords.h"

// Held by value: copying an entry copies its record, and the record goes
// with the entry. std::monostate for the Gatel kinds and for a unit of a
// reader kind that has not been read yet.
using DeviceRecord = std::variant<std::monostate, TRozhraniCtecky, TCteckaPN512, TCteckaBT,
                                  TCteckaQuibo, TCteckaRFID, THalvo>;

// A kind of unit that carries a device record: the record a new unit of the
// kind gets and the reading of the record's block. Writing needs no kind:
// the record's own alternative picks its block (WriteDeviceBlock).
struct DeviceKind {
  int deviceType;  // comm's DeviceTypeCode
  // The record as the add dialog makes it.
  DeviceRecord (*newRecord)();
  // Replaces `record` with a record of the kind read from `section`, as
  // ReadDeviceBlock says.
  void (*readBlock)(const platform::TIniFile& ini, const std::string& section,
                    DeviceRecord& record);
};

// The kinds with a device record, one entry each; nullptr for other kinds.
const DeviceKind* FindDeviceKind(int deviceType);
std::span<const DeviceKind> DeviceKinds();

// Whether units of this kind (comm's DeviceTypeCode) carry a device record.
bool HasDeviceRecord(int deviceType);

// A new record as the add dialog makes it; std::monostate for other kinds.
DeviceRecord NewDeviceRecord(int deviceType);

// Appends the record's keys to `section` in the file's order; a key already
// in the section ("Popis", "Heslo", "CodeTable") is replaced in place. The
// Halvo block's "ID" is the number at the end of the section name
// ("Zarizeni 12"). Nothing is written for std::monostate.
void WriteDeviceBlock(platform::TIniFile& ini, const std::string& section,
                      const DeviceRecord& record);

// Replaces `record` with a record of the kind, its fields zero or empty, then
// read key by key; a missing key or a value that does not convert gives the
// key's default. For a kind without a record, std::monostate and true.
// A Bluetooth device list is read over the indexes 0 to
// kBTDeviceListFileMax - 1; entries past them are not read.
void ReadDeviceBlock(const platform::TIniFile& ini, const std::string& section, int deviceType,
                     DeviceRecord& record);

// The entries a Bluetooth reader's device list keeps in the file, more than
// the unit itself holds (kBTDeviceListMax); a longer list is not written.
constexpr std::size_t kBTDeviceListFileMax = 1000;

// ---- Value encodings shared with the rest of the unit-list file -----------

// Two upper-case hex digits per byte, byte 0 first.
void WriteHexBytes(platform::TIniFile& ini, const std::string& section, const std::string& key,
                   std::span<const std::uint8_t> bytes);
// The text read (`def` when missing) is completed from `def` when shorter;
// an empty result leaves `dest` as it is. Otherwise byte i comes from digits
// 2i and 2i + 1: bytes the text does not reach are 0, a single last digit is
// read by itself ("01F" gives 1, 15), a pair that is not hex gives 0, and
// digits beyond `dest` are ignored.
void ReadHexBytes(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                  const std::string& def, std::span<std::uint8_t> dest);
// A code table key: the text (empty when missing) padded with "0" to 512
// digits, a pair that is not hex giving 0. A missing key gives 256 zero bytes.
CodeTableArray ReadCodeTable(const platform::TIniFile& ini, const std::string& section,
                             const std::string& key);
