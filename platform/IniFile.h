// INI files as the program's existing files were written: "[Section]" and
// "Key=Value" lines, names compared ignoring ASCII case, values verbatim.
// Everything is kept in memory; only UpdateFile() writes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TIniFile {
 public:
  // Loads the file when it exists; a missing file is an empty INI.
  explicit TIniFile(std::string fileName);
  // An INI without a file, for parsing text held in memory.
  static TIniFile FromText(std::string text);
  // The same for reading only: lines that are no key are not kept, nor a key
  // equal to one before it (which is never read), and a section exists from
  // its first key on, so memory follows the keys that can be read.
  static TIniFile KeysFromText(std::string text);
  // The same, keeping only the sections `keep` accepts; it is asked for each
  // section when its first key is met.
  static TIniFile KeysFromText(std::string text,
                               const std::function<bool(std::string_view name)>& keep);

  // A present key with an empty value reads as empty, not as `def`.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  std::int32_t ReadInteger(const std::string& section, const std::string& key,
                           std::int32_t def) const;
  // True when the value begins with "1"; an empty or missing value gives `def`.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Either "," or "." is taken as the decimal separator.
  double ReadFloat(const std::string& section, const std::string& key, double def) const;

  // A value as ReadInteger and ReadFloat take it.
  static std::int32_t IntegerValue(std::string_view value, std::int32_t def);
  static double FloatValue(std::string_view value, double def);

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
  // The same without copies: the names of the sections that have keys, and
  // the keys of a section that can be read with their values, in file order.
  // The views last until the INI is next changed.
  void ForEachSection(const std::function<void(std::string_view name)>& visit) const;
  void ForEachKey(
      const std::string& section,
      const std::function<void(std::string_view key, std::string_view value)>& visit) const;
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
  // Every name and value is a piece of one text: the file as read, with the
  // texts written since appended. A key is held once, in its line; the
  // indexes hold line numbers only, so that a unit list of a million keys
  // costs little more than its text, and every lookup is one hash probe.
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Piece {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  struct Line {
    std::uint32_t keyOffset = 0;
    std::uint32_t keyLength : 31 = 0;  // 0: no key; `value` is the line (a comment)
    std::uint32_t shadowed : 1 = 0;    // a key equal to one before it: never read
    Piece value;
    std::uint32_t section = kNone;  // kNone: a line before the first section
    std::uint32_t next = kNone;     // the next line of the section
  };
  struct Section {
    Piece name;
    std::uint32_t first = kNone;
    std::uint32_t last = kNone;
    std::uint32_t keys = 0;  // its key lines
    bool erased = false;
  };

  TIniFile() = default;
  void Parse(std::string text, bool keysOnly,
             const std::function<bool(std::string_view)>* keep = nullptr);
  std::string_view View(Piece piece) const;
  std::string_view KeyOf(const Line& line) const;
  Piece Append(std::string_view text);
  std::uint32_t AddLine(const Line& line);
  std::uint32_t AddSection(Piece name);
  std::uint32_t FindSection(std::string_view name) const;
  std::uint32_t FindKey(std::uint32_t section, std::string_view key) const;
  std::uint32_t FindKey(const std::string& section, const std::string& key) const;
  // Indexes line `number` of the section under `key`, unless an equal key
  // is there already: that one's line, else kNone.
  std::uint32_t IndexKey(std::uint32_t section, std::string_view key, std::uint32_t number);
  void PlaceKey(std::uint32_t section, std::string_view key, std::uint32_t number);
  void PlaceSection(std::uint32_t section);
  // Index anew with room for `room` entries.
  void IndexKeys(std::size_t room);
  void IndexSections(std::size_t room);
  void Reindex();

  std::string fileName_;
  std::string lastError_;
  bool loaded_ = false;
  std::string text_;
  // Deques, so that growing never holds the old and the new storage at once.
  std::deque<Line> lines_;
  std::deque<Section> sections_;
  std::uint32_t preambleFirst_ = kNone;  // lines before the first section
  std::uint32_t preambleLast_ = kNone;
  // Open addressing: line and section numbers, kNone for a free slot.
  std::vector<std::uint32_t> keySlots_;
  std::vector<std::uint32_t> sectionSlots_;
  std::size_t keysIndexed_ = 0;
  std::size_t sectionsIndexed_ = 0;
};

}  // namespace platform
