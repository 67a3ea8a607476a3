// The banker queue: joining and leaving it, the choice of the next banker at a round start,
// system banker personas and their scores, and the banker's step-down.

#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Common/dezhou.pb.h"
#include "hundred_fixture.h"
#include "src/Player.h"

namespace hundredtest {
namespace {

constexpr int kUp = proto_hundred::ReqApplyUpDeal;
constexpr int kDown = proto_hundred::ReqApplyDownDeal;
constexpr int kList = proto_hundred::ReqGetUpDealList;

// Shorthands for the queue's requests and answers, and the timetable the tests steer by: a round
// every 32 seconds from second 5, its pre-ready step 27 seconds in. Round 2 thus starts at 37 and
// reaches that step at 64.
class BankerQueueTest : public HundredTest {
 protected:
  void ApplyUp(FakePlayer* p) { Send(p, kUp, proto_hundred::CProtoReqApplyUpDeal()); }
  void ApplyDown(FakePlayer* p) { Send(p, kDown, proto_hundred::CProtoReqApplyDownDeal()); }
  // Reads the latest answer the player holds, so call it right after the request it is meant for.
  int UpErr(FakePlayer* p) {
    return p->Last<proto_hundred::CProtoRspApplyUpDeal>(proto_hundred::RspApplyUpDeal).err();
  }
  static std::vector<int> Mids(
      const google::protobuf::RepeatedPtrField<proto_hundred::CsubPlayersInfo>& list) {
    std::vector<int> mids;
    for (const auto& entry : list) mids.push_back(entry.m_imid());
    return mids;
  }
  // The start of round `round` of the last room opened, in seconds.
  static double RoundStart(int round) { return 5 + 32.0 * (round - 1); }
  // The pre-ready step of round `round`.
  static double RoundEnd(int round) { return RoundStart(round) + 27; }

  // A room whose configured banker steps down after every round, with `player` queued in the
  // first round and banker from the second on.
  RoomUnderTest* PlayerBanker(FakePlayer* player) {
    RoomUnderTest* room = OpenRoom();
    Join(player, room);
    // Round 1 already has its system banker at second 5 when the player queues. That banker steps
    // down at 32, and the player is banker when round 2 starts at 37.
    AdvanceTo(RoundStart(1));
    ApplyUp(player);
    AdvanceTo(RoundStart(2));
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(HundredRoom::emDlt_PlyDealer, room->dealer_kind());
    EXPECT_EQ(static_cast<int>(player->GetUID()), room->dealer_info().Playerid);
    return room;
  }
};

TEST_F(BankerQueueTest, JoiningNeedsBanUpAndHappensOnce) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* rich = Player(1001, 3000);
  // A tenth below the 3000 needed, while the other player has exactly enough.
  FakePlayer* poor = Player(1002, 2999.9);
  Join(rich, room);
  Join(poor, room);
  AdvanceTo(RoundStart(1));

  ApplyUp(poor);
  EXPECT_EQ(proto::ERROR_LESS_MIN_UP_GOLD, UpErr(poor));
  ApplyUp(rich);
  auto ok = rich->Last<proto_hundred::CProtoRspApplyUpDeal>(proto_hundred::RspApplyUpDeal);
  EXPECT_EQ(0, ok.err());
  EXPECT_EQ(1001, ok.mid());
  // The list opens with the present banker at rank 0 and the queue follows, so the first in the
  // queue has rank 1.
  EXPECT_EQ(std::vector<int>({room->dealer_info().Playerid, 1001}), Mids(ok.m_uplist()));
  EXPECT_EQ(0, ok.m_uplist(0).m_irank());
  EXPECT_EQ(1, ok.m_uplist(1).m_irank());
  EXPECT_EQ("3000.0", ok.m_uplist(1).m_iclubfund());
  EXPECT_EQ("p1001", ok.m_uplist(1).m_iname());
  ApplyUp(rich);
  EXPECT_EQ(proto::ERROR_ALREADY_IN_DEALER_LIST, UpErr(rich));
  // The refused requests, one for lack of funds and one repeated, added nothing to the queue.
  EXPECT_EQ(std::list<int32_t>({1001}), room->up_dealer_list());
}

TEST_F(BankerQueueTest, LeavingTheQueueAnswersOnlyAQueuedPlayer) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* a = Player(1001, 5000);
  FakePlayer* b = Player(1002, 5000);
  Join(a, room);
  Join(b, room);
  ApplyUp(a);
  ApplyUp(b);
  ApplyDown(a);
  auto left = a->Last<proto_hundred::CProtoRspApplyDownDeal>(proto_hundred::RspApplyDownDeal);
  EXPECT_EQ(0, left.err());
  EXPECT_EQ(std::vector<int>({room->dealer_info().Playerid, 1002}), Mids(left.m_uplist()));
  // Last would still return the first answer, so silence is shown by the count staying the same.
  const int answers = a->Count(proto_hundred::RspApplyDownDeal);
  ApplyDown(a);
  EXPECT_EQ(answers, a->Count(proto_hundred::RspApplyDownDeal)) << "not queued: no answer";
  // Asks from the other player's side: the second, unanswered request has not disturbed the queue.
  Send(b, kList, proto_hundred::CProtoReqGetUpDealList());
  auto list = b->Last<proto_hundred::CProtoRspGetUpDealList>(proto_hundred::RspGetUpDealList);
  EXPECT_EQ(std::vector<int>({room->dealer_info().Playerid, 1002}), Mids(list.m_uplist()));
}

