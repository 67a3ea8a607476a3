// The settlement of a finished hand in the room: points to chips, capped losses shared among the
// winners, the service fee with the creator's credit and its bookings, and the chips conserved.

#include <map>
#include <string>

#include "bp_room_fixture.h"
#include "poker/RandomSource.h"
#include "cards/bp_test_util.h"
#include "harness/redis_outage.h"
#include "harness/sql_capture.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using bptest::Finished;

// Hands without royalties: X beats Z on the middle and back rows and loses the front (1 point);
// Y fouled.
HandStrengthBp HandX() { return Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs"); }
HandStrengthBp HandY() { return Finished("Ah As 4h", "Th Js 2s 3h 7d", "9c 8s 6d 4s Tc"); }
HandStrengthBp HandZ() { return Finished("4d 2d 6h", "8h 8d 3c 5s Ts", "Qh Qd 7c Jd 3s"); }

class SettlementTest : public BpRoomTest {
 protected:
  void SetUp() override {
    std::string error;
    if (!logger_.Connect(&error, "vantor_app_log")) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  // The `change` of every service-fee row sent, by player.
  std::map<int, std::string> FeeRows() const {
    std::map<int, std::string> rows;
    for (const SqlCapture::Record& r : logger_.records()) {
      // The fee rows (type 17), not the hand's result rows of the same table.
      if (r.sql.find("INSERT INTO `gold_log`") == std::string::npos ||
          r.sql.find(", 17, ") == std::string::npos) {
        continue;
      }
      int club = 0, mid = 0;
      char change[32] = {};
      sscanf(r.sql.c_str() + r.sql.find("VALUE("), "VALUE(%d, %d, %31[^,]", &club, &mid, change);
      rows[mid] = change;
    }
    return rows;
  }

  // One amount of every occupied seat as text: its stack or its result of the hand.
  static std::map<int, std::string> PerSeat(BpRoom* room, score_value_type MaJiangSeatData::*field) {
    std::map<int, std::string> out;
    for (int seat = 1; seat <= room->SeatCount(); ++seat) {
      MaJiangSeatData* data = room->GetSeatData(seat);
      if (data != nullptr && data->player_ != nullptr) out[seat] = (data->*field).str(1);
    }
    return out;
  }
  static std::map<int, std::string> Stacks(BpRoom* room) {
    return PerSeat(room, &MaJiangSeatData::final_score_);
  }
  static std::map<int, std::string> Results(BpRoom* room) {
    return PerSeat(room, &MaJiangSeatData::win_chips_);
  }
  // Everybody's money: the accounts and the chips on the table.
  fund_type Everything(BpRoom* room) { return ledger_.Total() + room->ChipsOnTable(); }

  static proto::CProtoPlayType Priced(const char* base, int rate, int gold_type = 0) {
    proto::CProtoPlayType options = Options(3, base);
    options.mutable_m_comm()->set_m_cost_rate(rate);
    options.mutable_m_dezhou()->set_m_gold_type(gold_type);
    return options;
  }

  SqlCapture logger_;
};

TEST_F(SettlementTest, EveryPairIsSettledFromBothSides) {
  BpRoom* room = HandToSettle(Priced("1", 0), {{1, HandX()}, {2, HandY()}, {3, HandZ()}},
                              {{1, 100}, {2, 100}, {3, 100}});
  room->SettleRound();
  EXPECT_EQ((std::map<int, std::string>{{1, "7.0"}, {2, "-12.0"}, {3, "5.0"}}), Results(room));
  EXPECT_EQ((std::map<int, std::string>{{1, "107.0"}, {2, "88.0"}, {3, "105.0"}}), Stacks(room));
}

// The worked example: a fund room at base 2 and 5 percent; A (+9 points, a front pair of sixes),
// B (fouled, -13) who holds only 20 of the 26 he owes, C (+4).
TEST_F(SettlementTest, CappedLossIsSharedAndTheFeesGoToTheCreatorAndTheLosers) {
  HandStrengthBp a = Finished("6h 6d 2c", "9h 9d 4c 3s 7s", "Kh Kd 8c Jc Qs");
  HandStrengthBp b = Finished("Ah As 4h", "Ts Js 2d 3h 7d", "9c 8h 6s 4s Tc");
  HandStrengthBp c = Finished("5h 5c 3d", "Th Td 4d 2s 8s", "Qh Qd 7c Jd 3c");
  BpRoom* room = HandToSettle(Priced("2", 5), {{1, a}, {2, b}, {3, c}},
                              {{1, 100}, {2, 20}, {3, 200}});
  const fund_type before = Everything(room);

  room->OnGameOver(true);  // settles, writes the records, then credits the creator

  EXPECT_EQ((std::map<int, std::string>{{1, "113.3"}, {2, "0.0"}, {3, "205.8"}}), Stacks(room));
  EXPECT_EQ("1000.9", ledger_.Fund(kCreator, kClub).str(1));
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
  EXPECT_EQ("18.0", room->GetPokerData(1)->m_data_bp.bet.str(1));
  EXPECT_EQ("13.9", room->GetPokerData(1)->m_data_bp.actual_bet.str(1));
  EXPECT_EQ("0.6", room->GetPokerData(1)->m_data_dz.fuwu_cost.str(1));
  EXPECT_EQ("0.3", room->GetPokerData(3)->m_data_dz.fuwu_cost.str(1));
  EXPECT_FALSE(room->has_cost);  // not an official club room
  // The winners' booked halves, and the loser's share of the other halves.
  EXPECT_EQ((std::map<int, std::string>{{2001, "-0.3"}, {2002, "-0.4"}, {2003, "-0.2"}}),
            FeeRows());
  EXPECT_EQ("", logger_.Failures());
}

TEST_F(SettlementTest, ServiceFeeByRoomKind) {
  // X scoops the fouled Y: 6 points. X vs Z alone: 1 point.
  struct Case {
    const char* why;
    const char* base;
    int rate;
    int gold_type;
    bool creator_wins;
    bool credit_fails;
    std::map<int, HandStrengthBp> hands;
    const char* won;
    const char* creator_fund;  // after the hand; unread when the creator wins
    double parked;             // owed to the creator after a refused credit
  } cases[] = {
      {"fund, 5% of 30", "5", 5, 0, false, false, {{1, HandX()}, {2, HandY()}}, "28.5", "1001.5",
       0},
      {"gold, 5% of 30 floored", "5", 5, 1, false, false, {{1, HandX()}, {2, HandY()}}, "29.0",
       "1001.0", 0},
      {"gold at 0% pays 1 on 3", "3", 0, 1, false, false, {{1, HandX()}, {3, HandZ()}}, "2.0",
       "1001.0", 0},
      {"gold at 0% pays nothing on 1", "1", 0, 1, false, false, {{1, HandX()}, {3, HandZ()}},
       "1.0", "1000.0", 0},
      {"a winning creator pays, nobody is credited", "5", 5, 0, true, false,
       {{1, HandX()}, {2, HandY()}}, "28.5", "0.0", 0},
      {"a fee the creator's account refuses stays owed to him", "5", 5, 0, false, true,
       {{1, HandX()}, {2, HandY()}}, "28.5", "1000.0", 1.5},
  };
  uid_type first_mid = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    first_mid += 100;
    const uid_type creator = c.creator_wins ? first_mid + 1 : first_mid + 99;
    std::map<int, fund_type> stacks;
    for (const auto& entry : c.hands) stacks[entry.first] = 200;
    BpRoom* room =
        HandToSettle(Priced(c.base, c.rate, c.gold_type), c.hands, stacks, creator, first_mid);
    const fund_type before = Everything(room);
    ledger_.SetFailingFor(static_cast<int>(creator), c.credit_fails);
    room->OnGameOver(true);  // the creator is credited once the hand's records are written
    ledger_.SetFailingFor(static_cast<int>(creator), false);
    EXPECT_EQ(c.won, room->GetSeatData(1)->win_chips_.str(1));
    if (!c.creator_wins) {
      EXPECT_EQ(c.creator_fund, ledger_.Fund(static_cast<int>(creator), kClub).str(1));
    }
    const std::string owed = AccountStore::TableFundKey(kClub, static_cast<int>(creator), 3);
    const fund_type parked = ledger_.records().count(owed) != 0 ? ledger_.records().at(owed) : 0;
    EXPECT_EQ(fund_type(c.parked), parked);
    // A winning creator's fee is taken and credited to nobody.
    const fund_type destroyed = c.creator_wins ? room->GetPokerData(1)->m_data_dz.fuwu_cost : 0;
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable() + destroyed + parked));
    // Only club-fund rooms keep a losers' share.
    EXPECT_EQ(c.gold_type == 0 && !c.creator_wins ? "0.7" : "0.0", room->LosersFee().str(1));
  }
}

