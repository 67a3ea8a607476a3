// Settlement: every pot paid to its best hands, the service fee taken, credited and booked, and
// every chip of the hand accounted for.

#include <random>

#include "dezhou/Showdown.h"
#include "settle_fixture.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

// Plays whole hands into SettleRound and checks where the money went. Open makes a room, Sit and
// Bet fill the pool, and then either Showdown ranks the hands shown or the test names the winner
// itself in m_iWinner; one of the two has to come before SettleRound. Results are read from the
// stacks at the table, the creator's fund in the ledger and the gold_log rows among the captured
// SQL. Holdings, taken once the seats are filled and again after settlement, shows that no chip
// appeared or vanished.
class SettlementTest : public SettleTest {
 protected:
  // The service-fee rows of `mid` among the records sent: the change of each (negative).
  std::vector<std::string> FeeRows(uid_type mid) const {
    std::vector<std::string> rows;
    // The club and player ids must match in full: the comma after `mid` keeps a longer id that
    // starts with the same digits from matching.
    const std::string who = "VALUE(" + std::to_string(kClub) + ", " + std::to_string(mid) + ", ";
    for (const std::string& sql : sql_.Statements()) {
      const size_t at = sql.find(who);
      // rfind from position 0 is a starts-with test, so statements on other tables are passed
      // over.
      if (sql.rfind("INSERT INTO `gold_log`", 0) != 0 || at == std::string::npos) continue;
      const size_t start = at + who.size();
      // The change is the value right after the player id, up to the next comma: "VALUE(<club>,
      // 771101, -2.5, ..." yields "-2.5".
      rows.push_back(sql.substr(start, sql.find(',', start) - start));
    }
    return rows;
  }
  fund_type CreatorFund() const { return ledger_.Fund(static_cast<int>(kCreator), kClub); }
};

// The totals 200, 200 and 500 make a main pot of 600 and an excess of 300 that only seat 3
// contends for. Seats 1 and 2 tie on a pair of aces and take 300 each, a net win of 100, so 5 %
// costs each of them 5.
TEST_F(SettlementTest, TiedBestHandsShareTheMainPotAndTheExcessGoesBack) {
  SettleRoom* room = Open();
  Sit(room, 1, 200);
  Sit(room, 2, 200);
  Sit(room, 3, 1000);
  const fund_type before = Holdings(room);
  Bet(room, 1, 200, kAllin);
  Bet(room, 2, 200, kAllin);
  Bet(room, 3, 500, kLive);
  Show(room, 1, "As 3h");
  Show(room, 2, "Ad 3c");
  Show(room, 3, "4c 5d");
  Showdown(room);
  room->SettleRound();

  EXPECT_EQ(fund_type(295), Stack(room, 1));  // 300 won, 5 fee
  EXPECT_EQ(fund_type(295), Stack(room, 2));
  EXPECT_EQ(fund_type(800), Stack(room, 3));  // 300 of its 500 back
  EXPECT_EQ(fund_type(10), CreatorFund());
  // Half of each winner's fee is put on the losers, 2.5 + 2.5 = 5. That is why the row of seat 1
  // books -2.5 although its stack paid 5.
  EXPECT_EQ(fund_type(5), room->one_game_loser_total_fee_);
  EXPECT_EQ(std::vector<std::string>({"-2.5"}), FeeRows(seated_[0]->GetUID()));
  EXPECT_EQ(before, Holdings(room));
  EXPECT_EQ("", sql_.Failures());
}

TEST_F(SettlementTest, AFoldOutWinnerPaysTheFeeOnHisNetWin) {
  // Ante 1, blinds 1 and 2; the small blind and the button fold to the big blind.
  SettleRoom* room = Open();
  Sit(room, 1, 100);
  Sit(room, 2, 100);
  FakePlayer* big_blind = Sit(room, 3, 100);
  const fund_type before = Holdings(room);
  Bet(room, 1, 1, kFold);
  Bet(room, 2, 2, kFold);
  Bet(room, 3, 3, kLive);
  // Nobody shows cards after a fold-out, so the winner is named directly and no showdown notice
  // may go out.
  room->m_iWinner = {{3}};
  room->SettleRound();

  // 5 % of the net 3 is 0.15, cut down to 0.1. Half of that is below a tenth, so the losers carry
  // nothing and the winner's row books the full 0.1.
  EXPECT_EQ(fund_type(102.9), Stack(room, 3));  // +3 net, 0.1 fee
  EXPECT_EQ(fund_type(0.1), CreatorFund());
  EXPECT_EQ(fund_type(0), room->one_game_loser_total_fee_);  // 0.05 is no tenth
  EXPECT_EQ(std::vector<std::string>({"-0.1"}), FeeRows(big_blind->GetUID()));
  EXPECT_EQ(0, big_blind->Count(proto_dezhou::NotifyEndShowCardDZ));
  EXPECT_EQ(before, Holdings(room));
  EXPECT_EQ("", sql_.Failures());
}

