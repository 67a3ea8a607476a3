// Personal bet presets, the creator's options and the top-up range.

#include <limits>

#include "game_room_fixture.h"

namespace roomtest {
namespace {

// Builds the setting requests and sends them through the room's message handling, so the tests see
// the replies a client would get.
class SettingsTest : public GameRoomTest {
 protected:
  // The all-in button is appended last, as 0/0 with its flag set. The ordinary fractions carry the
  // flag as false.
  static proto::CProtoReqPersonalSetting Presets(std::vector<std::pair<int, int>> fractions,
                                                 bool all_in, bool insure) {
    proto::CProtoReqPersonalSetting req;
    for (const auto& [molecule, denominator] : fractions) {
      auto* item = req.mutable_item()->add_oper_options();
      item->set_molecule(molecule);
      item->set_denominator(denominator);
      item->set_all_in(false);
    }
    if (all_in) {
      auto* item = req.mutable_item()->add_oper_options();
      item->set_molecule(0);
      item->set_denominator(0);
      item->set_all_in(true);
    }
    req.set_is_insure(insure);
    return req;
  }
  // Allowing entry is always requested. A room starts without it, so reading it back shows whether
  // the request took effect.
  static proto::CProtoReqCreaterSetting Creator(int think, float min, float max) {
    proto::CProtoReqCreaterSetting req;
    req.mutable_item()->set_m_think_time(think);
    req.mutable_item()->set_m_min_multiple(min);
    req.mutable_item()->set_m_max_multiple(max);
    req.mutable_item()->set_m_allow_enter(true);
    return req;
  }
  proto::CProtoRspGetBuBiSetting Range(FakePlayer* p) {
    Send(p, proto::ReqGetBuBiSetting, proto::CProtoReqGetBuBiSetting());
    return p->Last<proto::CProtoRspGetBuBiSetting>(proto::RspGetBuBiSetting);
  }
};

TEST_F(SettingsTest, PresetsDefaultSaveAndReadBack) {
  proto::CProtoPlayType options = Options();
  // Without insurance in the room, the default of true below and the refusal to the creator would
  // prove nothing.
  options.mutable_m_dezhou()->set_m_insurance(true);
  StandInGameRoom* room = OpenRoom(options);
  FakePlayer* creator = Player(1001);
  FakePlayer* p = Player(1002);
  Enter(creator, room);
  Enter(p, room);

  Send(p, proto::ReqGetPersonalSetting, proto::CProtoReqGetPersonalSetting());
  auto defaults = p->Last<proto::CProtoRspGetPersonalSetting>(proto::RspGetPersonalSetting);
  ASSERT_EQ(3, defaults.item().oper_options_size());
  EXPECT_EQ(3, defaults.item().oper_options(1).denominator());
  // Asking for the settings also fills in the player's own presets when he has none: 1/2, 2/3 and
  // 1/1.
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 2}, {2, 3}, {1, 1}}), p->get_oper_options());
  EXPECT_TRUE(defaults.is_insure());

  Send(p, proto::ReqPersonalSetting, Presets({{1, 2}, {0, 1}}, true, false));
  EXPECT_EQ(0, p->Last<proto::CProtoRspPersonalSetting>(proto::RspPersonalSetting).err());
  // All-in is kept as {0, 1}, which is also how the fraction 0/1 would look. That fraction is
  // therefore stored as {-1, 1} and turned back into 0 when it is read, as the checks below show.
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 2}, {-1, 1}, {0, 1}}), p->get_oper_options());
  Send(p, proto::ReqGetPersonalSetting, proto::CProtoReqGetPersonalSetting());
  auto saved = p->Last<proto::CProtoRspGetPersonalSetting>(proto::RspGetPersonalSetting);
  ASSERT_EQ(3, saved.item().oper_options_size());
  EXPECT_EQ(1, saved.item().oper_options(0).molecule());
  EXPECT_EQ(0, saved.item().oper_options(1).molecule());
  EXPECT_FALSE(saved.item().oper_options(1).all_in());
  EXPECT_TRUE(saved.item().oper_options(2).all_in());
  EXPECT_FALSE(saved.is_insure());

  Send(creator, proto::ReqGetPersonalSetting, proto::CProtoReqGetPersonalSetting());
  EXPECT_FALSE(creator->Last<proto::CProtoRspGetPersonalSetting>(proto::RspGetPersonalSetting)
                   .is_insure())
      << "the creator is never offered insurance";
}