// Redis refuses the records across a hand that settles with a fee, and the process dies before
// it is back: the records still claim the stacks of before the hand, so the fee must not have
// left the table. The next start gives every stack back as it was, and no unit is created.
TEST_F(SettlementTest, AFeeWaitsForTheHandsRecordsAndACrashBeforeThemPaysItNowhere) {
  RedisOutage redis(&ledger_, real_store_);
  if (!redis.Started()) VANTOR_SERVICE_UNAVAILABLE(redis.error());
  BpRoom* room = HandToSettle(Priced("5", 5), {{1, HandX()}, {2, HandY()}}, {{1, 200}, {2, 200}});
  const fund_type before = Everything(room);
  redis.GoDown();
  room->OnGameOver(true);
  EXPECT_EQ("28.5", room->GetSeatData(1)->win_chips_.str(1)) << "30 less the fee";
  EXPECT_EQ("1000.0", ledger_.Fund(static_cast<int>(kCreator), kClub).str(1))
      << "the fee waits for the records";

  redis.ProcessDies();
  ASSERT_TRUE(redis.ComeBack()) << redis.error();
  EXPECT_EQ(2, redis.RefundAtStart());
  EXPECT_TRUE(ledger_.Conserves(before, 0));
}

TEST_F(SettlementTest, TheResultIsShownAndTheRoomWaitsFiveSeconds) {
  BpRoom* room = HandToSettle(Priced("1", 0), {{1, HandX()}, {2, HandY()}, {3, HandZ()}},
                              {{1, 100}, {2, 100}, {3, 100}});
  FakePlayer* watcher = Player(2009);
  Enter(watcher, room);

  room->OnGameOver(true);
  room->OnGameOver(true);  // a hand is settled once

  const auto cards = watcher->Last<proto_bigpinea::CProtoNotifyEndShowCardBP>(
      proto_bigpinea::NotifyEndShowCardBP);
  ASSERT_EQ(3, cards.m_stinfo_size());
  EXPECT_TRUE(cards.m_stinfo(1).m_selfexplode());
  EXPECT_EQ(2002, cards.m_seatinfo(1).m_mid());
  const auto scores =
      watcher->Last<proto_bigpinea::CProtoNotifyCalScoreBP>(proto_bigpinea::NotifyCalScoreBP);
  EXPECT_EQ(5, scores.m_addsecond());
  ASSERT_EQ(3, scores.m_seatinfo_size());
  EXPECT_EQ("7.0", scores.m_seatinfo(0).m_bet());
  EXPECT_EQ("107.0", scores.m_seatinfo(0).m_finalscore());
  EXPECT_TRUE(scores.m_seatinfo(0).m_bwinner());
  ASSERT_EQ(1, scores.m_seatinfo(0).m_allwinscore_size());
  EXPECT_EQ(3, scores.m_seatinfo(0).m_allwinscore(0).m_score());
  EXPECT_EQ(-3, scores.m_seatinfo(1).m_allwinscore(0).m_score());
  EXPECT_EQ(1, watcher->Count(proto_bigpinea::NotifyCalScoreBP));
  EXPECT_EQ("107.0", room->GetSeatData(1)->final_score_.str(1));

  AdvanceMs(4999);
  EXPECT_EQ(RoomInterface::Freezing, room->GetGameState());
  AdvanceMs(1);
  EXPECT_NE(RoomInterface::Freezing, room->GetGameState());
  EXPECT_EQ("", logger_.Failures());
}

