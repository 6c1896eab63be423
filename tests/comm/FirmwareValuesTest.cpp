/*
 * Checks how Firmware() resolves a built-in byte array, text and number. A value under [Firmware]
 * replaces the built-in only when it fits; anything else leaves the built-in in force. Section and
 * key names match regardless of case.
 */
#include <gtest/gtest.h>

#include <string>

#include "comm/FirmwareValues.h"
#include "support/ScopedSettings.h"

namespace {

using testing_support::ScopedSettings;

constexpr FirmwareBytes<3> kBytes{"TestBytes", {0x01, 0x02, 0x03}};
constexpr FirmwareText kText{"TestText", "abcd"};
// Built-in value 4. The cases below accept 7 and reject 0 and 8.
constexpr FirmwareNumber kNumber{"TestNumber", 4, 1, 7};

TEST(FirmwareValues, OverridesThatFitReplaceTheBuiltInsOthersArePassedOver) {
  EXPECT_EQ(Firmware(kBytes), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(Firmware(kText), "abcd");
  EXPECT_EQ(Firmware(kNumber), 4);
  {
    // "$7" is accepted as 7, and hex digits may be in either case. The [Defaults] entry is passed
    // over.
    ScopedSettings settings(
        "[Defaults]\r\nTestNumber=6\r\n\r\n"
        "[firmware]\r\ntestbytes=a0B1c2\r\nTestText=wxyz\r\nTestNumber=$7\r\n");
    EXPECT_EQ(Firmware(kBytes), (std::array<std::uint8_t, 3>{0xA0, 0xB1, 0xC2}));
    EXPECT_EQ(Firmware(kText), "wxyz");
    EXPECT_EQ(Firmware(kNumber), 7);
  }
  {
    ScopedSettings settings("[Defaults]\r\nTestBytes=0A0B0C\r\nTestText=wxyz\r\nTestNumber=6\r\n");
    EXPECT_EQ(Firmware(kBytes), (std::array<std::uint8_t, 3>{1, 2, 3})) << "only [Firmware] counts";
    EXPECT_EQ(Firmware(kText), "abcd");
    EXPECT_EQ(Firmware(kNumber), 4);
  }
  struct Case {
    const char* bytes;
    const char* text;
    const char* number;
  };
  // Every row fails: byte strings of two, four or zero bytes or holding a non-hex digit; texts of
  // three, five or zero characters, or "čchx", which is four letters but five bytes in UTF-8; and
  // numbers that are out of range or not numbers.
  for (const Case c : {Case{"A0B1", "wxy", "0"}, Case{"A0B1C2D3", "wxyzq", "8"},
                       Case{"A0B1CG", "", "x"}, Case{"", "čchx", "-3"}}) {
    ScopedSettings settings(std::string("[Firmware]\r\nTestBytes=") + c.bytes +
                            "\r\nTestText=" + c.text + "\r\nTestNumber=" + c.number + "\r\n");
    EXPECT_EQ(Firmware(kBytes), (std::array<std::uint8_t, 3>{1, 2, 3})) << c.bytes;
    EXPECT_EQ(Firmware(kText), "abcd") << c.text;
    EXPECT_EQ(Firmware(kNumber), 4) << c.number;
  }
}

}  // namespace
