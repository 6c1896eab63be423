/*
 * Holds an INI file as one text buffer, and every section name, key and value refers into it by
 * offset and length. Parse reads the text once. It links each section's lines, and the lines
 * before the first section, into singly linked lists. It indexes section names and keys in
 * open-addressing hash tables that use linear probing. Writes append new text and re-point or link
 * lines rather than editing in place. Removals unlink lines and rebuild both tables through
 * Reindex, and ToText writes out whatever is still reachable.
 */
#include "IniFile.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "PascalConv.h"
#include "SafeFile.h"
#include "TextLines.h"

namespace platform {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// This is the smallest table. Sizes stay powers of two because probing masks the hash with size -
// 1.
constexpr std::size_t kMinSlots = 16;
// Offsets and lengths within the text fit in 31 bits.
constexpr std::size_t kMaxText = 0x7FFFFFFF;

// Bounds of the trimmed part of text[begin, end).
std::pair<std::size_t, std::size_t> Trim(std::string_view text, std::size_t begin,
                                         std::size_t end) {
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // Any byte at or below ' ' counts as blank, control bytes included. An all-blank range gives
  // begin == end.
  return {begin, end};
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Costs are counted per thread, and LookupCostSoFar reads the calling thread's totals.
thread_local TIniFile::LookupCost lookupCost;

// Only ASCII letters fold case; other bytes, UTF-8 included, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  ++lookupCost.namesCompared;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// FNV-1a over the lower-cased bytes, `seed` setting it apart per section,
// then mixed so that the low bits pick the slot.
std::size_t HashName(std::string_view name, std::uint64_t seed) {
  // Sections hash with seed 0 and keys with their section's number plus one, so the same key in
  // two sections usually lands in different slots.
  std::uint64_t hash = 14695981039346656037ull ^ (seed * 0x9E3779B97F4A7C15ull);
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(AsciiLower(c));
    hash *= 1099511628211ull;
  }
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 32;
  return static_cast<std::size_t>(hash);
}

// Slots for `count` entries at most three quarters full, a power of two.
std::size_t SlotsFor(std::size_t count) {
  // For example, 12 entries fit in 16 slots (48 >= 48), but 13 need 32.
  std::size_t slots = kMinSlots;
  while (slots * 3 < count * 4) slots *= 2;
  return slots;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string text;
  FileFailure failure;
  // A missing file leaves an empty INI with no failure recorded, and loaded_ is set only after a
  // real read.
  switch (ReadFileAtMost(fileName_, kMaxText, text, failure)) {
    case FileRead::kRead:
      Parse(std::move(text), false);
      loaded_ = true;
      break;
    case FileRead::kTooLarge:
      lastFailure_ = {FileFault::kTooLarge};
      break;
    case FileRead::kFailed:
      if (!failure.Missing()) lastFailure_ = failure;
      break;
  }
}

TIniFile TIniFile::FromText(std::string text) {
  TIniFile ini;
  ini.Parse(std::move(text), false);
  return ini;
}

// Keys-only parsing keeps key lines only: comments, sections without keys and duplicate keys are
// dropped.
TIniFile TIniFile::KeysFromText(std::string text) {
  TIniFile ini;
  ini.Parse(std::move(text), true);
  return ini;
}

TIniFile TIniFile::KeysFromText(std::string text,
                                const std::function<bool(std::string_view name)>& keep) {
  TIniFile ini;
  // An empty keep function is passed as nullptr, so then every section is kept.
  ini.Parse(std::move(text), true, keep ? &keep : nullptr);
  return ini;
}

// Pieces stay valid because text_ only grows. A string_view from View or KeyOf can dangle after an
// Append, because appending can reallocate text_, so take views after appending.
std::string_view TIniFile::View(Piece piece) const {
  return std::string_view(text_).substr(piece.offset, piece.length);
}

std::string_view TIniFile::KeyOf(const Line& line) const {
  return std::string_view(text_).substr(line.keyOffset, line.keyLength);
}

TIniFile::Piece TIniFile::Append(std::string_view text) {
  // The test is written as a subtraction so that it cannot overflow. text_ never exceeds kMaxText,
  // which keeps offsets within uint32_t.
  if (text.size() > kMaxText - text_.size()) throw std::length_error("INI text beyond 2 GB");
  const Piece piece{static_cast<std::uint32_t>(text_.size()),
                    static_cast<std::uint32_t>(text.size())};
  text_.append(text);
  return piece;
}

void TIniFile::Parse(std::string text, bool keysOnly,
                     const std::function<bool(std::string_view)>* keep) {
  if (text.size() > kMaxText) {
    lastFailure_ = {FileFault::kTooLarge};
    return;
  }
  text_ = std::move(text);
  const std::string_view all(text_);
  // A UTF-8 byte order mark is skipped, and ToText does not write it back.
  std::size_t pos = all.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  std::uint32_t current = kNone;
  Piece pending;  // keysOnly: the section named last, made at its first key
  bool sectionNamed = false;
  bool skipped = false;  // keysOnly: `keep` refused the section named last
  while (pos < all.size()) {
    std::size_t end = all.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = all.size();
    const auto [begin, stop] = Trim(all, pos, end);
    pos = end;
    // "\r\n", a lone "\r" or a lone "\n" each count as one line end.
    if (pos < all.size() && all[pos] == '\r') ++pos;
    if (pos < all.size() && all[pos] == '\n') ++pos;
    // Blank lines are dropped and do not reappear in ToText.
    if (begin == stop) continue;
    const std::string_view line = all.substr(begin, stop - begin);

    // "[]" names a section with an empty name.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      const auto [nameBegin, nameEnd] = Trim(all, begin + 1, stop - 1);
      const Piece name{static_cast<std::uint32_t>(nameBegin),
                       static_cast<std::uint32_t>(nameEnd - nameBegin)};
      // In keys-only mode the name is only remembered here, and the section is made at its first
      // key, so a header without keys leaves no section.
      if (keysOnly) {
        pending = name;
        sectionNamed = true;
        skipped = false;
        current = kNone;
        continue;
      }
      // A repeated header reopens the earlier section of that name, so ToText writes its later
      // lines under the first header.
      current = FindSection(View(name));
      if (current == kNone) current = AddSection(name);
      continue;
    }
    const std::size_t eq = line.find('=');
    // On a trimmed line, eq > 0 means the key has at least one byte, so keyLength > 0 marks key
    // lines everywhere else. Lines such as "=x" and ";a=b" are kept as plain lines.
    const bool isKey = line.front() != ';' && eq != std::string_view::npos && eq > 0;
    if (keysOnly) {
      // Lines before any header, lines of a refused section and non-key lines are dropped.
      if (!isKey || !sectionNamed || skipped) continue;
      if (current == kNone) {
        current = FindSection(View(pending));
        if (current == kNone) {
          // keep is asked only when a section name is new. A later header with a name already kept
          // reuses that section without asking.
          if (keep != nullptr && !(*keep)(View(pending))) {
            skipped = true;
            continue;
          }
          current = AddSection(pending);
        }
      }
    }
    Line entry;
    entry.section = current;
    // The whole trimmed line goes into value with no key, so ToText writes it back as it stands.
    if (current == kNone || !isKey) {
      // Nothing before the first section is readable; it is only kept.
      entry.value = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(line.size())};
      AddLine(entry);
      continue;
    }
    const auto [keyBegin, keyEnd] = Trim(all, begin, begin + eq);
    const auto [valueBegin, valueEnd] = Trim(all, begin + eq + 1, stop);
    entry.keyOffset = static_cast<std::uint32_t>(keyBegin);
    entry.keyLength = static_cast<std::uint32_t>(keyEnd - keyBegin);
    entry.value = {static_cast<std::uint32_t>(valueBegin),
                   static_cast<std::uint32_t>(valueEnd - valueBegin)};
    // IndexKey takes the number that AddLine will give this line, so the two calls must stay next
    // to each other.
    if (IndexKey(current, KeyOf(entry), static_cast<std::uint32_t>(lines_.size())) != kNone) {
      // Only the first of equal keys is ever read.
      if (keysOnly) continue;
      // A shadowed copy stays for ToText and DeleteKey but is never indexed.
      entry.shadowed = 1;
    }
    AddLine(entry);
  }
}