// A top-up granted during the hand is taken from the club fund at once and waits for the next
// hand: the fund record written at the hand's end claims it with the stack, so a stop between
// hands gives back everything the table holds.
TEST_F(SettlementTest, TheFundRecordsAtTheHandsEndHoldTheStacksAndAPendingTopUp) {
  BpRoom* room = HandToSettle(Priced("1", 0), {{1, HandX()}, {2, HandY()}, {3, HandZ()}},
                              {{1, 100}, {2, 100}, {3, 100}});
  proto::CProtoReqApplyScoreBoard top_up;
  top_up.set_gold(50);
  Send(core_.GetPlayer(2002), proto::ReqApplyScoreBoard, top_up);
  ASSERT_EQ(fund_type(50), room->GetSeatData(2)->add_score_) << "granted, waiting for the hand";
  const fund_type before = Everything(room);

  room->OnGameOver(true);

  fund_type parked = 0;
  for (int seat = 1; seat <= 3; ++seat) {
    const MaJiangSeatData* data = room->GetSeatData(seat);
    const auto record = ledger_.records().find(AccountStore::TableFundKey(kClub, 2000 + seat, 0));
    ASSERT_NE(record, ledger_.records().end()) << "seat " << seat;
    EXPECT_EQ((data->final_score_ + data->add_score_).str(1), record->second.str(1))
        << "seat " << seat;
    parked += record->second;
  }
  EXPECT_EQ("88.0", room->GetSeatData(2)->final_score_.str(1)) << "the fouled hand lost 12";
  EXPECT_TRUE(ledger_.Conserves(before, parked)) << "a stop now gives everything back";
}

