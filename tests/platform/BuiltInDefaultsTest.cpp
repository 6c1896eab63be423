#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "platform/BuiltInDefaults.h"
#include "platform/Settings.h"

namespace {

namespace fs = std::filesystem;
using Table = std::array<std::uint8_t, 256>;

std::string Hex(const Table& table) {
  std::string hex;
  char pair[3];
  for (auto value : table) {
    std::snprintf(pair, sizeof pair, "%02x", value);
    hex += pair;
  }
  return hex;
}

class BuiltInDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "defaults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "GatelReader.ini").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    platform::LoadSettings((dir_ / "none.ini").string());
  }

  void LoadDefaults(const std::string& lines) {
    std::ofstream(path_, std::ios::binary) << "[Defaults]\r\n" << lines;
    platform::LoadSettings(path_);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(BuiltInDefaultsTest, BuiltInsWithoutAFile) {
  platform::LoadSettings(path_);
  EXPECT_EQ(platform::DefaultPassword(), "mordune");
  // The literal table is meant to be a permutation; a mistyped entry shows here.
  Table sorted = platform::DefaultCodeTableBytes();
  std::sort(sorted.begin(), sorted.end());
  Table identity;
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
}

TEST_F(BuiltInDefaultsTest, SiteOverridesBoth) {
  Table site;
  for (std::size_t x = 0; x < site.size(); ++x) site[x] = static_cast<std::uint8_t>(x * 3);
  LoadDefaults("defaultpassword=Stráž 7\r\nDefaultCodeTable=" + Hex(site) + "\r\n");
  EXPECT_EQ(platform::DefaultPassword(), "Stráž 7");
  EXPECT_EQ(platform::DefaultCodeTableBytes(), site);
}

TEST_F(BuiltInDefaultsTest, UnusableTableOverrideFallsBackToTheBuiltIn) {
  platform::LoadSettings(path_);
  const Table builtin = platform::DefaultCodeTableBytes();
  Table site;
  site.fill(0x5A);
  const std::string good = Hex(site);
  const std::string cases[] = {
      good.substr(0, 510),
      good + "5a",
      good.substr(0, 511) + "g",
      "",
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.size());
    LoadDefaults("DefaultPassword=jine\r\nDefaultCodeTable=" + value + "\r\n");
    EXPECT_EQ(platform::DefaultCodeTableBytes(), builtin);
    EXPECT_EQ(platform::DefaultPassword(), "jine");
  }
}

}  // namespace
