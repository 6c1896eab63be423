/*
 * Helpers behind the configuration field tables: the record-memory size for a MemSize code,
 * generic get and set of a field through its member pointer, and lookups by key, code or name.
 * Each entry's variant holds a member pointer of one width, and std::visit picks the matching
 * lambda instantiation.
 */
#include "data/Konfigurace.h"

#include <algorithm>
#include <type_traits>

// Codes 1..3 give 128, 256 and 512 KB; 0, 4 and any other code give 64 KB.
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

std::int32_t KonfiguraceIntField::Get(const TKonfigurace& k) const {
  return std::visit([&k](auto field) { return static_cast<std::int32_t>(k.*field); }, member);
}

void KonfiguraceIntField::Set(TKonfigurace& k, std::int32_t value) const {
  std::visit(
      [&k, value](auto field) {
        using Field = std::remove_reference_t<decltype(k.*field)>;
        // The cast keeps the field's low bits, e.g. 300 set into a one-byte field stores 44.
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
  // An empty key would otherwise match ClockAdj, whose key is empty.
  if (key.empty()) return nullptr;
  auto it = std::ranges::find(kKonfiguraceIntFields, key, &KonfiguraceIntField::key);
  return it == kKonfiguraceIntFields.end() ? nullptr : &*it;
}

std::optional<std::string_view> CodeNameOf(std::span<const CodeName> list, std::int32_t code) {
  // The first entry with the code wins.
  auto it = std::ranges::find(list, code, &CodeName::code);
  if (it == list.end()) return std::nullopt;
  return it->name;
}

std::int32_t CodeFromName(std::span<const CodeName> list, std::string_view name) {
  auto it = std::ranges::find(list, name, &CodeName::name);
  return it == list.end() ? -1 : it->code;
}
