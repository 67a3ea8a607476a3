/*
 * Checks that DelayLoader runs its loader on first access, keeps the value for later ones, and
 * throws when the loader returns false, leaving the next access to try again.
 */
#include "vantor2/delay_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>

namespace {

using Ids = std::set<uint32_t>;

TEST(DelayLoaderTest, LoadsOnceOnFirstAccess) {
  int loads = 0;
  vantor2::DelayLoader<Ids> friends([&loads](Ids*& ids) {
    ++loads;
    ids->insert({7, 9});
    return true;
  });
  EXPECT_EQ(loads, 0);
  Ids* first = friends.Get();
  EXPECT_EQ(*first, Ids({7, 9}));
  EXPECT_EQ(friends.Get(), first);
  EXPECT_EQ((*friends).count(9), 1u);
  EXPECT_EQ(loads, 1);
}

TEST(DelayLoaderTest, AFailedLoadThrowsAndTheNextAccessTriesAgain) {
  int loads = 0;
  // Inserts before it reports failure: call 1 returns false, call 2 true.
  vantor2::DelayLoader<Ids> friends([&loads](Ids*& ids) {
    ids->insert(1);
    return ++loads > 1;
  });
  try {
    friends.Get();
    FAIL() << "a failed load must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ASSERT(loader_(data) == false)");
  }
  EXPECT_EQ(*friends.Get(), Ids({1}));  // a fresh value, not the one of the failed load
  EXPECT_EQ(loads, 2);
}

}  // namespace
