#include "data/Konfigurace.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "data/CardRecords.h"

std::int32_t RecordMemorySize(std::int32_t memSize) {
  switch (memSize) {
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

std::int32_t RecordCount2015(std::int32_t memSizeCode) {
  return RecordMemorySize(memSizeCode) / kRecordBytes2015;
}

std::int32_t KonfiguraceIntField::Get(const TKonfigurace& k) const {
  return std::visit([&k](auto field) { return static_cast<std::int32_t>(k.*field); }, member);
}

void KonfiguraceIntField::Set(TKonfigurace& k, std::int32_t value) const {
  std::visit(
      [&k, value](auto field) {
        using Field = std::remove_reference_t<decltype(k.*field)>;
        k.*field = static_cast<Field>(value);
      },
      member);
}

std::span<std::uint8_t> KonfiguraceBytesField::Bytes(TKonfigurace& k) const {
  return std::visit([&k](auto field) { return std::span<std::uint8_t>(k.*field); }, member);
}

std::span<const std::uint8_t> KonfiguraceBytesField::Bytes(const TKonfigurace& k) const {
  return std::visit([&k](auto field) { return std::span<const std::uint8_t>(k.*field); }, member);
}

const KonfiguraceIntField* FindKonfiguraceIntField(std::string_view key) {
  if (key.empty()) return nullptr;
  auto it = std::ranges::find(kKonfiguraceIntFields, key, &KonfiguraceIntField::key);
  return it == kKonfiguraceIntFields.end() ? nullptr : &*it;
}

std::optional<std::string_view> CodeNameOf(std::span<const CodeName> list, std::int32_t code) {
  auto it = std::ranges::find(list, code, &CodeName::code);
  if (it == list.end()) return std::nullopt;
  return it->name;
}

std::int32_t CodeFromName(std::span<const CodeName> list, std::string_view name) {
  auto it = std::ranges::find(list, name, &CodeName::name);
  return it == list.end() ? -1 : it->code;
}

std::int32_t KonfiguraceIntField::Max(GatelGeneration generation) const {
  if (check.max != 0) return check.max;
  const std::uint8_t width = Place(generation).width;
  return width >= 4 ? 0x7FFFFFFF : static_cast<std::int32_t>((1u << (8 * width)) - 1);
}

namespace {

std::string NotationText(KonfiguraceNotation notation, std::int32_t value) {
  switch (notation) {
    case KonfiguraceNotation::Tenths:
      // A whole number of seconds without its decimal: "0", but "25.5".
      return std::to_string(value / 10) + (value % 10 ? "." + std::to_string(value % 10) : "");
    case KonfiguraceNotation::Hex: {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      return {kDigits[value >> 4 & 0x0F], kDigits[value & 0x0F]};
    }
    case KonfiguraceNotation::Decimal:
      break;
  }
  return std::to_string(value);
}

}  // namespace

std::string KonfiguraceIntField::BadValueMessage(GatelGeneration generation) const {
  std::string text(check.message);
  if (check.showsRange) {
    text += " (" + NotationText(check.notation, check.min) + " - " +
            NotationText(check.notation, Max(generation)) + ")";
  }
  return text;
}

void PackKonfiguraceFields(const TKonfigurace& k, GatelGeneration generation,
                           std::span<std::uint8_t> block) {
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    const KonfiguracePlace& place = field.Place(generation);
    const auto value = static_cast<std::uint32_t>(field.Get(k));
    for (std::size_t i = 0; i < place.width; ++i) {
      block[place.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  if (generation != kGen2) return;
  for (const KonfiguraceBytesField& field : kKonfiguraceBytesFields) {
    const auto bytes = field.Bytes(k);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      block[field.offset2 + i * field.stride2] = bytes[i];
  }
  for (const KonfiguraceSignedListField& field : kKonfiguraceSignedListFields) {
    std::ranges::transform(k.*field.member, block.begin() + field.offset2,
                           [](std::int8_t v) { return static_cast<std::uint8_t>(v); });
  }
}

void UnpackKonfiguraceFields(std::span<const std::uint8_t> block, GatelGeneration generation,
                             TKonfigurace& k) {
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    const KonfiguracePlace& place = field.Place(generation);
    if (place.width == 0) continue;
    std::uint32_t value = 0;
    for (std::size_t i = place.width; i-- > 0;) value = value << 8 | block[place.offset + i];
    if (place.isSigned && place.width < 4 && (value >> (8 * place.width - 1)) != 0) {
      value |= ~0u << (8 * place.width);
    }
    field.Set(k, static_cast<std::int32_t>(value));
  }
  if (generation != kGen2) return;
  for (const KonfiguraceBytesField& field : kKonfiguraceBytesFields) {
    const auto bytes = field.Bytes(k);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = block[field.offset2 + i * field.stride2];
  }
  for (const KonfiguraceSignedListField& field : kKonfiguraceSignedListFields) {
    std::ranges::transform(block.subspan(field.offset2, kUsporadaniCount),
                           (k.*field.member).begin(),
                           [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
  }
}
