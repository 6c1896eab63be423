#include "data/CsvFiles.h"

#include <algorithm>

#include "platform/TextLines.h"

namespace {

// A 2011 file wrote every ID with a filler character before each digit.
constexpr std::size_t kSpreadIdLength = 20;

// The characters at the even positions (counted from 1).
std::string EvenPositions(const std::string& id) {
  std::string result;
  for (std::size_t i = 1; i < id.size(); i += 2) result += id[i];
  return result;
}

// The field at `start` when it is written between quotes: its text, and in
// `end` the place just after its closing quote (";" or the end of the line).
// False for a field that only begins with a quote.
bool QuotedField(std::string_view line, std::size_t start, std::string& text, std::size_t& end) {
  if (start >= line.size() || line[start] != '"') return false;
  std::string unquoted;
  for (std::size_t from = start + 1;;) {
    const std::size_t quote = line.find('"', from);
    if (quote == std::string_view::npos) return false;
    unquoted.append(line.substr(from, quote - from));
    const std::size_t after = quote + 1;
    if (after < line.size() && line[after] == '"') {
      unquoted += '"';
      from = after + 1;
      continue;
    }
    if (after < line.size() && line[after] != ';') return false;
    text = std::move(unquoted);
    end = after;
    return true;
  }
}

std::string Quoted(std::string_view field) {
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// A first field that would make its line a section line, lose a byte-order
// mark that line reading drops, or begin a title line.
bool OpensSomethingElse(std::string_view first) {
  return first.starts_with('[') || first.starts_with(kCsvBom) ||
         first == kCardTitleStart.substr(0, kCardTitleStart.size() - 1);
}

}  // namespace

std::string WithoutSemicolons(std::string text) {
  std::erase(text, ';');
  return text;
}

std::string CsvFieldText(std::string_view field) {
  if (!field.starts_with('"') && field.find(';') == std::string_view::npos) {
    return std::string(field);
  }
  return Quoted(field);
}

std::string CsvLineText(std::span<const std::string_view> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ';';
    const std::string field = platform::OneLineText(fields[i]);
    line += i == 0 && OpensSomethingElse(field) ? Quoted(field) : CsvFieldText(field);
  }
  return line + kCsvLineEnd;
}

bool CsvFieldReader::Next(std::string& field) {
  if (done_) return false;
  std::size_t end = std::string_view::npos;
  if (!QuotedField(line_, start_, field, end)) {
    end = line_.find(';', start_);
    field.assign(line_.substr(start_, end == std::string_view::npos ? end : end - start_));
  }
  // Only a lone CR can be left inside a line; it reads as the writers write it.
  if (field.find('\r') != std::string::npos) field = platform::OneLineText(field);
  if (end >= line_.size()) {
    done_ = true;
  } else {
    start_ = end + 1;
  }
  return true;
}

std::string CsvField(std::string_view line, std::size_t number) {
  if (number < 1) return {};
  std::string field;
  CsvFieldReader fields(line);
  for (std::size_t i = 0; i < number; ++i) {
    if (!fields.Next(field)) return {};
  }
  return field;
}

std::size_t CsvFieldCount(std::string_view line) {
  std::size_t count = 0;
  std::string field;
  for (CsvFieldReader fields(line); fields.Next(field);) ++count;
  return count;
}

bool CsvFieldsAllEmpty(std::string_view line) {
  std::string field;
  for (CsvFieldReader fields(line); fields.Next(field);) {
    if (!field.empty()) return false;
  }
  return true;
}

bool ForEachSectionLine(std::string_view text, std::string_view section,
                        const std::function<void(std::string_view)>& line) {
  bool found = false;
  bool inside = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view current = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (current.ends_with('\r')) current.remove_suffix(1);
    if (current.starts_with(kCsvBom)) current.remove_prefix(kCsvBom.size());
    if (current.starts_with('[')) {
      inside = current.starts_with(section);
      found = found || inside;
      continue;
    }
    if (inside && !current.empty()) line(current);
  }
  return found;
}

std::string CardFileId(const std::string& id, bool import2011) {
  if (import2011) return EvenPositions(id);
  return id.size() == kSpreadIdLength ? EvenPositions(id) : id;
}