// The fee is taken on the net win and cut to the room's unit: 5 % of 7.3 is 0.365 and becomes 0.3,
// not 0.4. Its half, 0.15, is cut to 0.1 for the losers, which leaves 0.2 on the winner's row.
TEST_F(SettlementTest, FeeByRoomKindRateAndNetWin) {
  struct Case {
    const char* what;
    bool gold;
    int rate;
    double net;
    double fee;
    double losers_part;
  };
  const Case cases[] = {
      {"gold 5 % of 10: the one-unit minimum", true, 5, 10, 1, 0},
      {"gold, a net of 1: no minimum", true, 5, 1, 0, 0},
      {"gold 0 % of 3: still the minimum", true, 0, 3, 1, 0},
      {"fund 5 % of 7.3: 0.3, a tenth of it on the losers", false, 5, 7.3, 0.3, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = Open(c.rate, c.gold);
    FakePlayer* winner = Sit(room, 1, 100);
    Sit(room, 2, 100);
    // The winner's own 20 comes back to him whole, so his net win is exactly what seat 2 folded,
    // even where that is less than 20.
    Bet(room, 1, 20, kLive);
    Bet(room, 2, c.net, kFold);
    room->m_iWinner = {{1}};
    const fund_type creator_before = CreatorFund();
    room->SettleRound();
    EXPECT_EQ(fund_type(100 + c.net - c.fee), Stack(room, 1));
    EXPECT_EQ(fund_type(c.fee), CreatorFund() - creator_before);
    EXPECT_EQ(fund_type(c.fee), room->GetPokerData(1)->m_data_dz.fuwu_cost);
    EXPECT_EQ(fund_type(c.fee), winner->get_player_record_one().fuwu_cost);
    EXPECT_EQ(fund_type(c.losers_part), room->one_game_loser_total_fee_);
    if (!c.gold && c.fee > 0) {
      // The amount is fixed to the one fund case in the table; another fund case with a fee needs
      // its own expected row.
      EXPECT_EQ(std::vector<std::string>({"-0.2"}), FeeRows(winner->GetUID()));
    }
  }
  EXPECT_EQ("", sql_.Failures());
}

TEST_F(SettlementTest, TheCreatorsOwnFeeIsTakenAndCreditedNowhere) {
  SettleRoom* room = Open();
  // Sit would create a new player, so the creator is seated by hand with the same hand state that
  // Sit sets up. The playing state comes with the Sit of seat 2.
  FakePlayer* creator = Player(kCreator, 500);
  Seat(room, creator, 1, 200);
  creator->ClearReceived();
  room->GetSeatData(1)->status_.set(SeatData::emStatus_Ready);
  room->GetPokerData(1)->m_data_dz.start_factor = 200;
  room->liveplayers_ = 1;
  Sit(room, 2, 100);
  Bet(room, 1, 40, kLive);
  Bet(room, 2, 40, kFold);
  room->m_iWinner = {{1}};
  room->SettleRound();
  EXPECT_EQ(fund_type(238), Stack(room, 1));  // 5 % of 40 taken
  EXPECT_EQ(fund_type(300), CreatorFund());   // his fund less his buy-in, nothing credited
  EXPECT_TRUE(FeeRows(kCreator).empty());
  EXPECT_EQ("", sql_.Failures());
}

// The fee is the creator's whatever his account does: a credit it refuses leaves the fee owed
// to him, parked in his record of club fund owed (gold type 3) for the next start to pay.
TEST_F(SettlementTest, AFeeTheCreatorCannotBeCreditedWithStaysOwedToHim) {
  testsupport::LogCapture log;
  SettleRoom* room = Open();
  Sit(room, 1, 100);
  Sit(room, 2, 100);
  const fund_type before = Holdings(room);
  Bet(room, 1, 40, kLive);
  Bet(room, 2, 40, kFold);
  room->m_iWinner = {{1}};
  // The refusal covers the settlement alone and is lifted before the fund is read.
  ledger_.SetFailingFor(static_cast<int>(kCreator), true);
  room->SettleRound();
  ledger_.SetFailingFor(static_cast<int>(kCreator), false);
  EXPECT_EQ(fund_type(138), Stack(room, 1)) << "the winner pays his fee";
  EXPECT_EQ(fund_type(0), CreatorFund());
  const std::string owed = AccountStore::TableFundKey(kClub, static_cast<int>(kCreator), 3);
  ASSERT_EQ(1u, ledger_.records().count(owed));
  EXPECT_EQ(fund_type(2), ledger_.records().at(owed));
  // The parked amount is not part of Holdings, so it is added back to balance the hand.
  EXPECT_EQ(before, Holdings(room) + ledger_.records().at(owed));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "owed to the creator and parked, roomid:654321,mid:1001,amount:2"))
      << log.Dump();
}

