// The registries through which the server program hands the core its room kinds, lottery and
// plug-ins.

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>

#include "src/LotteryService.h"
#include "src/PluginFactories.h"
#include "src/RoomKinds.h"

namespace {

// Checks that the registries of room kinds and plug-ins answer sensibly when nothing is
// registered, and that a registered option check is the one that gets asked. The registries are
// shared by the whole program, so a test that registers something has to take it out again.
constexpr int kPlayType = 91;  // a play type no real room uses

TEST(RoomKindsTest, AnUnregisteredPlayTypeMakesNothingAndRefusesOptions) {
  boost::asio::io_service ios;
  EXPECT_FALSE(RoomKinds::Has(kPlayType));
  EXPECT_EQ(RoomKinds::Make(kPlayType, 0, RoomInfo(), ios, nullptr), nullptr);
  EXPECT_EQ(RoomKinds::CheckOptions(kPlayType, proto::CProtoPlayType()), -1);
}

TEST(RoomKindsTest, TheRegisteredKindAnswersTheOptionCheck) {
  // The maker may be null because this test only asks for the option check. Its result is handed
  // through unchanged: 10 players give -82 and 6 give 0.
  RoomKinds::Register(kPlayType, nullptr, [](const proto::CProtoPlayType& options) {
    return options.m_comm().m_playercount() > 9 ? -82 : 0;
  });
  proto::CProtoPlayType options;
  options.mutable_m_comm()->set_m_playercount(10);
  EXPECT_EQ(RoomKinds::CheckOptions(kPlayType, options), -82);
  options.mutable_m_comm()->set_m_playercount(6);
  EXPECT_EQ(RoomKinds::CheckOptions(kPlayType, options), 0);

  RoomKinds::Register(kPlayType, nullptr, nullptr);  // replaced; no check accepts everything
  options.mutable_m_comm()->set_m_playercount(10);
  EXPECT_EQ(RoomKinds::CheckOptions(kPlayType, options), 0);
  // Without this the entry would outlive the test, and the test of the unregistered play type
  // would fail if it ran afterwards.
  RoomKinds::Unregister(kPlayType);
  EXPECT_FALSE(RoomKinds::Has(kPlayType));
}

// Holds only as long as nothing in this test program registers a maker or a lottery. Each factory
// then answers null, which its callers have to expect.
TEST(PluginFactoriesTest, WithoutMakersThereAreNoPlugins) {
  boost::asio::io_service ios;
  EXPECT_EQ(PluginFactories::MakeActivities(ios), nullptr);
  EXPECT_EQ(PluginFactories::MakeBankruptcyAdapter(), nullptr);
  EXPECT_EQ(PluginFactories::MakePlayingTimeTracer(nullptr), nullptr);
  EXPECT_EQ(LotteryService::Current(), nullptr);
}

}  // namespace
