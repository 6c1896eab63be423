/*
 * Parses an Intel HEX file into the two global images. LoadHexFile resets the images and range
 * trackers, reads the file up to kHexFileLimit, drops a UTF-8 byte order mark, splits the text
 * into lines and hands each to ParseHexLine. ParseHexLine decodes the line's digits into the
 * HexReader's record buffer, and ProcessHexRecord checks the checksum and either stores data
 * through StoreData or changes the address base. The reader's flags stop the loop at the end
 * record or at the first error. StoreData routes each data record to the FLASH or EEPROM window
 * and widens the range globals, so the settings must be set before loading.
 */
#include "comm/IntelHex.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/FileReasons.h"
#include "platform/SafeFile.h"

std::string HexFileName;
std::uint32_t FlashSize = 0;
std::uint32_t FlashLimit = 0;
std::uint32_t EepromBase = 0;
std::uint32_t EepromSize = 0;

std::vector<std::uint8_t> FlashImage;
std::vector<std::uint8_t> EepromImage;

// Starts at kHexNoData so that the first data record of a load lowers it; LoadHexFile resets these
// four before every load.
std::uint32_t HexLowest = kHexNoData;
std::uint32_t HexFlashEnd = 0;
std::uint32_t HexEepromLow = kHexNoData;
std::uint32_t HexEepromEnd = 0;

namespace {

constexpr char kMsgFormat[] = "Chyba formátu HEX souboru";
constexpr char kMsgCannotOpen[] = "Nelze otevřít soubor ";

// Only characters 1 to 254 are scanned, at most 127 bytes. A record with count 122 needs (122 + 5)
// * 2 = 254 digits and fits; count 123 needs 256 digits, so the count check below finds it
// Malformed.
constexpr std::size_t kLineMax = 255;  // characters of a line that count
// Count, address (2), type, up to 255 data bytes, checksum.
constexpr std::size_t kRecordOverhead = 5;
constexpr std::size_t kRecordMax = 255 + kRecordOverhead;

constexpr std::uint8_t kRecordData = 0;
constexpr std::uint8_t kRecordEnd = 1;
constexpr std::uint8_t kRecordSegment = 2;
constexpr std::uint8_t kRecordLinear = 4;

// record holds the current line's bytes; each line overwrites it. The two bases come from type 2
// and type 4 records and last until another record replaces them. anyRecord tells a file with no
// records from one cut short before its end record.
struct HexReader {
  std::array<std::uint8_t, kRecordMax> record{};
  std::uint32_t segmentBase = 0;
  std::uint32_t linearBase = 0;
  bool end = false;
  bool error = false;
  bool anyRecord = false;
};

// -1 ends the digit scan in ParseHexLine; lower-case digits are accepted here.
std::int32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

enum class Line { Blank, Record, Malformed };

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A line that holds more than blanks starts with the record mark: skipping a
// line with anything before its mark would load the data after it at the
// wrong address. Digits are read up to the first character that is none. The
// bytes must be exactly what the record's count says, or the rest of the
// record would be whatever the previous line left there.
Line ParseHexLine(std::string_view line, HexReader& reader) {
  // all_of is true for an empty line, so line.front() below is never read on an empty view.
  if (std::all_of(line.begin(), line.end(), IsBlank)) return Line::Blank;
  if (line.front() != ':') return Line::Malformed;
  const std::size_t length = std::min(line.size(), kLineMax);
  std::size_t digits = 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::int32_t value = DigitValue(line[i]);
    // Anything after the digits, such as trailing spaces, ends the scan and is ignored.
    if (value < 0) break;
    const std::size_t index = digits / 2;
    if (index >= reader.record.size()) return Line::Malformed;
    if (digits % 2 == 0) {
      // An even digit overwrites the byte with its high nibble, so nothing from the previous line
      // survives in it; the odd digit ORs in the low nibble.
      reader.record[index] = static_cast<std::uint8_t>(value << 4);
    } else {
      reader.record[index] |= static_cast<std::uint8_t>(value);
    }
    ++digits;
  }
  // A lone ":" or ":" followed by a non-digit counts as blank, not as malformed.
  if (digits == 0) return Line::Blank;
  const std::size_t bytes = digits / 2;
  // Example ":0300300002337A1E" gives 8 bytes; the count byte 3 plus 5 is 8, so it is accepted.
  if (digits % 2 != 0 || bytes < kRecordOverhead || bytes != reader.record[0] + kRecordOverhead) {
    return Line::Malformed;
  }
  return Line::Record;
}