std::uint32_t TIniFile::AddLine(const Line& line) {
  // kNone marks both the end of a list and not-found, so no real line may take that number.
  if (lines_.size() >= kNone) throw std::length_error("INI file of 4 billion lines");
  const auto number = static_cast<std::uint32_t>(lines_.size());
  lines_.push_back(line);
  std::uint32_t* first = &preambleFirst_;
  std::uint32_t* last = &preambleLast_;
  // The line is appended to its section's list, or to the preamble list for lines before any
  // section.
  if (line.section != kNone) {
    Section& s = sections_[line.section];
    first = &s.first;
    last = &s.last;
    // Shadowed duplicates are counted too, and DeleteKey subtracts each copy it removes.
    if (line.keyLength > 0) ++s.keys;
  }
  if (*last == kNone) {
    *first = number;
  } else {
    lines_[*last].next = number;
  }
  *last = number;
  return number;
}

void TIniFile::PlaceSlot(std::vector<Slot>& slots, std::uint32_t number, std::size_t hash) {
  const std::size_t mask = slots.size() - 1;
  // The probe ends because tables are kept at most three quarters full. Only the low 32 bits of
  // the hash are stored, for quick rejection and for Grow.
  std::size_t i = hash & mask;
  while (slots[i].number != kNone) i = (i + 1) & mask;
  slots[i] = Slot{number, static_cast<std::uint32_t>(hash)};
}