TEST_F(BankerQueueTest, AQueuedPlayerTakesSeatOneAtTheNextStepDown) {
  FakePlayer* a = Player(1001, 5000);
  FakePlayer* watcher = Player(1002, 100);
  RoomUnderTest* room = OpenRoom();
  Join(watcher, room);
  Join(a, room);
  AdvanceTo(RoundStart(1));
  ApplyUp(a);
  // Drops what came before, so that the notices read below belong to the change of banker.
  watcher->ClearReceived();
  AdvanceTo(RoundStart(2));

  EXPECT_EQ(1, a->GetSeat());
  EXPECT_EQ(room->GetSeatData(1)->player_, a);
  EXPECT_TRUE(room->up_dealer_list().empty());
  EXPECT_TRUE(Player::CheckRedisPlayerDealer(1001)) << "marked as a banker in Redis";
  auto up = watcher->Last<proto_hundred::CProtoNotifyUpDeal>(proto_hundred::NotifyUpDeal);
  EXPECT_EQ(1001, up.m_userid());
  EXPECT_EQ("p1001", up.m_nike());
  EXPECT_EQ("5000.0", up.m_fund());
  EXPECT_EQ(HundredRoom::emDlt_PlyDealer, up.m_dealer_flag());
  EXPECT_EQ(std::vector<int>({1001}), Mids(up.m_uplist())) << "the banker only, once";
  EXPECT_EQ(0, up.m_uplist(0).m_irank());
  auto start = watcher->Last<proto_hundred::CProtoNotifyStartGameHR>(
      proto_hundred::NotifyStartGameHR);
  // The round he takes over in already counts as his first.
  EXPECT_EQ(1, start.m_dealercount());

  a->ClearReceived();
  // The queue is empty by now, yet the sitting banker is refused as if he were in it. He cannot
  // step down either, because the round has just opened for bets.
  ApplyUp(a);
  EXPECT_EQ(proto::ERROR_ALREADY_IN_DEALER_LIST, UpErr(a));
  ApplyDown(a);
  EXPECT_EQ(proto::ERROR_BETTING_STATE,
            a->Last<proto_hundred::CProtoRspApplyDownDeal>(proto_hundred::RspApplyDownDeal).err());
}

TEST_F(BankerQueueTest, APlayerBankerStepsDownAfterBanMaxCountRoundsFromHisFirst) {
  SetConfigRow(kFund, {{"banker_num", "2"}});
  FakePlayer* a = Player(1001, 5000);
  RoomUnderTest* room = PlayerBanker(a);
  // Round 3 reaches its pre-ready step at second 96. He is still seated at 95.9 and gone at 96,
  // which pins the step-down to that step.
  AdvanceTo(RoundEnd(3) - 0.1);
  EXPECT_EQ(1, a->GetSeat()) << "rounds 2 and 3 are his two";
  AdvanceTo(RoundEnd(3));
  EXPECT_EQ(0, a->GetSeat());
  auto down = a->Last<proto_hundred::CProtoNotifyDownDeal>(proto_hundred::NotifyDownDeal);
  EXPECT_EQ(1001, down.mid());
  EXPECT_EQ(1, down.seatno());
  EXPECT_EQ(0, down.err());
  AdvanceTo(RoundStart(4));
  EXPECT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
}

