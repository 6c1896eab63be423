// The simple chip's running name and the chip its probe reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/CardProtocol.h"
#include "cards/ChipNames.h"

namespace {

TEST(NextChipName, CountsTheTrailingNumberUpKeepingItsWidth) {
  const struct {
    const char* name;
    const char* next;
  } cases[] = {
      {"Karta 9", "Karta 10"},
      {"Karta 09", "Karta 10"},
      {"0099", "0100"},
      {"1", "2"},
      {"A12B7", "A12B8"},
      {"Karta A", "Karta A"},
      {"", ""},
      {"Jiří 007", "Jiří 008"},
      {"x2147483646", "x2147483647"},
      // Its successor would not fit, or the number itself does not.
      {"x2147483647", "x2147483647"},
      {"x99999999999", "x99999999999"},
      {"x000000000000001", "x000000000000002"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextChipName(c.name), c.next) << c.name;
}

TEST(ResultChipIdentity, TakesTypeAndIdFromTheResultData) {
  const SessionKeyArray key{1, 2, 3, 4, 5, 6, 7, 8};
  OperationResult result;
  result.operation = kOpProbeChip;
  result.data = {6, 7, 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  auto chip = ResultChipIdentity(result, key);
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->type, 6);
  EXPECT_EQ(chip->id, "04A1B2C3D4E5F6");

  // More ID bytes than came, or none.
  result.data = {6, 8, 0x04, 0xA1};
  EXPECT_FALSE(ResultChipIdentity(result, key));
  result.data = {6, 0};
  EXPECT_FALSE(ResultChipIdentity(result, key));
  result.data = {6};
  EXPECT_FALSE(ResultChipIdentity(result, key));

  // Enciphered: the 16 bytes after the count are deciphered first.
  std::vector<std::uint8_t> block{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EncryptBuffer(key.data(), block.data(), 8, 16, 48);
  result.enciphered = true;
  result.data = {6, 7};
  result.data.insert(result.data.end(), block.begin(), block.end());
  chip = ResultChipIdentity(result, key);
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->id, "04A1B2C3D4E5F6");
  result.data.resize(10);
  EXPECT_FALSE(ResultChipIdentity(result, key));
}

}  // namespace
