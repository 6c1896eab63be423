// Pieces of the reader and Halvo memory images that every kind shares: text
// fields, the code table as hex digits and as a ".CodeTable" file, and the
// sizes of a kind's images. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "data/CodeTable.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"

// The bytes of `text` cut to the field at a whole UTF-8 character, the rest
// of the field 0, so that a stored password is one a login can send.
void PackText(std::span<std::uint8_t> field, const std::string& text);
// The field's bytes up to the first zero byte.
std::string UnpackText(std::span<const std::uint8_t> field);

// 512 upper-case hex digits, byte 0 first.
std::string CodeTableToHex(const CodeTableArray& table);
// The "CodeTable" key of a settings file: a missing or empty value leaves
// `table` as it is (false); otherwise the digits padded with "0" to 512 (the
// rest ignored), a pair that is not hex giving 0.
bool ReadCodeTableKey(const platform::TIniFile& ini, const std::string& section,
                      const std::string& key, CodeTableArray& table);

// A ".CodeTable" file: the bare 256 bytes of the table.
enum class CodeTableFile { kRead, kShort, kTooLarge, kFailed };
// A longer file is no table of ours either; only its start counts, and a
// file beyond this is not read at all.
inline constexpr std::size_t kCodeTableFileLimit = 1 << 20;
// The whole file is read before `table` changes; a file of fewer than 256
// bytes (kShort), one over `limit` bytes (kTooLarge) or one that cannot be
// read (kFailed, `*failure` saying why) leaves it alone. Bytes after the
// first 256 are not looked at.
CodeTableFile ReadCodeTableFile(const std::string& path, CodeTableArray& table,
                                std::size_t limit = kCodeTableFileLimit,
                                platform::FileFailure* failure = nullptr);
// What a ".CodeTable" file too short (or too long) to be a table gives.
inline constexpr char kMsgCodeTableShort[] = "Read beyond end of file";
// The ".CodeTable" file the user chose, into `table`; a file that is no table
// or cannot be read says so in its box and leaves `table` as it is (false).
bool LoadChosenCodeTableFile(const std::string& path, CodeTableArray& table);
// Saved whole or not at all; `*failure` says why not.
bool WriteCodeTableFile(const std::string& path, const CodeTableArray& table,
                        platform::FileFailure* failure);

// Memory blocks of the readers' images, each enciphered by itself in an
// enciphered session.
constexpr std::int32_t kReaderImageBlock = 32;
// What fills an enciphered EEPROM image past the kind's own bytes.
constexpr std::uint8_t kImageFiller = 0xFF;

// How a kind's images move over the bus. The defaults are the readers' and
// the Halvo's; the reader interface, older, moves smaller blocks, writes its
// EEPROM in one go through the old address and is reset afterwards.
struct ReaderImageTransfer {
  std::int32_t eepromBlock = kReaderImageBlock;
  std::int32_t flashReadBlock = kReaderImageBlock;
  std::int32_t flashWriteBlock = kReaderImageBlock;
  // The answer type of an acknowledged FLASH block.
  std::int32_t flashAnswer = 14;
  // After the first EEPROM block the unit answers at its new address only,
  // and only after a new login there; otherwise the configurator sends the
  // later blocks to the address in byte 0 by itself.
  bool loginAtNewAddress = true;
  // The empty block that closes a FLASH write goes to address 0 rather than
  // to the image's last address.
  bool closeAtStart = false;
  bool resetAfterWrite = false;
};

// The images of one kind: its EEPROM image, the same rounded up to whole
// 32-byte blocks as an enciphered session moves it, its FLASH image, and how
// they are moved.
struct ReaderImageSizes {
  std::int32_t eeprom;
  std::int32_t eepromEnciphered;
  std::int32_t flash;
  ReaderImageTransfer transfer{};
};
