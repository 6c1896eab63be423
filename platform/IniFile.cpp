#include "IniFile.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "PascalConv.h"
#include "SafeFile.h"

namespace platform {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names) {
    if (SameName(n, name)) return true;
  }
  return false;
}

}  // namespace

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

void TIniFile::Parse(const std::string& text) {
  std::size_t pos = text.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
  Section* current = nullptr;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty()) continue;

    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      const std::string name = Trim(line.substr(1, line.size() - 2));
      current = FindSection(name);
      if (current == nullptr) current = &sections_.emplace_back(Section{name, {}});
      continue;
    }
    Line entry;
    const std::size_t eq = line.find('=');
    if (line.front() != ';' && eq != std::string::npos && eq > 0) {
      entry.isKey = true;
      entry.key = Trim(line.substr(0, eq));
      entry.value = Trim(line.substr(eq + 1));
    } else {
      entry.text = line;
    }
    if (current == nullptr) {
      // Nothing before the first section is readable; it is only kept.
      preamble_.push_back(line);
    } else {
      current->lines.push_back(std::move(entry));
    }
  }
}

const TIniFile::Section* TIniFile::FindSection(const std::string& section) const {
  for (const auto& s : sections_) {
    if (SameName(s.name, section)) return &s;
  }
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const std::string& section) {
  return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

const TIniFile::Line* TIniFile::FindKey(const std::string& section, const std::string& key) const {
  if (const Section* s = FindSection(section)) {
    for (const auto& line : s->lines) {
      if (line.isKey && SameName(line.key, key)) return &line;
    }
  }
  return nullptr;
}

TIniFile::Line* TIniFile::FindKey(const std::string& section, const std::string& key) {
  return const_cast<Line*>(std::as_const(*this).FindKey(section, key));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const Line* line = FindKey(section, key);
  return line != nullptr ? line->value : def;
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
  if (Line* line = FindKey(section, key)) {
    line->value = value;
    return;
  }
  Section* target = FindSection(section);
  if (target == nullptr) target = &sections_.emplace_back(Section{section, {}});
  Line line;
  line.isKey = true;
  line.key = key;
  line.value = value;
  target->lines.push_back(std::move(line));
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
  return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) {
    for (const auto& line : s.lines) {
      if (line.isKey) {
        names.push_back(s.name);
        break;
      }
    }
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section)) {
    for (const auto& line : s->lines) {
      // Only the first of two equal keys can be read.
      if (line.isKey && !Contains(keys, line.key)) keys.push_back(line.key);
    }
  }
  return keys;
}

void TIniFile::EraseSection(const std::string& section) {
  std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  if (Section* s = FindSection(section)) {
    // Every copy goes, or a duplicate further down would surface.
    std::erase_if(s->lines,
                  [&](const Line& line) { return line.isKey && SameName(line.key, key); });
  }
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const auto& line : preamble_) out += line + kLineEnd;
  bool firstSection = true;
  for (const auto& s : sections_) {
    if (!firstSection) out += kLineEnd;
    firstSection = false;
    out += "[" + s.name + "]" + kLineEnd;
    for (const auto& line : s.lines) {
      out += line.isKey ? line.key + "=" + line.value : line.text;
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
