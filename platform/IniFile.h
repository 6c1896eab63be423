// INI files as the program's existing files were written: "[Section]" and
// "Key=Value" lines, names compared ignoring ASCII case, values verbatim.
// Everything is kept in memory; only UpdateFile() writes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class TIniFile {
 public:
  // Loads the file when it exists; a missing file is an empty INI.
  explicit TIniFile(std::string fileName);
  // An INI without a file, for parsing text held in memory.
  static TIniFile FromText(const std::string& text);
  // The same for reading only: lines that are no key are not kept, nor a key
  // equal to one before it (which is never read), and a section exists from
  // its first key on, so memory follows the keys that can be read.
  static TIniFile KeysFromText(const std::string& text);

  // A present key with an empty value reads as empty, not as `def`.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  std::int32_t ReadInteger(const std::string& section, const std::string& key,
                           std::int32_t def) const;
  // True when the value begins with "1"; an empty or missing value gives `def`.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Either "," or "." is taken as the decimal separator.
  double ReadFloat(const std::string& section, const std::string& key, double def) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // With the decimal separator of the user's locale.
  void WriteFloat(const std::string& section, const std::string& key, double value);

  // A section without keys does not exist.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // Names of the sections that have keys, in file order.
  std::vector<std::string> ReadSections() const;
  // Key names of the section, in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // The exact bytes UpdateFile() writes: CR LF line ends, no byte-order mark.
  std::string ToText() const;
  // False on failure, LastError() then says why.
  bool UpdateFile();

  const std::string& LastError() const { return lastError_; }
  const std::string& FileName() const { return fileName_; }
  // Whether a file was read at construction.
  bool Loaded() const { return loaded_; }

 private:
  // Names compared ignoring ASCII case, so that every lookup is one hash probe:
  // the program's unit lists have tens of thousands of keys in one section.
  struct NameHash {
    std::size_t operator()(const std::string& name) const;
  };
  struct NameEqual {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, NameEqual>;

  struct Line {
    bool isKey = false;
    std::string key;   // as first spelled
    std::string text;  // the value of a key; any other line (a comment) as it was
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
    NameIndex keys;  // key -> its first line, the one that is read
    void IndexKeys();
  };

  TIniFile() = default;
  void Parse(const std::string& text, bool keysOnly = false);
  const Section* FindSection(const std::string& section) const;
  Section* FindSection(const std::string& section);
  Section& AddSection(const std::string& section);
  void IndexSections();
  const Line* FindKey(const std::string& section, const std::string& key) const;
  Line* FindKey(const std::string& section, const std::string& key);

  std::string fileName_;
  std::string lastError_;
  bool loaded_ = false;
  std::vector<std::string> preamble_;  // lines before the first section
  // A section header repeated in the file is read as one section: the lines
  // under the later header join the first.
  std::vector<Section> sections_;
  NameIndex sectionIndex_;  // section name -> its place in sections_
};

}  // namespace platform