// A record wholly inside FLASH is copied there; otherwise one wholly inside the EEPROM window is
// copied there; one that starts in FLASH and runs past its end is an error; anything else is
// dropped, though it still lowers HexLowest. The 64-bit address keeps base plus offset plus count
// from wrapping.
void StoreData(std::uint64_t address, const std::uint8_t* data, std::uint32_t count,
               HexReader& reader) {
  const std::uint64_t end = address + count;
  if (address < HexLowest) HexLowest = static_cast<std::uint32_t>(address);
  if (end <= FlashSize) {
    std::copy(data, data + count, FlashImage.begin() + static_cast<std::ptrdiff_t>(address));
    // With FlashLimit 0x1000, a record at 0xFF0 with 16 bytes ends at 0x1000 and is stored but
    // leaves HexFlashEnd unchanged.
    if (end > HexFlashEnd && end < FlashLimit) HexFlashEnd = static_cast<std::uint32_t>(end);
  } else if (address >= EepromBase && end - EepromBase <= EepromSize) {
    const auto offset = static_cast<std::uint32_t>(address - EepromBase);
    std::copy(data, data + count, EepromImage.begin() + offset);
    HexEepromLow = std::min(HexEepromLow, offset);
    HexEepromEnd = std::max(HexEepromEnd, offset + count);
  } else if (address < FlashSize) {
    reader.error = true;  // starts in FLASH and runs past its end
  }
}

// Checks the checksum, then acts on the record type in byte 3: data records are stored at the
// current base, type 2 and type 4 records set a base, and the end record stops the load.
void ProcessHexRecord(HexReader& reader) {
  const auto& r = reader.record;
  const std::uint32_t count = r[0];
  std::uint32_t sum = 0;
  // The bytes including the checksum must add up to a multiple of 256. Example: 02 00 00 04 00 01
  // F9 sums to 0x100.
  for (std::size_t i = 0; i < count + kRecordOverhead; ++i) sum += r[i];
  if (sum % 256 != 0) {
    reader.error = true;
    return;
  }
  // Bytes 1-2 are the record's 16-bit offset; bytes 4-5 are the first two data bytes, which type 2
  // and type 4 records use as their value.
  const std::uint32_t address16 = (std::uint32_t{r[1]} << 8) | r[2];
  const std::uint32_t value16 = (std::uint32_t{r[4]} << 8) | r[5];
  switch (r[3]) {
    case kRecordData:
      // At most one of the two bases is non-zero, because setting either one clears the other.
      StoreData(std::uint64_t{address16} + reader.linearBase + reader.segmentBase, &r[4], count,
                reader);
      break;
    case kRecordEnd:
      reader.segmentBase = 0;
      reader.linearBase = 0;
      reader.end = true;
      break;
    case kRecordSegment:
      if (count != 2) {
        reader.error = true;
        break;
      }
      // Segment value 0x1000 gives base 0x10000.
      reader.segmentBase = value16 * 16;
      reader.linearBase = 0;
      break;
    case kRecordLinear:
      if (count != 2) {
        reader.error = true;
        break;
      }
      // Linear value 0x0001 gives base 0x10000.
      reader.linearBase = value16 << 16;
      reader.segmentBase = 0;
      break;
    // Any other type, such as a start address record, clears both bases.
    default:
      reader.segmentBase = 0;
      reader.linearBase = 0;
      break;
  }
}

}  // namespace

void LoadHexFile(std::string& message) {
  message.clear();
  // FLASH gaps read as 0xFF and EEPROM gaps as 0, and a failed load leaves these fresh images
  // behind.
  FlashImage.assign(FlashSize, 0xFF);
  EepromImage.assign(EepromSize, 0);
  HexLowest = kHexNoData;
  HexEepromLow = kHexNoData;
  HexFlashEnd = 0;
  HexEepromEnd = 0;

  std::string text;
  platform::FileFailure failure;
  switch (platform::ReadFileAtMost(HexFileName, kHexFileLimit, text, failure)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      message = kMsgCannotOpen + HexFileName + "\nSoubor je větší než " +
                std::to_string(kHexFileLimit / (1024 * 1024)) + " MB.";
      return;
    case platform::FileRead::kFailed:
      message = kMsgCannotOpen + HexFileName + ": " + FileReason(failure) + ".";
      return;
  }
  std::string_view rest(text);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  HexReader reader;
  while (!reader.end && !reader.error && !rest.empty()) {
    // Lines end with LF, CR LF or CR alone.
    const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end);
    // CR LF is consumed as one line end, and a lone CR or LF as one character.
    if (rest.starts_with("\r\n")) {
      rest.remove_prefix(2);
    } else if (!rest.empty()) {
      rest.remove_prefix(1);
    }
    switch (ParseHexLine(line, reader)) {
      case Line::Blank:
        break;
      case Line::Malformed:
        reader.error = true;
        break;
      case Line::Record:
        reader.anyRecord = true;
        ProcessHexRecord(reader);
        break;
    }
  }
  // A file cut short must not reach a device as if it were whole.
  if (reader.error || (reader.anyRecord && !reader.end)) {
    message = kMsgFormat;
  } else if (HexLowest > HexFlashEnd) {
    message = kMsgHexNoRecord;
  }
}

void FreeHexImages() {
  FlashImage.clear();
  // Asks the vectors to give back their memory as well as their contents.
  FlashImage.shrink_to_fit();
  EepromImage.clear();
  EepromImage.shrink_to_fit();
}