// Random finished hands, some fouled, some in fantasy, on stacks that often cannot pay: every
// hand ends with the chips where they were, plus the fees the creator got or that nobody got,
// and every record runs.
TEST_F(SettlementTest, ChipsAreConservedOverManyRandomHands) {
  SeededRandom random(20261214);
  uid_type first_mid = 5000;
  for (int hand_no = 0; hand_no < 150; ++hand_no) {
    SCOPED_TRACE(hand_no);
    first_mid += 10;
    Cards deck = cardtest::FullDeck();
    ShuffleWith(deck, random);
    const int seats = 2 + static_cast<int>(random.Uniform(2));
    std::map<int, HandStrengthBp> hands;
    std::map<int, fund_type> stacks;
    for (int seat = 1; seat <= seats; ++seat) {
      // Rows filled in dealing order: strong rows in front foul the hand.
      Cards thirteen(deck.begin() + (seat - 1) * 13, deck.begin() + seat * 13);
      const auto names = [&thirteen](int from, int to) {
        return cardtest::Names(Cards(thirteen.begin() + from, thirteen.begin() + to));
      };
      hands[seat] = Finished(names(0, 3), names(3, 8), names(8, 13));
      stacks[seat] = fund_type(1 + random.Uniform(3000) / 10.0);
    }
    const bool creator_plays = random.Uniform(4) == 0;
    const uid_type creator = creator_plays ? first_mid + 1 : first_mid + 9;
    proto::CProtoPlayType options = Priced(random.Uniform(2) ? "1" : "2.5", random.Uniform(11),
                                           static_cast<int>(random.Uniform(2)));
    BpRoom* room = HandToSettle(options, hands, stacks, creator, first_mid);
    for (int seat = 1; seat <= seats; ++seat) {
      room->GetPokerData(seat)->m_data_bp.fantasy = static_cast<int>(random.Uniform(5)) - 1;
    }
    const fund_type before = Everything(room);

    room->OnGameOver(true);

    fund_type destroyed = 0;
    if (creator_plays) destroyed = room->GetPokerData(1)->m_data_dz.fuwu_cost;
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable() + destroyed));
    for (int seat = 1; seat <= seats; ++seat) {
      EXPECT_GE(room->GetSeatData(seat)->final_score_, fund_type(0));
    }
    EXPECT_EQ(RoomInterface::Freezing, room->GetGameState());
  }
  EXPECT_EQ("", logger_.Failures());
}

}  // namespace
}  // namespace roomtest
