// The decimal separator follows the user's locale. A locale with a comma is
// compiled into a temporary folder, since the machine may have none installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/IniFile.h"
#include "platform/PascalConv.h"

namespace {

namespace fs = std::filesystem;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class LocaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::path(::testing::TempDir()) / "locales-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    localeDir_ = pattern;
    const std::string command =
        "localedef -i cs_CZ -f UTF-8 '" + localeDir_ + "/cs_CZ.UTF-8' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    commaLocaleBuilt_ = fs::exists(fs::path(localeDir_) / "cs_CZ.UTF-8" / "LC_NUMERIC");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!localeDir_.empty()) fs::remove_all(localeDir_, ec);
  }

  bool UseCommaLocale() {
    if (!commaLocaleBuilt_) return false;
    locpath_.emplace("LOCPATH", localeDir_);
    lcAll_.emplace("LC_ALL", "cs_CZ.UTF-8");
    return true;
  }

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
    ini.WriteFloat("S", "Point", 2.25);
  }
  if (!UseCommaLocale()) GTEST_SKIP() << "localedef cannot build cs_CZ.UTF-8 here";
  ini.WriteFloat("S", "Comma", 2.25);
  EXPECT_EQ(ini.ToText(), "[S]\r\nPoint=2.25\r\nComma=2,25\r\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Point", 0), 2.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", 0), 2.25);
}

}  // namespace