TEST_F(SettlementTest, APotWithoutAContenderHandGoesBackToItsContributors) {
  testsupport::LogCapture log;
  SettleRoom* room = Open();
  Sit(room, 1, 100);
  Sit(room, 2, 300);
  Bet(room, 1, 100, kAllin);
  Bet(room, 2, 150, kLive);
  // The pots are 200 for both seats and 50 for seat 2 alone. Each is refunded by what was put in
  // and logs its own error, and no fee is taken.
  Showdown(room);  // nobody's hand was evaluated: no pot can be judged
  room->SettleRound();
  EXPECT_EQ(fund_type(100), Stack(room, 1));
  EXPECT_EQ(fund_type(300), Stack(room, 2));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no contender of pot 1 has a hand")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no contender of pot 2 has a hand"));
}

TEST_F(SettlementTest, AHandIsSettledOnce) {
  testsupport::LogCapture log;
  SettleRoom* room = Open();
  Sit(room, 1, 100);
  Sit(room, 2, 100);
  Bet(room, 1, 10, kLive);
  Bet(room, 2, 10, kFold);
  room->m_iWinner = {{1}};
  room->SettleRound();
  // The first settlement leaves 109.5: 100, plus the 10 won, less 0.5 fee. A second payout of the
  // same pool would move the stack off this value.
  const fund_type settled = Stack(room, 1);
  room->SettleRound();
  EXPECT_EQ(settled, Stack(room, 1));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "the hand is settled already")) << log.Dump();
}

// Many hands of random stacks, totals, all-ins, folds and hands: every chip of each hand ends on
// a stack or in the creator's fund.
TEST_F(SettlementTest, ChipsAreConservedOverManyRandomHands) {
  // The fixed seed repeats the same draws in each run, so a failing hand number can be reproduced.
  // An added or removed draw changes the hands after it.
  std::mt19937 random(20261214);
  const std::vector<std::string> faces = {"2", "3", "4", "5", "6", "7", "8",
                                          "9", "T", "J", "Q", "K", "A"};
  for (int hand = 0; hand < 200; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand));
    const bool gold = hand % 3 == 0;
    SettleRoom* room = Open(static_cast<int>(random() % 11), gold);
    std::vector<std::string> deck;
    for (const std::string& face : faces) {
      for (const char* suit : {"d", "c", "h", "s"}) deck.push_back(face + suit);
    }
    std::shuffle(deck.begin(), deck.end(), random);
    const std::string board = deck[0] + " " + deck[1] + " " + deck[2] + " " + deck[3] + " " +
                              deck[4];
    const int seats = 2 + static_cast<int>(random() % 5);
    const double unit = gold ? 1 : 0.1;
    // Seats count from 1, so a placeholder fills index 0.
    std::vector<fund_type> stacks = {0};
    for (int seat = 1; seat <= seats; ++seat) {
      stacks.push_back(unit * (1 + random() % 3000));
      Sit(room, seat, stacks[seat]);
    }
    const fund_type before = Holdings(room);
    std::vector<int> live;
    for (int seat = 1; seat <= seats; ++seat) {
      const fund_type stack = stacks[seat];
      // The total is drawn in whole units, and the + 1 brings the full stack into range: a gold
      // stack of 500 draws 0 to 500.
      const fund_type total = unit * (random() % (static_cast<int>(stack.GetValue() / unit) + 1));
      // The last seat may not fold when all before it have, so there is at least one winner.
      const bool last_chance = seat == seats && live.empty();
      const Ending ending = total == stack ? kAllin
                            : (random() % 3 == 0 && !last_chance) ? kFold : kLive;
      Bet(room, seat, total, ending);
      if (ending == kFold) continue;
      live.push_back(seat);
      // The board uses cards 0 to 4 and seat 1 starts at card 7, so no card is dealt twice.
      Show(room, seat, deck[5 + 2 * seat] + " " + deck[6 + 2 * seat], board);
    }
    if (live.size() == 1) {
      // A lone survivor wins without a showdown, so the hand shown for him above is dropped again.
      room->gl.clear();
      room->m_iWinner = {{live.front()}};
    } else {
      Showdown(room);
    }
    room->SettleRound();
    ASSERT_EQ(before, Holdings(room));
  }
  EXPECT_EQ("", sql_.Failures());
}

}  // namespace
}  // namespace roomtest