std::uint32_t TIniFile::AddSection(Piece name) {
  if (sections_.size() >= kNone) throw std::length_error("INI file of 4 billion sections");
  // The table grows before a new entry would pass three quarters full. The first section finds no
  // slots and gets 16, and a 13th entry in 16 slots moves the table to 64 (SlotsFor(26)).
  if ((sectionsIndexed_ + 1) * 4 > sectionSlots_.size() * 3) {
    Grow(sectionSlots_, 2 * (sectionsIndexed_ + 1));
  }
  const auto number = static_cast<std::uint32_t>(sections_.size());
  sections_.push_back(Section{name});
  PlaceSlot(sectionSlots_, number, HashName(View(name), 0));
  ++sectionsIndexed_;
  return number;
}

// Room for `room` entries: the slots placed anew by their hashes. Only a
// change that removes lines needs the lines themselves (Reindex).
void TIniFile::Grow(std::vector<Slot>& slots, std::size_t room) {
  std::vector<Slot> grown(SlotsFor(room));
  for (const Slot& slot : slots) {
    if (slot.number != kNone) PlaceSlot(grown, slot.number, slot.hash);
  }
  slots = std::move(grown);
}

std::uint32_t TIniFile::IndexKey(std::uint32_t section, std::string_view key,
                                 std::uint32_t number) {
  const std::size_t hash = HashName(key, section + 1ull);
  // If a line already holds the key, its number is returned and nothing is placed; otherwise
  // number is placed and kNone is returned.
  if (const std::uint32_t found = FindKey(section, key, hash); found != kNone) return found;
  if ((keysIndexed_ + 1) * 4 > keySlots_.size() * 3) Grow(keySlots_, 2 * (keysIndexed_ + 1));
  PlaceSlot(keySlots_, number, hash);
  ++keysIndexed_;
  return kNone;
}

std::uint32_t TIniFile::FindSection(std::string_view name) const {
  if (sectionSlots_.empty()) return kNone;
  const std::size_t hash = HashName(name, 0);
  const std::size_t mask = sectionSlots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = sectionSlots_[i];
    // An empty slot ends the probe, so the name is absent.
    if (slot.number == kNone) return kNone;
    if (slot.hash == static_cast<std::uint32_t>(hash) &&
        SameName(View(sections_[slot.number].name), name)) {
      return slot.number;
    }
  }
}

