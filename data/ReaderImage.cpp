/*
 * Packs and unpacks zero-padded text fields, and moves the 256-byte code table between hex text,
 * settings keys, raw files and the user. ReadCodeTableFile reads into a local buffer through a
 * size-capped read. It copies into the caller's table only after at least kCodeTableSize bytes
 * arrived, so every other outcome leaves the table as it was. LoadChosenCodeTableFile turns those
 * outcomes into message boxes.
 */
#include "data/ReaderImage.h"

#include <algorithm>

#include "data/UnreadableFile.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "platform/Utf8.h"
#include "data/DeviceBlocks.h"

void PackText(std::span<std::uint8_t> field, const std::string& text) {
  // Zeroing first leaves every byte past the copied prefix at 0. For example, "abc" in a 16-byte
  // field is 3 bytes and 13 zeros, and UnpackText stops at the first of those zeros.
  std::fill(field.begin(), field.end(), 0);
  const std::string_view cut = platform::Utf8Prefix(text, field.size());
  std::copy(cut.begin(), cut.end(), field.begin());
}

std::string UnpackText(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(field.begin(), end);
}

std::string CodeTableToHex(const CodeTableArray& table) {
  std::string text;
  text.reserve(2 * table.size());
  for (std::uint8_t b : table) text += platform::IntToHex(b, 2);
  return text;
}

bool ReadCodeTableKey(const platform::TIniFile& ini, const std::string& section,
                      const std::string& key, CodeTableArray& table) {
  // A missing key and an empty value both read as "" through the default, so both return false
  // without touching `table`.
  if (ini.ReadString(section, key, "").empty()) return false;
  table = ReadCodeTable(ini, section, key);
  return true;
}

CodeTableFile ReadCodeTableFile(const std::string& path, CodeTableArray& table, std::size_t limit,
                                platform::FileFailure* failure) {
  std::string bytes;
  platform::FileFailure why;
  switch (platform::ReadFileAtMost(path, limit, bytes, why)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      return CodeTableFile::kTooLarge;
    case platform::FileRead::kFailed:
      if (failure) *failure = why;
      return CodeTableFile::kFailed;
  }
  // For example, a 255-byte file is kShort and leaves `table` alone, while a 300-byte file copies
  // only its first 256 bytes.
  if (bytes.size() < kCodeTableSize) return CodeTableFile::kShort;
  std::copy_n(bytes.begin(), kCodeTableSize, table.begin());
  return CodeTableFile::kRead;
}

bool LoadChosenCodeTableFile(const std::string& path, CodeTableArray& table) {
  platform::FileFailure failure;
  switch (ReadCodeTableFile(path, table, kCodeTableFileLimit, &failure)) {
    case CodeTableFile::kRead:
      return true;
    case CodeTableFile::kFailed:
      ShowUnreadableFile(path, failure, kCodeTableUnchanged);
      return false;
    case CodeTableFile::kShort:
    case CodeTableFile::kTooLarge:
      break;
  }
  platform::ShowMessage(kMsgCodeTableShort, platform::MsgKind::Error, platform::mbOK);
  return false;
}

bool WriteCodeTableFile(const std::string& path, const CodeTableArray& table,
                        platform::FileFailure* failure) {
  return platform::WriteFileAtomically(path, std::string(table.begin(), table.end()), failure);
}