// One bad entry refuses the whole request: a denominator of 0, a negative numerator, or eleven
// fractions, which are too many.
TEST_F(SettingsTest, PresetsTheButtonsCannotShowAreRefused) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* p = Player(1002);
  Enter(p, room);
  // Gives the player the three defaults without a request, so that "nothing changed" can be seen
  // from the size of 3.
  p->InitOperOptions();
  const std::vector<std::pair<int, int>> eleven(11, {1, 2});
  const std::vector<std::vector<std::pair<int, int>>> refused = {{{1, 0}}, {{-2, 3}}, eleven};
  for (const auto& fractions : refused) {
    Send(p, proto::ReqPersonalSetting, Presets(fractions, false, true));
    EXPECT_EQ(proto::ERROR_SETTING_INFO,
              p->Last<proto::CProtoRspPersonalSetting>(proto::RspPersonalSetting).err());
    EXPECT_EQ(3u, p->get_oper_options().size()) << "nothing changed";
  }
}

// Think times of 10 and 30 are both allowed, and so is a minimum equal to the maximum. NaN needs a
// check of its own, because every ordering comparison with it is false and "minimum above maximum"
// would not catch it.
TEST_F(SettingsTest, OnlyTheCreatorChangesTheRoomAndOnlyToSoundValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    bool creator;
    int think;
    float min;
    float max;
    int err;
  };
  const Case cases[] = {
      {"another player", false, 20, 1, 2, proto::EROOR_NO_PERMISSION},
      {"think time 9", true, 9, 1, 2, proto::ERROR_SETTING_INFO},
      {"think time 31", true, 31, 1, 2, proto::ERROR_SETTING_INFO},
      {"think time 10", true, 10, 1, 3, 0},
      {"think time 30", true, 30, 2, 2, 0},
      {"a multiple of 0", true, 20, 0, 2, proto::ERROR_SETTING_INFO},
      {"a multiple that is no number", true, 20, 1, nan, proto::ERROR_SETTING_INFO},
      {"minimum above maximum", true, 20, 3, 2, proto::ERROR_SETTING_INFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh room for each case, so values accepted in one case cannot pass for the result of the
    // next.
    StandInGameRoom* room = OpenRoom(Options());
    FakePlayer* creator = Player(1001);
    FakePlayer* other = Player(1002);
    Enter(creator, room);
    Enter(other, room);
    FakePlayer* asker = c.creator ? creator : other;
    Send(asker, proto::ReqCreaterSetting, Creator(c.think, c.min, c.max));
    EXPECT_EQ(c.err, asker->Last<proto::CProtoRspCreaterSetting>(proto::RspCreaterSetting).err());
    // Reading is open to the other player too, although changing is not.
    Send(other, proto::ReqGetCreaterSetting, proto::CProtoReqGetCreaterSetting());
    auto now = other->Last<proto::CProtoRspGetCreaterSetting>(proto::RspGetCreaterSetting).item();
    // After a refusal the room still has the values it was opened with: no think time, a maximum
    // multiple of 2 and entry not allowed.
    EXPECT_EQ(c.err == 0 ? c.think : 0, now.m_think_time());
    EXPECT_EQ(c.err == 0 ? c.max : 2, now.m_max_multiple());
    EXPECT_EQ(c.err == 0, now.m_allow_enter());
    // Players with the same ids are made again in the next pass, so the room lets go of these
    // first.
    room->ClearRoom(false, true);
  }
}

