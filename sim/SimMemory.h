// The memories of a simulated unit: EEPROM (configuration memory, byte 0 the
// unit's bus address), FLASH (code table, settings and card lists) and the
// record memory (32-byte event records). Each is a plain byte array of a fixed
// size; accesses past the end are refused or cut short, never grown.
//
// FLASH may be paged: then writes land in a 1 KB page buffer and reach the
// FLASH only when the page is committed, as on a Gatel 2015 unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

enum class MemorySpace { Eeprom, Flash, Records };

struct MemorySizes {
  std::size_t eeprom = 0;
  std::size_t flash = 0;
  std::size_t records = 0;
  bool pagedFlash = false;  // FLASH writes wait for a page commit
};

// Erased memory reads as 0xFF: empty card lists and records end there.
constexpr std::uint8_t kErasedByte = 0xFF;
constexpr std::size_t kFlashPageSize = 1024;
constexpr std::size_t kRecordSize = 32;

// Gatel 2015 unit memory (FLASH) as the program uses it.
constexpr std::uint32_t kGatel2015CodeTableAddress = 0;
constexpr std::uint32_t kGatel2015ConfigurationAddress = 256;
constexpr std::uint32_t kGatel2015CardsAddress = 1024;
constexpr std::size_t kGatel2015FlashSize = 64 * 1024;

// First-generation Gatel unit: configuration in EEPROM from 0, code table in
// FLASH from 0, cards in FLASH from 256.
constexpr std::uint32_t kGatelCardsAddress = 256;

// Record memory in bytes for a Gatel 2015 memory-size code: 1 128 KB, 2 256 KB,
// 3 512 KB, any other 64 KB. The simulated unit keeps its own table rather than
// the program's RecordMemorySize, as a real unit sizes its memory by itself: a
// wrong entry in the program's table then shows as a transfer that does not
// fit the unit.
std::size_t RecordMemoryBytes(int memSizeCode);

// The sizes of each kind the program handles (see sim/README.md); kinds the
// program does not handle get a 256-byte EEPROM and nothing else.
MemorySizes MemorySizesFor(std::uint16_t deviceType);

class SimMemory {
 public:
  // Every byte erased (0xFF).
  explicit SimMemory(const MemorySizes& sizes);
  static SimMemory ForKind(std::uint16_t deviceType) {
    return SimMemory(MemorySizesFor(deviceType));
  }

  std::size_t Size(MemorySpace space) const { return Bytes(space).size(); }
  bool PagedFlash() const { return pagedFlash_; }

  // Direct access for set-up and checks; the size stays as it is.
  std::vector<std::uint8_t>& Bytes(MemorySpace space);
  const std::vector<std::uint8_t>& Bytes(MemorySpace space) const;

  // The bytes from `address` on, at most `count`, cut at the end of the
  // memory; empty when the address is past the end.
  std::vector<std::uint8_t> Read(MemorySpace space, std::uint32_t address, std::size_t count) const;
  // Stores the bytes directly (also in paged FLASH, bypassing the page
  // buffer). False, with nothing stored, when they do not fit.
  bool Write(MemorySpace space, std::uint32_t address, std::span<const std::uint8_t> data);
  void Fill(MemorySpace space, std::uint8_t value);
  // The record memory changes size (a unit with another record chip).
  void ResizeRecords(std::size_t bytes);

  // A FLASH write as the unit's write commands make it: into the page buffer
  // when FLASH is paged (a block in another page than the buffered one drops
  // the uncommitted buffer and loads that page first), else directly. A block
  // may not cross a page boundary. False when it does not fit.
  bool WriteFlashBlock(std::uint32_t address, std::span<const std::uint8_t> data);
  // Stores the page buffer into FLASH when it holds the page at `pageAddress`
  // (a multiple of 1024); true also when nothing is buffered for a page that
  // exists (the page is stored as it is). False for an address off a page
  // boundary or past the end.
  bool CommitFlashPage(std::uint32_t pageAddress);
  // The page the buffer holds, or -1.
  std::int64_t BufferedPage() const { return pageValid_ ? static_cast<std::int64_t>(page_) : -1; }

  // Every record byte erased.
  void EraseRecords() { Fill(MemorySpace::Records, kErasedByte); }

 private:
  std::vector<std::uint8_t> eeprom_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> records_;
  bool pagedFlash_;
  std::vector<std::uint8_t> pageBuffer_;
  std::uint32_t page_ = 0;
  bool pageValid_ = false;
};

}  // namespace sim
