/*
 * Feeds XML to a RoomCfgReader and checks the room list it hands out, first after a load that
 * works and then after loads that throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/CfgReader/RoomCfgReader.h"
#include "cfg_fixture.h"

namespace {

TEST(RoomCfgReader, ReadsLevelsInFileOrder) {
  RoomCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("rooms.xml").get());
  const RoomsCfg& rooms = reader.getRoomsCfg();
  // Ends the test on a wrong count, since rooms[0] and rooms[1] below would read past the end of a
  // shorter list.
  ASSERT_EQ(2u, rooms.size());
  const roomlevelcfg_type& texas = rooms[0];
  EXPECT_EQ("texas", texas.type);
  EXPECT_EQ(23, texas.type_id_);
  EXPECT_EQ(5, texas.doubled_chips);
  EXPECT_EQ(100, texas.begin);
  EXPECT_EQ(199, texas.end);
  EXPECT_EQ(200, texas.minchips);
  EXPECT_EQ(2000, texas.maxchips);
  EXPECT_EQ(9u, texas.maxplayer);
  EXPECT_EQ(9u, texas.seat);
  EXPECT_EQ(15, texas.bettime);
  EXPECT_EQ(3, texas.taxation);
  EXPECT_EQ(800, texas.fan_800);
  EXPECT_EQ(500, texas.fan_500);
  EXPECT_EQ(200, texas.fan_200);
  EXPECT_EQ(1, texas.robot_mode);
  EXPECT_EQ(4u, texas.max_robot_amount);
  EXPECT_EQ(10, texas.max_multiplying_power);
  EXPECT_EQ(20, texas.count);
  EXPECT_EQ(FIXED_TAXES_MODE, texas.taxes_mode);

  const roomlevelcfg_type& omaha = rooms[1];  // every absent number reads 0
  EXPECT_EQ("omaha", omaha.type);
  EXPECT_EQ(0, omaha.type_id_);
  EXPECT_EQ(0u, omaha.seat);
  EXPECT_EQ(0, omaha.maxchips);
  EXPECT_EQ(0, omaha.count);
}

TEST(RoomCfgReader, InvalidSectionThrowsAndChangesNothing) {
  testsupport::TempDir dir;
  RoomCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("rooms.xml").get());
  EXPECT_THROW(reader.LoadCfg(cfgtest::Inline(dir, "<rooms/>").get()), std::invalid_argument);
  // The second entry has no type, and the entry before it does not save the section.
  EXPECT_THROW(reader.LoadCfg(cfgtest::Inline(dir, R"(<systemroomcfg><r type="a"/><r id="1"/>
      </systemroomcfg>)")
                                  .get()),
               std::invalid_argument);
  // Still the two levels from rooms.xml: adding the one inline entry with a type would give 3, and
  // replacing the list with it would give 1.
  EXPECT_EQ(2u, reader.getRoomsCfg().size());
}

}  // namespace
