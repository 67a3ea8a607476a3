// The official club's room templates: which templates a configuration gives, their
// names, levels and options, and the sign that ties the rooms of one template together.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "src/OfficialTemplates.h"

namespace {

const int kClub = 77;

// `fund` and `gold` are comma-separated small blinds, and the two counts say how many rooms each
// template of that kind yields. The hundred-player name is filled in each time, though only the
// hundred-player templates show it.
OfficialRoomSettings Settings(int play_type, const std::string& fund, const std::string& gold,
                              int per_template, int per_gold = 1) {
  OfficialRoomSettings st;
  st.play_type = play_type;
  st.fund_small_blinds = fund;
  st.gold_small_blinds = gold;
  st.rooms_per_template = per_template;
  st.rooms_per_gold_template = per_gold;
  st.hundred_room_name = "Hundred Hall";
  return st;
}

// Follows the order of the stored rooms, which the tests compare with the order in which the
// templates are built.
std::vector<std::string> Names(const OfficialClubInfo& info) {
  std::vector<std::string> names;
  for (const auto& [index, item] : info.auto_rooms_) {
    names.push_back(item.room_options().m_dezhou().m_room_name());
  }
  return names;
}

// The reference points into `info`, which must outlive its use. An index that is not stored throws
// and so fails the test, instead of yielding an empty room.
const proto::CProtoPlayType& At(const OfficialClubInfo& info, int index) {
  return info.auto_rooms_.at(index).room_options();
}

// Blind 1 gives four templates: six and nine seats, each without and with a base score equal to
// the small blind. Blind 0.5 gives only the two with nine seats. The number in the name starts
// again for each blind, so J1 and J2 are followed by A1.
TEST(OfficialTemplates, HoldemBlindsBelowOneGetNoSixSeatTable) {
  const OfficialClubInfo info = official::BuildTemplates(kClub, Settings(23, "0.5,1", "", 1));
  EXPECT_EQ(kClub, info.club_id_);
  EXPECT_EQ((std::vector<std::string>{"0.5-1.0  J1", "0.5-1.0 (0.5) J2", "1.0-2.0  A1",
                                      "1.0-2.0 (1.0) A2", "1.0-2.0  A3", "1.0-2.0 (1.0) A4"}),
            Names(info));
  struct Expect {
    int seats;
    const char* base_score;
    int level;
  } expected[] = {{9, "0.0", 1}, {9, "0.5", 1}, {6, "0.0", 2},
                  {6, "1.0", 2}, {9, "0.0", 2}, {9, "1.0", 2}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const proto::CProtoPlayType& o = At(info, i);
    EXPECT_EQ(expected[i].seats, o.m_comm().m_playercount());
    EXPECT_EQ(expected[i].base_score, o.m_comm().m_basescore());
    EXPECT_EQ(expected[i].level, o.m_dezhou().m_level());
    EXPECT_EQ(23, o.m_comm().m_gameid());
    EXPECT_EQ(kClub, o.m_comm().m_club_id());
    EXPECT_EQ(1, o.m_comm().m_club_type());
    EXPECT_EQ(0, o.m_dezhou().m_gold_type());
    EXPECT_EQ(360, o.m_dezhou().m_game_time());
    EXPECT_FLOAT_EQ(0.5f, o.m_dezhou().m_min_multiple());
    EXPECT_FLOAT_EQ(2.0f, o.m_dezhou().m_max_multiple());
    EXPECT_TRUE(o.m_dezhou().m_insurance());
    EXPECT_FALSE(o.m_dezhou().m_checkip());
    EXPECT_FALSE(o.m_comm().has_m_playerroommax());  // set when a room opens
  }
  EXPECT_EQ("0.5", At(info, 0).m_dezhou().m_small_blind());
  EXPECT_EQ("1.0", At(info, 2).m_dezhou().m_small_blind());
}

// The counter counts rooms, not templates: four templates with two copies each run from 1 to 8
// under one letter. Play type 25 has a single template per blind and stops at 2.
TEST(OfficialTemplates, TheNameCounterRunsAcrossTheTemplatesOfOneBlind) {
  struct Case {
    int play_type;
    std::vector<std::string> names;
  } cases[] = {
      {23,
       {"1.0-2.0  A1", "1.0-2.0  A2", "1.0-2.0 (1.0) A3", "1.0-2.0 (1.0) A4", "1.0-2.0  A5",
        "1.0-2.0  A6", "1.0-2.0 (1.0) A7", "1.0-2.0 (1.0) A8"}},
      {24,
       {"1.0-2.0 Omaha A1", "1.0-2.0 Omaha A2", "1.0-2.0 (1.0) Omaha A3",
        "1.0-2.0 (1.0) Omaha A4", "1.0-2.0 Omaha A5", "1.0-2.0 Omaha A6",
        "1.0-2.0 (1.0) Omaha A7", "1.0-2.0 (1.0) Omaha A8"}},
      {25, {"1.0 OFC A1", "1.0 OFC A2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.play_type);
    EXPECT_EQ(c.names, Names(official::BuildTemplates(kClub, Settings(c.play_type, "1", "", 2))));
  }
}

TEST(OfficialTemplates, CopiesOfATemplateShareOneSignThatLeavesTheNameOut) {
  const OfficialClubInfo info = official::BuildTemplates(kClub, Settings(23, "1", "", 2));
  ASSERT_EQ(8u, info.auto_rooms_.size());
  std::vector<std::string> signs;
  for (const auto& [index, item] : info.auto_rooms_) signs.push_back(item.md5_sign());
  for (const std::string& sign : signs) {
    ASSERT_EQ(32u, sign.size());
    // The sign is 32 lower-case hexadecimal digits, the usual text form of an MD5 digest.
    for (char ch : sign) EXPECT_TRUE(std::isxdigit(ch) && !std::isupper(ch)) << sign;
  }
  // Copies are stored next to each other, so template t owns the rooms 2t and 2t + 1. The sign
  // must be equal within such a pair and differ between pairs, because rooms of one template are
  // counted by it.
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(signs[2 * t], signs[2 * t + 1]);
    EXPECT_EQ(2, info.GetOfficialClubRoomCountOneType(signs[2 * t]));
    for (int u = t + 1; u < 4; ++u) EXPECT_NE(signs[2 * t], signs[2 * u]);
  }
  // Removing the name and signing again gives the stored sign. If the name were included, copies
  // called A1 and A2 would never share one.
  proto::CProtoPlayType unnamed = At(info, 1);
  unnamed.mutable_m_dezhou()->clear_m_room_name();
  EXPECT_EQ(signs[1], official::Sign(unnamed));
  EXPECT_EQ(0, info.GetOfficialClubRoomCountOneType("no such sign"));
}

// Gold blinds keep the order of the setting: 10 comes before 2 and is not sorted. The counter
// restarts for each, giving D1, D2, then B1, B2. The one fund blind fills indexes 0 to 3, so index
// 4 is the first gold room.
TEST(OfficialTemplates, GoldTemplatesFollowTheFundOnesWithTheirOwnCounter) {
  OfficialRoomSettings st = Settings(24, "1", "10,2", 1, 2);
  st.check_ip = true;
  const OfficialClubInfo info = official::BuildTemplates(kClub, st);
  ASSERT_EQ(8u, info.auto_rooms_.size());  // four fund, then two gold templates twice
  const std::vector<std::string> names = Names(info);
  EXPECT_EQ((std::vector<std::string>{"10.0-20.0 Omaha D1", "10.0-20.0 Omaha D2",
                                      "2.0-4.0 Omaha B1", "2.0-4.0 Omaha B2"}),
            std::vector<std::string>(names.begin() + 4, names.end()));
  const proto::CProtoPlayType& gold = At(info, 4);
  EXPECT_EQ(1, gold.m_dezhou().m_gold_type());
  EXPECT_EQ(0, gold.m_dezhou().m_level());
  EXPECT_EQ(8, gold.m_comm().m_playercount());
  EXPECT_EQ("0.0", gold.m_comm().m_basescore());
  EXPECT_FLOAT_EQ(5.0f, gold.m_dezhou().m_max_multiple());
  EXPECT_FALSE(gold.m_dezhou().m_checkip());  // check_ip true: the rooms do not check

  st.check_ip = false;
  // The rebuilt templates are a temporary that lives until the end of this statement, just long
  // enough for the reference that At returns.
  EXPECT_TRUE(At(official::BuildTemplates(kClub, st), 4).m_dezhou().m_checkip());
}

// The number stored is templates times copies, added up over both kinds. In the first row there is
// no fund blind and one gold blind with two copies, which gives 2; in the second, two fund blinds
// with zero copies add nothing to the single gold room.
TEST(OfficialTemplates, EmptyListsAndZeroCountsStoreNothingOfTheirKind) {
  struct Case {
    const char* name;
    OfficialRoomSettings settings;
    size_t stored;
  } cases[] = {
      {"no fund blinds: gold only", Settings(23, "", "1", 3, 2), 2},
      {"no copies of fund templates", Settings(23, "1,2", "1", 0, 1), 1},
      {"no copies of gold templates", Settings(25, "1", "1", 1, 0), 1},
      {"nothing listed", Settings(23, "", "", 3, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stored, official::BuildTemplates(kClub, c.settings).auto_rooms_.size());
  }
}

// One template per blind and kind, so index 0 is the fund room and index 1 the gold one. Here the
// gold room has the blind as its base score too, unlike the 0.0 of the Omaha gold rooms. Each kind
// counts for itself, which is why the gold room is C1 and not C2.
TEST(OfficialTemplates, BigPineappleTablesPlayThreeHandedWithTheBlindAsBase) {
  const OfficialClubInfo info = official::BuildTemplates(kClub, Settings(25, "5", "5", 1));
  ASSERT_EQ(2u, info.auto_rooms_.size());
  for (int i = 0; i < 2; ++i) {
    const proto::CProtoPlayType& o = At(info, i);
    EXPECT_EQ(3, o.m_comm().m_playercount());
    EXPECT_EQ("5.0", o.m_comm().m_basescore());
    EXPECT_FLOAT_EQ(1.0f, o.m_dezhou().m_min_multiple());
    EXPECT_FLOAT_EQ(10.0f, o.m_dezhou().m_max_multiple());
    EXPECT_FLOAT_EQ(0.4f, o.m_dezhou().m_min_bubi());
    // The insurance field is left unset for this play type, not set to false.
    EXPECT_FALSE(o.m_dezhou().has_m_insurance());
  }
  EXPECT_EQ("5.0 OFC C1", At(info, 1).m_dezhou().m_room_name());
  EXPECT_EQ(1, At(info, 1).m_dezhou().m_gold_type());
}

// The fund blind 1 is ignored for this play type. Blind 3 has no letter, so its name ends in the
// bare counter.
TEST(OfficialTemplates, OtherPlayTypesGetNineSeatGoldTemplatesOnly) {
  const OfficialClubInfo info = official::BuildTemplates(kClub, Settings(27, "1", "0.2,3", 1));
  EXPECT_EQ((std::vector<std::string>{"0.2-0.4  I1", "3.0-6.0  1"}), Names(info));
  EXPECT_EQ(9, At(info, 0).m_comm().m_playercount());
  EXPECT_EQ(27, At(info, 0).m_comm().m_gameid());
}

// No blinds are needed. Two templates times the two copies of rooms_per_template make four rooms;
// rooms_per_gold_template is 1 here and does not reduce the gold ones. As the names are all alike,
// the signs differ through gold type and level.
TEST(OfficialTemplates, HundredPlayerTemplatesDifferInGoldTypeAndLevel) {
  const OfficialClubInfo info = official::BuildHundredTemplates(kClub, Settings(26, "", "", 2));
  ASSERT_EQ(4u, info.auto_rooms_.size());
  EXPECT_EQ(std::vector<std::string>(4, "Hundred Hall"), Names(info));
  const auto& first = info.auto_rooms_.at(0);
  const auto& second = info.auto_rooms_.at(2);
  EXPECT_EQ(first.md5_sign(), info.auto_rooms_.at(1).md5_sign());
  EXPECT_NE(first.md5_sign(), second.md5_sign());
  EXPECT_EQ(0, first.room_options().m_dezhou().m_gold_type());
  EXPECT_EQ(0, first.room_options().m_dezhou().m_level());
  EXPECT_EQ(1, second.room_options().m_dezhou().m_gold_type());
  EXPECT_EQ(1, second.room_options().m_dezhou().m_level());
  const proto::CProtoPlayType& o = first.room_options();
  EXPECT_EQ(5, o.m_comm().m_playercount());
  EXPECT_EQ(5, o.m_comm().m_cost_rate());
  EXPECT_EQ(26, o.m_comm().m_gameid());
  EXPECT_EQ("0.0", o.m_dezhou().m_small_blind());
  EXPECT_EQ(0, o.m_dezhou().m_game_time());
}

TEST(OfficialTemplates, SmallBlindLetters) {
  const struct {
    double sb;
    const char* letter;
  } cases[] = {{0.2, "I"}, {0.5, "J"}, {1, "A"},   {2, "B"},   {5, "C"},  {10, "D"},
               {25, "E"},  {50, "F"},  {100, "G"}, {200, "H"}, {3, ""},   {0.1, ""}};
  for (const auto& c : cases) EXPECT_EQ(c.letter, official::SmallBlindLetter(c.sb)) << c.sb;
}

}  // namespace