TEST_F(BankerQueueTest, APlayerBankerAtBanDownStepsDown) {
  FakePlayer* a = Player(1001, 5000);
  RoomUnderTest* room = PlayerBanker(a);
  AdvanceTo(RoundEnd(2) - 1);  // settled: his cover is back
  // Exactly the lower limit of 1000: reaching it is enough, he need not fall below.
  ledger_.SetFund(1001, kClub, 1000);
  // His shown fund follows the rounds' results; the step-down reads it.
  room->set_dealer_fund(1000);
  AdvanceTo(RoundEnd(2));
  EXPECT_EQ(0, a->GetSeat());
}

TEST_F(BankerQueueTest, TheCapOfARoundIsTheBankersFundAtItsStart) {
  FakePlayer* a = Player(1001, 5000);
  RoomUnderTest* room = PlayerBanker(a);
  // Just after the step-down check of round 2, which he passed with his full fund. The lower fund
  // is thus first met when round 3 starts, and 1500 is still above the limit of 1000, so he stays.
  AdvanceTo(RoundEnd(2) + 0.1);
  ledger_.SetFund(1001, kClub, 1500);  // spent at another table between the rounds
  a->ClearReceived();
  AdvanceTo(RoundStart(3));
  EXPECT_EQ(1, a->GetSeat());
  EXPECT_EQ(fund_type(1500), room->table_cap());
  auto start = a->Last<proto_hundred::CProtoNotifyStartGameHR>(proto_hundred::NotifyStartGameHR);
  // Stops the test on an empty list, where size - 1 would index -1.
  ASSERT_GT(start.m_tableplayerinfo_size(), 0);
  // The banker is the last entry of the table's players.
  const auto& banker = start.m_tableplayerinfo(start.m_tableplayerinfo_size() - 1);
  EXPECT_EQ(1001, banker.m_imid());
  EXPECT_EQ("1500.0", banker.m_iclubfund());
}

// A banker who cannot set his cover aside when his next round starts: his fund is at banDown,
// or it cannot be taken.
struct NoCoverCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // His fund when the round starts; it must be the same afterwards.
  fund_type fund;
  // Whether the ledger fails for this player while the round starts.
  bool failing;
};

class NoCoverTest : public BankerQueueTest, public ::testing::WithParamInterface<NoCoverCase> {};

TEST_P(NoCoverTest, TheBankerStepsDownBeforeTheRound) {
  FakePlayer* a = Player(1001, 5000);
  RoomUnderTest* room = PlayerBanker(a);
  // At second 64.1 the check at the end of round 2 is behind him, so the step-down seen below
  // comes from the start of round 3.
  AdvanceTo(RoundEnd(2) + 0.1);
  ledger_.SetFund(1001, kClub, GetParam().fund);  // spent at another table between the rounds
  ledger_.SetFailingFor(1001, GetParam().failing);
  a->ClearReceived();
  AdvanceTo(RoundStart(3));
  EXPECT_EQ(0, a->GetSeat());
  // The received messages were cleared after round 2, so this notice is a new one.
  EXPECT_EQ(1001, a->Last<proto_hundred::CProtoNotifyDownDeal>(proto_hundred::NotifyDownDeal).mid());
  EXPECT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
  // Nothing was taken from him and no record stays behind, whichever way the cover failed.
  EXPECT_EQ(GetParam().fund, ledger_.Fund(1001, kClub));
  EXPECT_TRUE(ledger_.records().empty());
}

