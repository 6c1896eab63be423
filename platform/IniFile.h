// INI files as the program's existing files were written: "[Section]" and
// "Key=Value" lines, names compared ignoring ASCII case, values verbatim.
// Everything is kept in memory; only UpdateFile() writes the file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SafeFile.h"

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
  // False on failure, LastFailure() then says why.
  bool UpdateFile();

  // Why the file was not read (not when there was none) or written; fault
  // kNone when it was.
  const FileFailure& LastFailure() const { return lastFailure_; }
  const std::string& FileName() const { return fileName_; }
  // Whether a file was read at construction.
  bool Loaded() const { return loaded_; }

  // What the lookups of the calling thread have cost since it began: keys
  // asked for by name, and names compared. A reader that asks for keys the
  // file may not have, or a lookup that scans, shows here as a count that
  // grows with the entries rather than with the file.
  struct LookupCost {
    std::uint64_t keyLookups = 0;
    std::uint64_t namesCompared = 0;
  };
  static LookupCost LookupCostSoFar();

 private:
  // Every name and value is a piece of one text: the file as read, with the
  // texts written since appended. A key is held once, in its line; the
  // indexes hold line numbers and hashes only, so that a unit list of a
  // million keys costs a few times its text, and a lookup is one hash probe.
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

  // A growing array whose items never move: it grows by chunks (small ones
  // first, so that a small INI stays small) and never holds an old and a new
  // copy of its items at once, as a vector does while it grows.
  template <typename T>
  class Chunked {
   public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t n) { return chunks_[ChunkOf(n)][n - ChunkStart(ChunkOf(n))]; }
    const T& operator[](std::size_t n) const {
      return chunks_[ChunkOf(n)][n - ChunkStart(ChunkOf(n))];
    }
    void push_back(const T& item);
    Chunked() = default;
    Chunked(const Chunked& other);
    Chunked& operator=(const Chunked& other);
    Chunked(Chunked&&) noexcept = default;
    Chunked& operator=(Chunked&&) noexcept = default;

   private:
    // Chunks of 16, 32, ... 8192 items, then 8192 each.
    static constexpr std::size_t kFirstBits = 4;
    static constexpr std::size_t kLastBits = 13;
    static constexpr std::size_t kGrowing = kLastBits - kFirstBits + 1;
    static constexpr std::size_t kGrowingItems = ((std::size_t{1} << kGrowing) - 1) << kFirstBits;
    static std::size_t ChunkOf(std::size_t n);
    static std::size_t ChunkStart(std::size_t chunk);
    static std::size_t ChunkSize(std::size_t chunk);

    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
  };

  // A slot of an index: a line or section number and the low half of its
  // name's hash, so that a probe seldom looks at a line that is not it.
  struct Slot {
    std::uint32_t number = kNone;
    std::uint32_t hash = 0;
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
  std::uint32_t FindKey(std::uint32_t section, std::string_view key, std::size_t hash) const;
  static void PlaceSlot(std::vector<Slot>& slots, std::uint32_t number, std::size_t hash);
  // Indexes line `number` of the section under `key`, unless an equal key
  // is there already: that one's line, else kNone.
  std::uint32_t IndexKey(std::uint32_t section, std::string_view key, std::uint32_t number);
  static void Grow(std::vector<Slot>& slots, std::size_t room);
  void Reindex();

  std::string fileName_;
  FileFailure lastFailure_;
  bool loaded_ = false;
  std::string text_;
  Chunked<Line> lines_;
  Chunked<Section> sections_;
  std::uint32_t preambleFirst_ = kNone;  // lines before the first section
  std::uint32_t preambleLast_ = kNone;
  // Open addressing, a free slot's number being kNone.
  std::vector<Slot> keySlots_;
  std::vector<Slot> sectionSlots_;
  std::size_t keysIndexed_ = 0;
  std::size_t sectionsIndexed_ = 0;
};

template <typename T>
std::size_t TIniFile::Chunked<T>::ChunkOf(std::size_t n) {
  if (n < kGrowingItems) return static_cast<std::size_t>(std::bit_width((n >> kFirstBits) + 1)) - 1;
  return kGrowing + ((n - kGrowingItems) >> kLastBits);
}

template <typename T>
std::size_t TIniFile::Chunked<T>::ChunkStart(std::size_t chunk) {
  if (chunk < kGrowing) return ((std::size_t{1} << chunk) - 1) << kFirstBits;
  return kGrowingItems + ((chunk - kGrowing) << kLastBits);
}

template <typename T>
std::size_t TIniFile::Chunked<T>::ChunkSize(std::size_t chunk) {
  return std::size_t{1} << (chunk < kGrowing ? chunk + kFirstBits : kLastBits);
}

template <typename T>
void TIniFile::Chunked<T>::push_back(const T& item) {
  const std::size_t chunk = ChunkOf(size_);
  if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(ChunkSize(chunk)));
  chunks_[chunk][size_ - ChunkStart(chunk)] = item;
  ++size_;
}

template <typename T>
TIniFile::Chunked<T>::Chunked(const Chunked& other) : size_(other.size_) {
  for (std::size_t chunk = 0; chunk < other.chunks_.size(); ++chunk) {
    const std::size_t size = ChunkSize(chunk);
    chunks_.push_back(std::make_unique<T[]>(size));
    std::copy_n(other.chunks_[chunk].get(), size, chunks_.back().get());
  }
}

template <typename T>
TIniFile::Chunked<T>& TIniFile::Chunked<T>::operator=(const Chunked& other) {
  if (this != &other) *this = Chunked(other);
  return *this;
}

}  // namespace platform
