/*
 * Checks that the card and access records start as zeros and empty strings even when built on
 * dirty memory, and that copying a vector of them yields records that share nothing with the
 * original.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/CardRecords.h"

namespace {

// Default-constructs T in memory full of garbage, so a field without an
// initializer shows up instead of happening to read 0.
template <typename T>
class OnGarbage {
 public:
  OnGarbage() {
    std::memset(storage_, 0xA5, sizeof storage_);
    // Placement new with plain T default-initialises, so a field without an initializer keeps the
    // 0xA5 bytes and fails the comparison.
    object_ = new (storage_) T;
  }
  ~OnGarbage() { std::destroy_at(object_); }
  const T& operator*() const { return *object_; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  T* object_;
};

TEST(CardRecords, FreshRecordsAreZeroAndEmpty) {
  OnGarbage<TKarta> karta;
  EXPECT_EQ(*karta, (TKarta{0, 0, 0, 0, 0, 0, 0, "", ""}));

  OnGarbage<TPristup> pristup;
  EXPECT_EQ(*pristup, (TPristup{0, 0, 0, 0.0, "", ""}));
}

TEST(CardRecords, CopiedListsAreIndependent) {
  std::vector<TKarta> karty = {
      {0, 1, 0, 1440, 0x7F, 0, 0, "21436587", "Jan Dvořák"},
      {1, 64, kTimeLeftOpen, kTimeLeftOpen, 0x01, 0, 0, "0A1B2C3D4E5F", "Master"},
  };
  std::vector<TPristup> pristupy = {{9, 1, 2, 45356.5, "21436587", "Jan Dvořák"}};

  auto karty2 = karty;
  auto pristupy2 = pristupy;
  ASSERT_EQ(karty2, karty);
  ASSERT_EQ(pristupy2, pristupy);

  karty2[0].Jmeno += " ml.";
  // The original's ID stays unchanged below.
  karty2[1].ID[0] = 'F';
  karty2.pop_back();
  pristupy2[0].Jmeno.clear();

  EXPECT_EQ(karty.size(), 2u);
  EXPECT_EQ(karty[0].Jmeno, "Jan Dvořák");
  EXPECT_EQ(karty[1].ID, "0A1B2C3D4E5F");
  EXPECT_EQ(pristupy[0].Jmeno, "Jan Dvořák");
}

}  // namespace