// Each case has one cause: the first has a working ledger and a fund at the limit, the second a
// fund far above it and a failing ledger.
INSTANTIATE_TEST_SUITE_P(Bankers, NoCoverTest,
                         ::testing::Values(NoCoverCase{"AtBanDown", 1000, false},
                                           NoCoverCase{"NotTaken", 5000, true}),
                         [](const ::testing::TestParamInfo<NoCoverCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(BankerQueueTest, APurgedPlayerIsPassedAndAPersonaBanks) {
  SetConfigRow(kFund, {{"banker_num", "1"}});
  AddPersona(7, kFund, 4000);
  RoomUnderTest* room = OpenRoom();
  FakePlayer* a = Player(1001, 5000);
  Join(a, room);
  AdvanceTo(RoundStart(1));
  // The single persona has to be the banker of round 1.
  EXPECT_EQ(7, room->dealer_info().Playerid);
  // Sets the queue directly, with the player ahead of the persona. His fund then drops a tenth
  // below 3000, so he is passed over at the next choice although he comes first.
  room->queue() = {1001, 7};
  ledger_.SetFund(1001, kClub, 2999.9);
  AdvanceTo(RoundStart(2));

  EXPECT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
  EXPECT_EQ(7, room->dealer_info().Playerid);
  EXPECT_EQ(0, a->GetSeat());
  // The persona left the queue to bank and, being the only one, was queued again for the round
  // after.
  ASSERT_EQ(std::list<int32_t>({7}), room->up_dealer_list()) << "a fresh persona entry";
  const decimal_double score = room->personas().at(7).score;
  // One to three times the 3000 needed to join, both ends included.
  EXPECT_GE(score, decimal_double(3000));
  EXPECT_LE(score, decimal_double(9000));
}

TEST_F(BankerQueueTest, AnEmptyQueueAtAStepDownGetsASystemBankerAndAQueuedPersona) {
  AddPersona(7, kFund, 4000);
  AddPersona(8, kFund, 4000);
  SetConfigRow(kFund, {{"banker_num", "1"}});
  RoomUnderTest* room = OpenRoom();
  AdvanceTo(RoundStart(2));
  EXPECT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
  // Ends the test if the queue is empty, since front() below needs an entry.
  ASSERT_EQ(1u, room->up_dealer_list().size());
  EXPECT_EQ(1u, room->personas().count(room->up_dealer_list().front()));
}

TEST_F(BankerQueueTest, EveryPersonaBanksOnceBeforeAnyBanksAgain) {
  SetConfigRow(kFund, {{"banker_num", "1"}});
  // Added out of numeric order; the sets below compare who banked, not in which order.
  for (int mid : {7, 3, 9}) AddPersona(mid, kFund, 4000);
  RoomUnderTest* room = OpenRoom();
  std::vector<int> bankers;
  for (int round = 1; round <= 6; ++round) {
    AdvanceTo(RoundStart(round));
    bankers.push_back(room->dealer_info().Playerid);
  }
  const std::set<int> all = {3, 7, 9};
  // With three personas and one round each, rounds 1 to 3 must show all of them, and rounds 4 to 6
  // all of them again. The order within a group is free: 7, 3, 9, 9, 3, 7 would pass.
  EXPECT_EQ(all, std::set<int>(bankers.begin(), bankers.begin() + 3));
  EXPECT_EQ(all, std::set<int>(bankers.begin() + 3, bankers.end()));
}

TEST_F(BankerQueueTest, APersonaScoreIsDrawnFromBanUpToThreeTimesBanUp) {
  struct Case {
    int ban_up;
    int ban_down;
    int draws;
    bool both_ends;  // few enough values that every draw series reaches both bounds
  };
  // From 3000 to 9000 there are 6001 whole scores, too many for 300 draws to be sure of the ends.
  // From 2 to 6 there are five; with even draws the chance of missing a given end is 0.8 to the
  // power of 300, practically nil.
  const Case cases[] = {{3000, 1000, 300, false}, {2, 1, 300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ban_up);
    SetConfigRow(kFund, {{"banker_up_min", std::to_string(c.ban_up)},
                         {"banker_down_max", std::to_string(c.ban_down)}});
    // Opened after the limits are set, so each case draws from a room of its own.
    RoomUnderTest* room = OpenRoom();
    // Both start outside any expected score, so the first draw replaces them.
    decimal_double low(1e9), high(-1);
    for (int i = 0; i < c.draws; ++i) {
      const decimal_double score = room->DrawPersonaScore();
      // Converting to an integer and back changes nothing, so the score is a whole number.
      EXPECT_EQ(score.GetValue(), static_cast<double>(static_cast<long long>(score.GetValue())));
      low = std::min(low, score);
      high = std::max(high, score);
    }
    EXPECT_GE(low, decimal_double(c.ban_up));
    EXPECT_LE(high, decimal_double(3 * c.ban_up));
    if (c.both_ends) {
      EXPECT_EQ(decimal_double(c.ban_up), low);
      EXPECT_EQ(decimal_double(3 * c.ban_up), high);
    }
  }
}

TEST_F(BankerQueueTest, APersonaBankerWhoseScoreFallsToBanDownStepsDown) {
  // Two personas, so that another one is there to take over.
  AddPersona(7, kFund, 4000);
  AddPersona(8, kFund, 4000);
  RoomUnderTest* room = OpenRoom();
  FakePlayer* watcher = Player(1002, 100);
  Join(watcher, room);
  AdvanceTo(RoundStart(1));
  const int banker = room->dealer_info().Playerid;
  // The call takes a difference, not a new score: a persona at 4200 gets -3200 and lands exactly
  // on the lower limit of 1000.
  room->UpdataSysDealerScore(decimal_double(1000) - room->personas().at(banker).score, banker);
  AdvanceTo(RoundEnd(1));
  auto down = watcher->Last<proto_hundred::CProtoNotifyDownDeal>(proto_hundred::NotifyDownDeal);
  EXPECT_EQ(banker, down.mid());
  AdvanceTo(RoundStart(2));
  EXPECT_NE(banker, room->dealer_info().Playerid);
}

TEST_F(BankerQueueTest, APersonasProfileCardShowsItsLastSevenDaysOfBankingHere) {
  // The process id keeps test processes that share the database from touching each other's rows;
  // the result lies between 800000 and 899999.
  const int persona = 800000 + static_cast<int>(getpid() % 100000);
  AddPersona(persona, kFund, 4321, "House");
  RoomUnderTest* room = OpenRoom();
  const std::string rows = "vantor_play_log.player_texas_hundred_log";
  // Score and age go into the statement as SQL text, so an age is written as an interval such as
  // "1 DAY". The room type is kFund unless given.
  auto row = [&](int club, int roomid, const char* score, const char* age, int type = kFund) {
    Sql("INSERT INTO " + rows + " (club_id, gameid, mid, roomid, room_type, score, " +
                 "log_time) VALUES (" + std::to_string(club) + ", 26, " + std::to_string(persona) +
                 ", " + std::to_string(roomid) + ", " + std::to_string(type) + ", " + score +
                 ", NOW() - INTERVAL " + age + ")");
  };
  row(kClub, 1, "10.5", "1 DAY");
  row(kClub, 1, "-3", "6 DAY");
  row(kClub, 2, "7", "0 DAY");
  // Each of the three rows to be left out has a room of its own and a score of 100, so any that
  // slipped in would change the room count, the game count and the total alike.
  row(kClub, 3, "100", "9 DAY");      // too old
  row(kClub + 1, 4, "100", "0 DAY");  // another club
  row(kClub, 5, "100", "0 DAY", kGold);

  proto_dezhou::CProtoRspPlayerInfo card;
  room->GetSysDealerInfo(persona, &card);
  // The card is already filled, so the rows can go before the checks and none are left in the
  // shared table.
  Sql("DELETE FROM " + rows + " WHERE mid = " + std::to_string(persona));
  EXPECT_EQ("House", card.nickname());
  EXPECT_EQ("House", card.remarks());
  EXPECT_EQ("4321.0", card.gold());
  EXPECT_FALSE(card.hide());
  // Three rows count, two of them in room 1 and one in room 2: 2 rooms, 3 games and 10.5 - 3 + 7 =
  // 14.5.
  EXPECT_EQ(2, card.stat().room_count());
  EXPECT_EQ(3, card.stat().game_count());
  EXPECT_EQ("14.5", card.stat().total_score());

  proto_dezhou::CProtoRspPlayerInfo untouched;
  // 1001 was not added as a persona, so the card must stay unfilled.
  room->GetSysDealerInfo(1001, &untouched);
  EXPECT_FALSE(untouched.has_mid());
}

}  // namespace
}  // namespace hundredtest
