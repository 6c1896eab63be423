/*
 * Tests for the settings store, using an INI file written in SetUp whose [defaults] section
 * overrides the builtin value each getter is given. A key is found whatever its case, and keys of
 * other sections are ignored. The text, integer and byte getters fall back to the builtin when the
 * key is missing or its value does not parse, and loading a file that is not there brings every
 * builtin back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Settings.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Three bytes, so a byte value read from the file needs exactly six hex digits.
const Bytes kBuiltinPin{0x12, 0x34, 0xAB};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The [Other] section holds the same key to show that only [defaults] is read; the other keys
    // cover an empty value, a hex number, a malformed number and byte values of the wrong length
    // or with a non-hex digit.
    path_ = folder_.Write("GatelReader.ini",
                          "[Other]\r\n"
                          "Heslo=elsewhere\r\n"
                          "[defaults]\r\n"
                          "HESLO=site secret\r\n"
                          "Prazdne=\r\n"
                          "Pocet=$20\r\n"
                          "Spatne=12x\r\n"
                          "Pin=0a0B0c\r\n"
                          "Kratky=0A0B\r\n"
                          "Dlouhy=0A0B0C0D\r\n"
                          "NeHex=0A0G0C\r\n");
  }

  testing_support::TempFolder folder_{"settings"};
  std::string path_;
};

TEST_F(SettingsTest, DefaultsSectionOverridesBuiltins) {
  platform::LoadSettings(path_);
  EXPECT_EQ(platform::SettingsFilePath(), path_);
  EXPECT_EQ(platform::SettingText("Heslo", "builtin"), "site secret");
  EXPECT_EQ(platform::SettingText("Prazdne", "builtin"), "");
  EXPECT_EQ(platform::SettingText("Chybi", "builtin"), "builtin");
  EXPECT_EQ(platform::SettingInteger("Pocet", 5), 32);
  EXPECT_EQ(platform::SettingInteger("Spatne", 5), 5);
  EXPECT_EQ(platform::SettingInteger("Chybi", 5), 5);
}

// A value with other than two digits per builtin byte, a non-hex digit or no text gives the
// builtin; digits of either case are accepted.
TEST_F(SettingsTest, BytesNeedTwoHexDigitsPerBuiltinByte) {
  platform::LoadSettings(path_);
  const struct {
    const char* key;
    Bytes expected;
  } cases[] = {
      {"Pin", Bytes{0x0A, 0x0B, 0x0C}}, {"Kratky", kBuiltinPin},  {"Dlouhy", kBuiltinPin},
      {"NeHex", kBuiltinPin},           {"Prazdne", kBuiltinPin}, {"Chybi", kBuiltinPin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SettingBytes(c.key, kBuiltinPin), c.expected) << c.key;
  }
}

// The missing file's path is still recorded, but the values of the previous load are dropped.
TEST_F(SettingsTest, LoadingAMissingFileRestoresTheBuiltins) {
  platform::LoadSettings(path_);
  ASSERT_EQ(platform::SettingText("Heslo", "builtin"), "site secret");
  const std::string missing = folder_.PathOf("none.ini");
  platform::LoadSettings(missing);
  EXPECT_EQ(platform::SettingsFilePath(), missing);
  EXPECT_EQ(platform::SettingText("Heslo", "builtin"), "builtin");
  EXPECT_EQ(platform::SettingBytes("Pin", kBuiltinPin), kBuiltinPin);
}

}  // namespace
