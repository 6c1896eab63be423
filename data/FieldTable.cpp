/*
 * Implements the non-template helpers that the field table's templates call while walking rows:
 * reading and replacing a bit slice of a number, storing and loading a multi-byte scaled number in
 * a memory image, and turning a row's default into a number, a text or a byte fill.
 */
#include "data/FieldTable.h"

#include "comm/CipherUnit.h"

namespace {

// Width 4 gives 15; width 31 or more gives all bits (-1).
std::int32_t SliceMask(BitSlice slice) {
  return slice.width >= 31 ? -1 : (1 << slice.width) - 1;
}

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// Example: value 0x1234, shift 4, width 4 gives 3.
std::int32_t SliceOf(std::int32_t value, BitSlice slice) {
  if (slice.width == 0) return value;
  return (value >> slice.shift) & SliceMask(slice);
}

std::int32_t WithSlice(std::int32_t value, BitSlice slice, std::int32_t part) {
  if (slice.width == 0) return part;
  const std::int32_t mask = SliceMask(slice) << slice.shift;
  // Bits of `part` above the slice are dropped by the mask.
  return (value & ~mask) | ((part << slice.shift) & mask);
}

// Little-endian puts the low byte at `offset`; big-endian puts it at offset + width - 1. Value 250
// with scale 10 stores 25.
void PutImageNumber(std::span<std::uint8_t> memory, const ImagePlace& place, std::int32_t value) {
  const auto stored = static_cast<std::uint32_t>(value / place.scale);
  for (std::size_t i = 0; i < place.width; ++i) {
    const std::size_t at = place.bigEndian ? place.width - 1 - i : i;
    memory[place.offset + at] = static_cast<std::uint8_t>(stored >> (8 * i));
  }
}

std::int32_t GetImageNumber(std::span<const std::uint8_t> memory, const ImagePlace& place) {
  std::uint32_t stored = 0;
  for (std::size_t i = 0; i < place.width; ++i) {
    const std::size_t at = place.bigEndian ? place.width - 1 - i : i;
    stored |= static_cast<std::uint32_t>(memory[place.offset + at]) << (8 * i);
  }
  // A remainder lost when storing stays lost: 255 stores 25 and reads back 250.
  return static_cast<std::int32_t>(stored) * place.scale;
}

std::int32_t DefaultNumber(const FieldDefault& value) {
  const auto* number = std::get_if<std::int32_t>(&value.value);
  return number ? *number : 0;
}

// A text function is called each time, so its text is current.
std::string DefaultText(const FieldDefault& value) {
  return std::visit(Overloaded{
                        [](const std::string& text) { return text; },
                        [](std::string (*source)()) { return source(); },
                        [](const auto&) { return std::string(); },
                    },
                    value.value);
}

void CountFromOne(std::span<std::uint8_t> bytes) {
  // Past 255 the count wraps to 0.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
}

void CopyDefaultCodeTable(std::span<std::uint8_t> bytes) {
  // Bytes past the default table stay as they were.
  std::copy_n(DefaultCodeTable.begin(), std::min(bytes.size(), DefaultCodeTable.size()),
              bytes.begin());
}

void FillWithFF(std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
}