std::uint32_t TIniFile::FindKey(std::uint32_t section, std::string_view key) const {
  ++lookupCost.keyLookups;
  // A missing section (kNone) makes every key missing, so callers need not check the section
  // first.
  if (keySlots_.empty() || section == kNone) return kNone;
  return FindKey(section, key, HashName(key, section + 1ull));
}

std::uint32_t TIniFile::FindKey(std::uint32_t section, std::string_view key,
                                std::size_t hash) const {
  if (keySlots_.empty()) return kNone;
  const std::size_t mask = keySlots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = keySlots_[i];
    if (slot.number == kNone) return kNone;
    // Different sections can share a hash, so both the section and the name are compared.
    if (slot.hash != static_cast<std::uint32_t>(hash)) continue;
    const Line& line = lines_[slot.number];
    if (line.section == section && SameName(KeyOf(line), key)) return slot.number;
  }
}

TIniFile::LookupCost TIniFile::LookupCostSoFar() {
  return lookupCost;
}

std::uint32_t TIniFile::FindKey(const std::string& section, const std::string& key) const {
  return FindKey(FindSection(section), key);
}

// After lines or sections went: every index made anew from what is left.
void TIniFile::Reindex() {
  // Sizes come from the old counts, which are at least the new ones, so the rebuilt tables stay at
  // most three quarters full.
  sectionSlots_.assign(SlotsFor(sectionsIndexed_), Slot{});
  keySlots_.assign(SlotsFor(keysIndexed_), Slot{});
  sectionsIndexed_ = 0;
  keysIndexed_ = 0;
  for (std::uint32_t s = 0; s < sections_.size(); ++s) {
    if (sections_[s].erased) continue;
    PlaceSlot(sectionSlots_, s, HashName(View(sections_[s].name), 0));
    ++sectionsIndexed_;
    for (std::uint32_t l = sections_[s].first; l != kNone; l = lines_[l].next) {
      // Skipping shadowed lines keeps the first of equal keys as the one found, just as Parse
      // indexed them.
      if (lines_[l].keyLength == 0 || lines_[l].shadowed) continue;
      PlaceSlot(keySlots_, l, HashName(KeyOf(lines_[l]), s + 1ull));
      ++keysIndexed_;
    }
  }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const std::uint32_t line = FindKey(section, key);
  return line != kNone ? std::string(View(lines_[line].value)) : def;
}

std::int32_t TIniFile::IntegerValue(std::string_view value, std::int32_t def) {
  return StrToIntDef(std::string(value), def);
}

double TIniFile::FloatValue(std::string_view value, double def) {
  const std::string text(value);
  // Tries '.' as the decimal separator first, then ','.
  if (auto number = TryStrToFloat(text, '.')) return *number;
  return StrToFloatDef(text, def, ',');
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t def) const {
  const std::uint32_t line = FindKey(section, key);
  return IntegerValue(line != kNone ? View(lines_[line].value) : std::string_view(), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::uint32_t line = FindKey(section, key);
  const std::string_view value = line != kNone ? View(lines_[line].value) : std::string_view();
  // Only a leading '1' reads as true, so "1" and "10" are true while "true" and "0" are false. An
  // empty or missing value gives def.
  return value.empty() ? def : value.front() == '1';
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  const std::uint32_t line = FindKey(section, key);
  return FloatValue(line != kNone ? View(lines_[line].value) : std::string_view(), def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  std::uint32_t s = FindSection(section);
  // A new section's name is appended to the text, and the section is written after all existing
  // ones.
  if (s == kNone) s = AddSection(Append(section));
  if (const std::uint32_t found = FindKey(s, key); found != kNone) {
    // The old value text stays in text_ but is unreachable, and the key keeps the spelling it had
    // in the file.
    lines_[found].value = Append(OneLineText(value));
    return;
  }
  Line line;
  const Piece name = Append(key);
  line.keyOffset = name.offset;
  line.keyLength = name.length;
  line.value = Append(OneLineText(value));
  line.section = s;
  // KeyOf is taken only after both Appends, because appending may move text_.
  IndexKey(s, KeyOf(line), static_cast<std::uint32_t>(lines_.size()));
  AddLine(line);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key,
                            std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FloatToStr(value, LocaleDecimalSeparator()));
}

bool TIniFile::SectionExists(const std::string& section) const {
  const std::uint32_t s = FindSection(section);
  // A section whose lines are only comments, or whose keys were all deleted, does not count.
  return s != kNone && sections_[s].keys > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) != kNone;
}

