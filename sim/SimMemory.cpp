/*
 * Sizes each device kind's simulated memories and implements SimMemory over three erased byte
 * arrays. Read cuts a request short at the end of a memory, while Write and WriteFlashBlock refuse
 * any block that does not fit. On paged FLASH, WriteFlashBlock and CommitFlashPage share the page
 * buffer and its page_ and pageValid_ state. A block first loads its page into the buffer, and
 * only a later commit of that same page copies the buffer into FLASH.
 */
#include "sim/SimMemory.h"

#include <algorithm>

#include "comm/BusCommands.h"

namespace sim {

namespace {

// One row of the kind table, found by a linear search in MemorySizesFor.
struct KindSizes {
  std::uint16_t kind;
  MemorySizes sizes;
};

// Each kind's memories hold what the program reads and writes there, rounded
// up to the chip: readers keep their settings in EEPROM and their code table
// (the Bluetooth reader also its code list from 256) in FLASH; Gatel units
// keep their record memory apart.
constexpr KindSizes kKindSizes[] = {
    {dtGatel, {256, 32 * 1024, 64 * 1024, false}},
    {dtCteckaQuibo, {16, 0, 0, false}},
    {dtGatel2015, {256, kGatel2015FlashSize, 64 * 1024, true}},
    {dtRozhraniCtecky, {128, 256, 0, false}},
    {dtCteckaPN512, {128, 512, 0, false}},
    {dtCteckaBluetooth, {256, 8 * 1024, 0, false}},
    {dtCteckaRFID, {128, 256, 0, false}},
    {dtHalvo, {256, 256, 0, false}},
};

// The address is compared first so that size - address cannot wrap. With size 256 and address 250,
// a count of 6 fits and 7 does not. Address 256 with count 0 also fits.
bool Fits(std::size_t size, std::uint32_t address, std::size_t count) {
  return address <= size && count <= size - address;
}

}  // namespace

// Codes 1 to 3 pick 128, 256 and 512 KB, so code 0, negative codes and any unknown code all fall
// to 64 KB.
std::size_t RecordMemoryBytes(int memSizeCode) {
  switch (memSizeCode) {
    case 1:
      return 128 * 1024;
    case 2:
      return 256 * 1024;
    case 3:
      return 512 * 1024;
    default:
      return 64 * 1024;
  }
}

// The first row of a matching kind wins. An unlisted kind gets a 256-byte EEPROM with no FLASH, no
// record memory and unpaged FLASH.
MemorySizes MemorySizesFor(std::uint16_t deviceType) {
  for (const KindSizes& k : kKindSizes) {
    if (k.kind == deviceType) return k.sizes;
  }
  return {256, 0, 0, false};
}

// Only paged FLASH allocates the 1 KB page buffer; unpaged memory leaves it empty.
SimMemory::SimMemory(const MemorySizes& sizes)
    : eeprom_(sizes.eeprom, kErasedByte),
      flash_(sizes.flash, kErasedByte),
      records_(sizes.records, kErasedByte),
      pagedFlash_(sizes.pagedFlash),
      pageBuffer_(sizes.pagedFlash ? kFlashPageSize : 0, kErasedByte) {}

std::vector<std::uint8_t>& SimMemory::Bytes(MemorySpace space) {
  switch (space) {
    case MemorySpace::Eeprom:
      return eeprom_;
    case MemorySpace::Flash:
      return flash_;
    default:
      return records_;
  }
}

const std::vector<std::uint8_t>& SimMemory::Bytes(MemorySpace space) const {
  // The const overload reuses the non-const selection, which only picks a reference and changes no
  // byte.
  return const_cast<SimMemory*>(this)->Bytes(space);
}

std::vector<std::uint8_t> SimMemory::Read(MemorySpace space, std::uint32_t address,
                                          std::size_t count) const {
  const std::vector<std::uint8_t>& bytes = Bytes(space);
  // An address equal to the size is past the end too and reads as empty.
  if (address >= bytes.size()) return {};
  const std::size_t n = std::min(count, bytes.size() - address);
  return {bytes.begin() + address, bytes.begin() + address + n};
}

bool SimMemory::Write(MemorySpace space, std::uint32_t address,
                      std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t>& bytes = Bytes(space);
  // All or nothing: a block that overruns the end stores no byte at all.
  if (!Fits(bytes.size(), address, data.size())) return false;
  std::copy(data.begin(), data.end(), bytes.begin() + address);
  return true;
}

void SimMemory::Fill(MemorySpace space, std::uint8_t value) {
  std::vector<std::uint8_t>& bytes = Bytes(space);
  std::fill(bytes.begin(), bytes.end(), value);
}

void SimMemory::ResizeRecords(std::size_t bytes) {
  // Every record byte is erased, not only the added part, so old records do not survive a resize.
  records_.assign(bytes, kErasedByte);
}

bool SimMemory::WriteFlashBlock(std::uint32_t address, std::span<const std::uint8_t> data) {
  if (!Fits(flash_.size(), address, data.size())) return false;
  if (!pagedFlash_) return Write(MemorySpace::Flash, address, data);
  // Address 2100 gives page 2048 at offset 52, so a 1000-byte block there would end at 1052, past
  // 1024, and is refused.
  const std::uint32_t page = address - address % kFlashPageSize;
  if (address - page + data.size() > kFlashPageSize) return false;
  if (!pageValid_ || page_ != page) {
    // The unit loads the page it is told to change; what was buffered
    // for another page and not committed is lost.
    const std::size_t n = std::min(kFlashPageSize, flash_.size() - page);
    std::fill(pageBuffer_.begin(), pageBuffer_.end(), kErasedByte);
    std::copy_n(flash_.begin() + page, n, pageBuffer_.begin());
    page_ = page;
    pageValid_ = true;
  }
  std::copy(data.begin(), data.end(), pageBuffer_.begin() + (address - page));
  return true;
}

bool SimMemory::CommitFlashPage(std::uint32_t pageAddress) {
  if (pageAddress % kFlashPageSize != 0 || pageAddress >= flash_.size()) return false;
  // With unpaged FLASH, an empty buffer or another buffered page, nothing is copied, but the call
  // still succeeds.
  if (pagedFlash_ && pageValid_ && page_ == pageAddress) {
    const std::size_t n = std::min(kFlashPageSize, flash_.size() - pageAddress);
    std::copy_n(pageBuffer_.begin(), n, flash_.begin() + pageAddress);
    pageValid_ = false;
  }
  return true;
}

}  // namespace sim
