// The decimal separator follows the user's locale. A locale with a comma is
// compiled into a temporary folder, since the machine may have none installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;
using testing_support::TempFolder;

class LocaleTest : public ::testing::Test {
 protected:
  // Builds the comma locale once for the suite. If the folder cannot be made, or localedef fails
  // or is absent, commaLocaleBuilt_ stays false and the comma tests skip. Success is judged by the
  // LC_NUMERIC file, not by the command's exit status.
  static void SetUpTestSuite() {
    try {
      folder_ = std::make_unique<TempFolder>("locales");
    } catch (const std::runtime_error&) {
      return;
    }
    localeDir_ = folder_->Dir().string();
    const std::string command =
        "localedef -i cs_CZ -f UTF-8 '" + localeDir_ + "/cs_CZ.UTF-8' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    commaLocaleBuilt_ = fs::exists(fs::path(localeDir_) / "cs_CZ.UTF-8" / "LC_NUMERIC");
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // Points LOCPATH at the built locale and sets LC_ALL; the fixture holds both ScopedEnv members,
  // so the settings last until the fixture is destroyed.
  bool UseCommaLocale() {
    if (!commaLocaleBuilt_) return false;
    locpath_.emplace("LOCPATH", localeDir_);
    lcAll_.emplace("LC_ALL", "cs_CZ.UTF-8");
    return true;
  }

  static inline std::unique_ptr<TempFolder> folder_;
  static inline std::string localeDir_;
  static inline bool commaLocaleBuilt_ = false;
  std::optional<ScopedEnv> locpath_;
  std::optional<ScopedEnv> lcAll_;
};

TEST_F(LocaleTest, PointForTheCAndUnknownLocales) {
  {
    ScopedEnv lcAll("LC_ALL", "C");
    EXPECT_EQ(platform::LocaleDecimalSeparator(), '.');
  }
  {
    ScopedEnv lcAll("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(platform::LocaleDecimalSeparator(), '.');
  }
}

TEST_F(LocaleTest, CommaForACzechLocale) {
  if (!UseCommaLocale()) GTEST_SKIP() << "localedef cannot build cs_CZ.UTF-8 here";
  EXPECT_EQ(platform::LocaleDecimalSeparator(), ',');
}

TEST_F(LocaleTest, IniFloatsAreWrittenWithTheLocaleSeparatorAndReadWithEither) {
  auto ini = platform::TIniFile::FromText("");
  {
    ScopedEnv lcAll("LC_ALL", "C");
    // Written under C before the switch, so this value keeps a point whatever locale comes later.
    ini.WriteFloat("S", "Point", 2.25);
  }
  if (!UseCommaLocale()) GTEST_SKIP() << "localedef cannot build cs_CZ.UTF-8 here";
  ini.WriteFloat("S", "Comma", 2.25);
  // Reading takes either separator, so both values read back as 2.25.
  EXPECT_EQ(ini.ToText(), "[S]\r\nPoint=2.25\r\nComma=2,25\r\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Point", 0), 2.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", 0), 2.25);
}

}  // namespace
