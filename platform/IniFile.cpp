#include "IniFile.h"

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>

#include "PascalConv.h"
#include "SafeFile.h"

namespace platform {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::size_t TIniFile::NameHash::operator()(const std::string& name) const {
  // FNV-1a over the lower-cased bytes.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(AsciiLower(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool TIniFile::NameEqual::operator()(const std::string& a, const std::string& b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void TIniFile::Section::IndexKeys() {
  keys.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].isKey) keys.try_emplace(lines[i].key, i);
  }
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (auto text = ReadWholeFile(fileName_)) {
    Parse(*text);
    loaded_ = true;
  } else if (const int err = errno; err != ENOENT) {
    lastError_ = "Cannot read \"" + fileName_ + "\": " + std::generic_category().message(err);
  }
}

TIniFile TIniFile::FromText(const std::string& text) {
  TIniFile ini;
  ini.Parse(text);
  return ini;
}

TIniFile TIniFile::KeysFromText(const std::string& text) {
  TIniFile ini;
  ini.Parse(text, true);
  return ini;
}

void TIniFile::Parse(const std::string& text, bool keysOnly) {
  const std::string_view all(text);
  std::size_t pos = all.starts_with(kUtf8Bom) ? 3 : 0;
  Section* current = nullptr;
  std::string_view pending;  // keysOnly: the section named last, made at its first key
  bool sectionNamed = false;
  while (pos < all.size()) {
    std::size_t end = all.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = Trim(all.substr(pos, end - pos));
    pos = end;
    if (pos < all.size() && all[pos] == '\r') ++pos;
    if (pos < all.size() && all[pos] == '\n') ++pos;
    if (line.empty()) continue;

    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      if (keysOnly) {
        pending = Trim(line.substr(1, line.size() - 2));
        sectionNamed = true;
        current = nullptr;
        continue;
      }
      const std::string name(Trim(line.substr(1, line.size() - 2)));
      current = FindSection(name);
      if (current == nullptr) current = &AddSection(name);
      continue;
    }
    const std::size_t eq = line.find('=');
    const bool isKey = line.front() != ';' && eq != std::string_view::npos && eq > 0;
    if (keysOnly) {
      if (!isKey || !sectionNamed) continue;
      if (current == nullptr) {
        const std::string name(pending);
        current = FindSection(name);
        if (current == nullptr) current = &AddSection(name);
      }
    }
    if (current == nullptr) {
      // Nothing before the first section is readable; it is only kept.
      preamble_.emplace_back(line);
      continue;
    }
    Line entry;
    if (isKey) {
      entry.isKey = true;
      entry.key = Trim(line.substr(0, eq));
      const bool first = current->keys.try_emplace(entry.key, current->lines.size()).second;
      // Only the first of equal keys is ever read.
      if (keysOnly && !first) continue;
      entry.text = Trim(line.substr(eq + 1));
    } else {
      entry.text = line;
    }
    current->lines.push_back(std::move(entry));
  }
}

const TIniFile::Section* TIniFile::FindSection(const std::string& section) const {
  const auto it = sectionIndex_.find(section);
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TIniFile::Section* TIniFile::FindSection(const std::string& section) {
  return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

TIniFile::Section& TIniFile::AddSection(const std::string& section) {
  sectionIndex_.emplace(section, sections_.size());
  return sections_.emplace_back(Section{section, {}, {}});
}

void TIniFile::IndexSections() {
  sectionIndex_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) sectionIndex_.emplace(sections_[i].name, i);
}

const TIniFile::Line* TIniFile::FindKey(const std::string& section, const std::string& key) const {
  if (const Section* s = FindSection(section)) {
    if (const auto it = s->keys.find(key); it != s->keys.end()) return &s->lines[it->second];
  }
  return nullptr;
}

TIniFile::Line* TIniFile::FindKey(const std::string& section, const std::string& key) {
  return const_cast<Line*>(std::as_const(*this).FindKey(section, key));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const Line* line = FindKey(section, key);
  return line != nullptr ? line->text : def;
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t def) const {
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::string value = ReadString(section, key, "");
  return value.empty() ? def : value.front() == '1';
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  const std::string value = ReadString(section, key, "");
  if (auto number = TryStrToFloat(value, '.')) return *number;
  return StrToFloatDef(value, def, ',');
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  Section* target = FindSection(section);
  if (target == nullptr) target = &AddSection(section);
  const auto [found, added] = target->keys.try_emplace(key, target->lines.size());
  if (added) {
    target->lines.push_back(Line{true, key, value});
  } else {
    target->lines[found->second].text = value;
  }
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
  const Section* s = FindSection(section);
  return s != nullptr && !s->keys.empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) {
    if (!s.keys.empty()) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section)) {
    keys.reserve(s->keys.size());
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
      const Line& line = s->lines[i];
      // Only the first of two equal keys can be read.
      if (line.isKey && s->keys.find(line.key)->second == i) keys.push_back(line.key);
    }
  }
  return keys;
}

void TIniFile::EraseSection(const std::string& section) {
  const auto it = sectionIndex_.find(section);
  if (it == sectionIndex_.end()) return;
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  IndexSections();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Section* s = FindSection(section);
  if (s == nullptr || !s->keys.contains(key)) return;
  // Every copy goes, or a duplicate further down would surface.
  std::erase_if(s->lines,
                [&](const Line& line) { return line.isKey && NameEqual{}(line.key, key); });
  s->IndexKeys();
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const auto& line : preamble_) {
    out += line;
    out += kLineEnd;
  }
  bool firstSection = true;
  for (const auto& s : sections_) {
    if (!firstSection) out += kLineEnd;
    firstSection = false;
    out += '[';
    out += s.name;
    out += ']';
    out += kLineEnd;
    for (const auto& line : s.lines) {
      if (line.isKey) {
        out += line.key;
        out += '=';
      }
      out += line.text;
      out += kLineEnd;
    }
  }
  return out;
}

bool TIniFile::UpdateFile() {
  if (fileName_.empty()) {
    lastError_ = "The INI data has no file name";
    return false;
  }
  std::string error;
  if (!WriteFileAtomically(fileName_, ToText(), &error)) {
    lastError_ = error;
    return false;
  }
  lastError_.clear();
  return true;
}

}  // namespace platform