void TIniFile::ForEachSection(const std::function<void(std::string_view name)>& visit) const {
  for (std::size_t n = 0; n < sections_.size(); ++n) {
    const Section& s = sections_[n];
    // Sections come in the order they were first named; erased and keyless sections are left out.
    if (!s.erased && s.keys > 0) visit(View(s.name));
  }
}

void TIniFile::ForEachKey(
    const std::string& section,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
  const std::uint32_t s = FindSection(section);
  if (s == kNone) return;
  for (std::uint32_t l = sections_[s].first; l != kNone; l = lines_[l].next) {
    const Line& line = lines_[l];
    if (line.keyLength > 0 && !line.shadowed) visit(KeyOf(line), View(line.value));
  }
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  ForEachSection([&names](std::string_view name) { names.emplace_back(name); });
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  ForEachKey(section, [&keys](std::string_view key, std::string_view) { keys.emplace_back(key); });
  return keys;
}

void TIniFile::EraseSection(const std::string& section) {
  const std::uint32_t s = FindSection(section);
  if (s == kNone) return;
  // Its lines stay unreachable until the INI is released.
  sections_[s].erased = true;
  // Once erased, the name is no longer found, so a later WriteString makes a new section at the
  // end.
  Reindex();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  const std::uint32_t s = FindSection(section);
  // FindKey given kNone returns kNone, so an unknown section returns here before sections_[s] is
  // touched.
  if (FindKey(s, key) == kNone) return;
  // Every copy goes, or a duplicate further down would surface.
  Section& target = sections_[s];
  std::uint32_t previous = kNone;
  for (std::uint32_t l = target.first; l != kNone;) {
    const std::uint32_t next = lines_[l].next;
    if (lines_[l].keyLength > 0 && SameName(KeyOf(lines_[l]), key)) {
      if (previous == kNone) {
        target.first = next;
      } else {
        lines_[previous].next = next;
      }
      // last moves to the kept line before this one, or to kNone when the list is now empty, so
      // AddLine appends after the right line.
      if (target.last == l) target.last = previous;
      --target.keys;
    } else {
      previous = l;
    }
    l = next;
  }
  Reindex();
}

std::string TIniFile::ToText() const {
  std::string out;
  const auto writeLines = [this, &out](std::uint32_t first) {
    for (std::uint32_t l = first; l != kNone; l = lines_[l].next) {
      const Line& line = lines_[l];
      if (line.keyLength > 0) {
        out += KeyOf(line);
        out += '=';
      }
      out += View(line.value);
      out += kLineEnd;
    }
  };
  // Preamble lines come first, then each remaining section, with a blank line before every header
  // after the first. Keys are written as key=value without the spaces that Parse trimmed, and
  // every line ends in CRLF.
  writeLines(preambleFirst_);
  bool firstSection = true;
  for (std::size_t n = 0; n < sections_.size(); ++n) {
    const Section& s = sections_[n];
    if (s.erased) continue;
    if (!firstSection) out += kLineEnd;
    firstSection = false;
    out += '[';
    out += View(s.name);
    out += ']';
    out += kLineEnd;
    writeLines(s.first);
  }
  return out;
}

bool TIniFile::UpdateFile() {
  // WriteFileAtomically records its failure in lastFailure_, and success clears any earlier
  // failure.
  if (!WriteFileAtomically(fileName_, ToText(), &lastFailure_)) return false;
  lastFailure_ = {};
  return true;
}

}  // namespace platform