// The room allows 200 to 400. A fund of 300 lowers the maximum to 300. Someone who left with 500
// must bring that back: with 300 he cannot and gets an error, with 600 the usual range applies. In
// the last case both checks fail, since 501 is also above the win top of 500, and the second error
// replaces the first.
TEST_F(SettingsTest, TheTopUpRangeOfAPlayerWithoutASeat) {
  struct Case {
    const char* what;
    double usable;
    double left_with;
    double won;
    const char* min;
    const char* max;
    int err;
  };
  const Case cases[] = {
      {"nothing left behind", 300, 0, 0, "200.0", "300.0", 0},
      {"left with more than he has", 300, 500, 0, "500.0", "400.0", proto::ERROR_FUND_LESS_LEAVE_FUND},
      {"left with less than he has", 600, 500, 0, "200.0", "400.0", 0},
      {"won above the top: the later check wins", 300, 500, 501, "501.0", "400.0",
       proto::ERROR_WIN_MOER_TOP_FUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = OpenRoom(Options());
    FakePlayer* p = Player(1002, c.usable);
    Enter(p, room);
    if (c.left_with > 0) room->RecordDeparture(1002, c.left_with, c.won);
    auto range = Range(p);
    EXPECT_EQ(c.err, range.err());
    // In the two error cases the minimum is above the maximum, so the amounts form a usable range
    // only when err is 0.
    EXPECT_EQ(c.min, range.m_min_gold());
    EXPECT_EQ(c.max, range.m_max_gold());
    room->ClearRoom(false, true);
  }
}

// Chips and pending chips both count towards the maximum of 400: 250 + 50 leaves 100. His fund may
// lower that to 20. After leaving the desk the room minimum of 200 applies again, with 400 - 100 =
// 300 as the maximum. In Big Pineapple both ends are what 150 lacks to 200.
TEST_F(SettingsTest, TheTopUpRangeOfASeatedPlayer) {
  struct Case {
    const char* what;
    int game;
    double chips;
    double pending;
    double usable;
    SeatData::SeatState state;
    const char* min;
    const char* max;
  };
  const Case cases[] = {
      {"seated below the maximum", 23, 250, 50, 500, SeatData::emStatus_SitDown, "0.0", "100.0"},
      {"bounded by his money", 23, 250, 0, 20, SeatData::emStatus_SitDown, "0.0", "20.0"},
      {"at the maximum", 23, 400, 0, 500, SeatData::emStatus_SitDown, "0.0", "0.0"},
      {"left the desk: the room's minimum", 23, 100, 0, 500, SeatData::emStatus_LeaveDesk, "200.0",
       "300.0"},
      {"Big Pineapple: what is missing to the minimum", 25, 150, 0, 500,
       SeatData::emStatus_SitDown, "50.0", "50.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options(6, "1", c.game);
    options.mutable_m_comm()->set_m_basescore("2");  // Big Pineapple: from 200 to 200
    options.mutable_m_dezhou()->set_m_max_multiple(c.game == 25 ? 1 : 2);
    StandInGameRoom* room = OpenRoom(options);
    FakePlayer* p = Player(1002, 1000);
    // Seats him first, because Seat() itself writes the chips and the seated state. The pending
    // chips and the state of the case are laid over that.
    Seat(room, p, 1, c.chips);
    room->GetSeatData(1)->add_score_ = c.pending;
    room->GetSeatData(1)->seat_state_ = c.state;
    // The buy-in was paid from the 1000 he came with. Setting the fund afterwards gives exactly
    // the usable money of the case.
    ledger_.SetFund(1002, kClub, c.usable);
    auto range = Range(p);
    EXPECT_EQ(0, range.err());
    EXPECT_EQ(c.min, range.m_min_gold());
    EXPECT_EQ(c.max, range.m_max_gold());
    // The pending chips were written into the seat without any payment, so they are taken out
    // before the room is cleared.
    room->GetSeatData(1)->add_score_ = 0;
    room->ClearRoom(false, true);
  }
}

}  // namespace
}  // namespace roomtest
