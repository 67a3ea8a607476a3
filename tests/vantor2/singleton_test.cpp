// Process-wide instances: built once on first use, rebuilt after Destroy, handed over by
// Exchange.

#include "vantor2/singleton.h"

#include <gtest/gtest.h>

namespace {

struct Counts {
  int built = 0;
  int deleted = 0;
};

// A builder that counts what it builds and deletes.
template <typename T>
struct CountingBuilder {
  static Counts counts;
  T* New() {
    ++counts.built;
    return new T();
  }
  void Delete(T* p) {
    ++counts.deleted;
    delete p;
  }
};
template <typename T>
Counts CountingBuilder<T>::counts;

class Manager : public Singleton<Manager, CountingBuilder<Manager>> {
 public:
  int value = 7;
};

// Used without deriving, with the default builder.
struct Plain {
  static int alive;
  Plain() { ++alive; }
  ~Plain() { --alive; }
};
int Plain::alive = 0;

TEST(SingletonTest, BuildsOnceAndRebuildsAfterDestroy) {
  Counts& counts = CountingBuilder<Manager>::counts;
  Manager* first = Manager::getInstance();
  EXPECT_EQ(Manager::getInstance(), first);
  EXPECT_EQ(counts.built, 1);

  first->value = 9;
  Manager::Destroy();
  EXPECT_EQ(counts.deleted, 1);
  EXPECT_EQ(Manager::getInstance()->value, 7);
  EXPECT_EQ(counts.built, 2);

  Manager::Destroy();
  Manager::Destroy();  // no instance: nothing to delete
  EXPECT_EQ(counts.deleted, 2);
}

// An instance laid aside comes back as it was: Exchange neither builds nor deletes, and the
// one laid over it in between is the one Destroy deletes.
TEST(SingletonTest, ExchangeHandsTheInstanceOverAndTakesItBack) {
  Counts& counts = CountingBuilder<Manager>::counts;
  Manager* original = Manager::getInstance();
  original->value = 11;
  const Counts before = counts;

  EXPECT_EQ(Manager::Exchange(nullptr), original);
  Manager* laid_over = Manager::getInstance();
  EXPECT_NE(laid_over, original);
  EXPECT_EQ(laid_over->value, 7);
  EXPECT_EQ(counts.built, before.built + 1);

  Manager::Destroy();
  EXPECT_EQ(Manager::Exchange(original), nullptr);
  EXPECT_EQ(Manager::getInstance(), original);
  EXPECT_EQ(original->value, 11);
  EXPECT_EQ(counts.built, before.built + 1);
  EXPECT_EQ(counts.deleted, before.deleted + 1);
  Manager::Destroy();
}

// A reference kept across a change of the instance reaches the one there now, never the one
// deleted; a given instance is reached whatever the singleton holds.
TEST(SingletonTest, AnInstanceRefFollowsTheInstanceUnlessOneIsGiven) {
  Manager* original = Manager::Exchange(nullptr);
  const InstanceRef<Manager> process;
  Manager own;
  const InstanceRef<Manager> given(&own);
  own.value = 3;
  process->value = 5;

  Manager::Destroy();  // the next use builds a fresh instance
  EXPECT_EQ(process.get(), Manager::getInstance());
  EXPECT_EQ(process->value, 7);
  Manager* laid_over = new Manager();
  Manager::Destroy();
  Manager::Exchange(laid_over);
  EXPECT_EQ(process.get(), laid_over);
  EXPECT_EQ(&*InstanceRef<Manager>(nullptr), laid_over);
  EXPECT_EQ(given->value, 3);

  Manager::Destroy();
  Manager::Exchange(original);
}

TEST(SingletonTest, DefaultBuilderConstructsAndDeletes) {
  using PlainSingleton = Singleton<Plain>;
  PlainSingleton::Destroy();
  EXPECT_EQ(Plain::alive, 0);
  Plain* plain = PlainSingleton::getInstance();
  EXPECT_NE(plain, nullptr);
  EXPECT_EQ(Plain::alive, 1);
  PlainSingleton::Destroy();
  EXPECT_EQ(Plain::alive, 0);
  DefaultBuilder<Plain>().Delete(nullptr);
}

}  // namespace
