// HEX files for the tests: made by GNU objcopy from binaries, or written line
// by line, in a folder of their own that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace comm_test {

class HexFolder {
 public:
  HexFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "gatel-hex-" + std::to_string(::getpid());
    if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~HexFolder() { std::filesystem::remove_all(dir_); }
  HexFolder(const HexFolder&) = delete;
  HexFolder& operator=(const HexFolder&) = delete;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  // objcopy -I binary -O ihex [--change-addresses offset]; the file's text.
  std::string Objcopy(const std::vector<std::uint8_t>& binary, std::uint32_t offset) const {
    const std::string bin = Path("in.bin");
    const std::string hex = Path("out.hex");
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(binary.data()),
               static_cast<std::streamsize>(binary.size()));
    char change[64];
    std::snprintf(change, sizeof change, " --change-addresses 0x%X", offset);
    const std::string command = std::string(GATEL_OBJCOPY) + " -I binary -O ihex" +
                                (offset ? change : "") + " '" + bin + "' '" + hex + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(hex, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
};

// Bytes that differ from their neighbours and from 0xFF runs.
inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

// The records of a HEX text without its end record, so that files can be joined.
inline std::string WithoutEnd(std::string text) {
  const auto at = text.find(":00000001FF");
  if (at != std::string::npos) text.erase(at);
  return text;
}

// One record line with its checksum, written here independently of the reader.
inline std::string Record(std::uint8_t type, std::uint16_t address,
                          const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (auto b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  std::string line = ":";
  char digits[3];
  for (auto b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    line += digits;
  }
  return line + "\n";
}

inline const std::string kEndRecord = ":00000001FF\n";

}  // namespace comm_test
