/*
 * Checks the default password and the 256-byte default code table that platform settings provide.
 * With no settings file the built-in values apply, a [Defaults] section supplies site values, and
 * an unusable configured table falls back to the built-in one. Each test writes its own INI file
 * and reloads settings. TearDown reloads from a missing file so that later tests see the built-in
 * values again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <numeric>
#include <string>

#include "platform/BuiltInDefaults.h"
#include "platform/Settings.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Table = std::array<std::uint8_t, 256>;

// Lower case, as a hand-edited file may have it.
std::string Hex(const Table& table) {
  return testing_support::HexOf(table, testing_support::HexCase::Lower);
}

class BuiltInDefaultsTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::LoadSettings(folder_.PathOf("none.ini")); }

  void LoadDefaults(const std::string& lines) {
    // Uses CRLF line ends, as a file edited on Windows would have.
    std::ofstream(path_, std::ios::binary) << "[Defaults]\r\n" << lines;
    platform::LoadSettings(path_);
  }

  testing_support::TempFolder folder_{"defaults"};
  const std::string path_ = folder_.PathOf("GatelReader.ini");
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
  // x*3 wraps modulo 256, so 100*3 = 300 becomes 44.
  for (std::size_t x = 0; x < site.size(); ++x) site[x] = static_cast<std::uint8_t>(x * 3);
  // The lower-case key shows that key names match regardless of case. The UTF-8 password must come
  // back byte for byte.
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
  // The cases are 255 bytes, 257 bytes, a non-hex last digit and an empty value. Each table is
  // rejected as a whole, while the password from the same load still takes effect.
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
