#include "data/CsvFiles.h"

#include <algorithm>

namespace {

// A 2011 file wrote every ID with a filler character before each digit.
constexpr std::size_t kSpreadIdLength = 20;

// The characters at the even positions (counted from 1).
std::string EvenPositions(const std::string& id) {
  std::string result;
  for (std::size_t i = 1; i < id.size(); i += 2) result += id[i];
  return result;
}

}  // namespace

std::string WithoutSemicolons(std::string text) {
  std::erase(text, ';');
  return text;
}

std::string CsvFieldText(std::string_view field) {
  if (field.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvField(std::string_view line, std::size_t number) {
  if (number < 1) return {};
  std::size_t start = 0;
  for (std::size_t i = 1; i < number; ++i) {
    const std::size_t separator = line.find(';', start);
    if (separator == std::string_view::npos) return {};
    start = separator + 1;
  }
  const std::size_t end = line.find(';', start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::size_t CsvFieldCount(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1;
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
