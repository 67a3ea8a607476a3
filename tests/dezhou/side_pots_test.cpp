// Side pots: the seats' totals of a hand become the main pot and the side pots, each with its
// contenders, as the table is told after a betting round.

#include <algorithm>
#include <random>

#include "settle_fixture.h"

namespace roomtest {
namespace {

// Checks how SendChipPool splits the seats' totals into pots_, and how SettleRound then pays those
// pots out. Bet records a seat's total and how it ended the betting, and SendChipPool must run
// after the bets for pots_ to reflect them. Some tests stop at the pots and compare amounts,
// contenders and folded seats; others go on through Show, Showdown and SettleRound to see chips
// return to the seat that paid them.
class SidePotsTest : public SettleTest {};

struct PotSeat {
  int seat;
  double total;
  SettleTest::Ending ending;
};
// An empty contender set stands for a pot made of folded chips alone.
struct ExpectedPot {
  double amount;
  std::set<int> contenders;
};

// In the first case the levels are 100 and 300. Four seats give 100 each, 400; then seats 2 and 3
// add 200 each and the folded seat its remaining 100, 500; seat 3 is alone with its last 200.
TEST_F(SidePotsTest, AllinLevelsMakeThePotsAndFoldedChipsFallIntoTheLevelAbove) {
  struct Case {
    const char* what;
    std::vector<PotSeat> seats;
    std::vector<ExpectedPot> pots;
  };
  const Case cases[] = {
      {"two all-in levels, a live seat above them, a fold between",
       {{1, 100, kAllin}, {2, 300, kAllin}, {3, 500, kLive}, {4, 200, kFold}},
       {{400, {1, 2, 3}}, {500, {2, 3}}, {200, {3}}}},
      {"two all-ins of the same total make one level",
       {{1, 200, kAllin}, {2, 200, kAllin}, {3, 500, kLive}},
       {{600, {1, 2, 3}}, {300, {3}}}},
      {"a live seat level with the top all-in leaves nothing above",
       {{1, 100, kAllin}, {2, 300, kAllin}, {3, 300, kLive}, {4, 200, kFold}},
       {{400, {1, 2, 3}}, {500, {2, 3}}}},
      {"a fold above the all-in joins the live seat's pot",
       {{1, 500, kAllin}, {2, 800, kFold}, {3, 2000, kLive}},
       {{1500, {1, 3}}, {1800, {3}}}},
      {"the folded chips between two all-ins go to the upper one",
       {{1, 500, kAllin}, {2, 2000, kAllin}, {3, 800, kFold}},
       {{1500, {1, 2}}, {1800, {2}}}},
      {"a fold above every all-in with nobody left to act: his unmatched chips alone",
       {{1, 50, kAllin}, {2, 80, kAllin}, {3, 100, kFold}},
       {{150, {1, 2}}, {60, {2}}, {20, {}}}},
      {"no all-in: no pots, the pool is told whole", {{1, 50, kLive}, {2, 50, kLive}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = Open();
    for (const PotSeat& s : c.seats) Sit(room, s.seat, 3000);
    // The stacks of 3000 exceed every total, so an all-in seat still has chips behind it here. The
    // levels follow the all-in mark that Bet sets, not an empty stack.
    for (const PotSeat& s : c.seats) Bet(room, s.seat, s.total, s.ending);
    room->SendChipPool(true);
    ASSERT_EQ(c.pots.size(), room->pots_.size());
    fund_type sum = 0;
    for (size_t i = 0; i < c.pots.size(); ++i) {
      const DeZhouRoom::Pot_type& pot = room->pots_[i];
      EXPECT_EQ(static_cast<int>(i) + 1, pot.index_);
      EXPECT_EQ(fund_type(c.pots[i].amount), pot.amount_) << "pot " << i + 1;
      // Before any insurance the two amounts start out equal.
      EXPECT_EQ(pot.amount_, pot.not_insure_amount_);
      EXPECT_EQ(c.pots[i].contenders, pot.vseats_) << "pot " << i + 1;
      // The flag is set exactly when a folded seat has chips in the pot.
      EXPECT_EQ(!pot.give_seats_.empty(), pot.giveup);
      sum += pot.amount_;
    }
    if (!c.pots.empty()) {
      EXPECT_EQ(room->chips_pool, sum);
    }

    // The table hears one chip entry per pot, or the whole pool.
    const auto notice = Heard<proto_dezhou::CProtoNotifyPotChips>(proto_dezhou::NotifyPotChips);
    EXPECT_EQ(c.pots.empty() ? 1 : static_cast<int>(c.pots.size()), notice.inert_chip_size());
    EXPECT_EQ(room->chips_pool.str(1), notice.pot());

    // The same bets rebuild the same pots.
    const DeZhouRoom::Pots_type first = room->pots_;
    room->SendChipPool(false);
    ASSERT_EQ(first.size(), room->pots_.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first[i].amount_, room->pots_[i].amount_);
      EXPECT_EQ(first[i].player_bets_, room->pots_[i].player_bets_);
    }
  }
}

// The folded 150 is split at the all-in level: 100 goes to the first pot and 50 to the second,
// which seat 2 alone contends for.
TEST_F(SidePotsTest, AFoldedSeatIsListedWithItsChipsNeverAsAContender) {
  SettleRoom* room = Open();
  Sit(room, 1, 3000);
  Sit(room, 2, 3000);
  Sit(room, 3, 3000);
  Bet(room, 1, 100, kAllin);
  Bet(room, 2, 300, kLive);
  Bet(room, 3, 150, kFold);
  room->SendChipPool(true);
  ASSERT_EQ(2u, room->pots_.size());
  EXPECT_EQ(std::set<int>({3}), room->pots_[0].give_seats_);
  EXPECT_EQ(std::set<int>({3}), room->pots_[1].give_seats_);
  EXPECT_EQ(fund_type(50), room->pots_[1].player_bets_.at(3));
  EXPECT_EQ(std::set<int>({2}), room->pots_[1].vseats_);
}

// Nobody still in the hand matched the chips above 80, so 20 of the folded 100 come back: 3000 -
// 100 + 20 = 2920.
TEST_F(SidePotsTest, ChipsAFoldedSeatPutInAboveEveryoneElseGoBackToHim) {
  SettleRoom* room = Open();
  Sit(room, 1, 3000);
  Sit(room, 2, 3000);
  Sit(room, 3, 3000);
  const fund_type before = Holdings(room);
  Bet(room, 1, 50, kAllin);
  Bet(room, 2, 80, kAllin);
  Bet(room, 3, 100, kFold);
  room->SendChipPool(true);
  Show(room, 1, "As Ac");
  Show(room, 2, "Ks Kc");
  Showdown(room);
  room->SettleRound();
  EXPECT_EQ(fund_type(2920), Stack(room, 3));
  EXPECT_EQ(before, Holdings(room));
}

// Random hands settled from whatever totals the betting left: every chip reaches a pot, a
// folded seat gets back exactly what it put in above every seat still in the hand (at the
// table, or in his account when he stood up during the hand), and the table with the players'
// accounts holds what it held before.
TEST_F(SidePotsTest, EveryChipReachesAPotOrGoesBackToItsPayer) {
  std::mt19937 random(20260317);
  const std::vector<std::string> holes = {"As Ac", "Ks Kc", "Qs Qc", "Ts Tc", "8s 8c", "6s 6c"};
  for (int hand = 0; hand < 300; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand));
    SettleRoom* room = Open();
    const int seats = 2 + static_cast<int>(random() % 5);
    std::map<int, fund_type> totals;
    std::map<int, Ending> endings;
    for (int no = 1; no <= seats; ++no) {
      // Totals run from 0.1 to 300.0 in tenths, so the stack of 300 covers each of them.
      totals[no] = fund_type(static_cast<double>(1 + random() % 3000) / 10);
      endings[no] = static_cast<Ending>(random() % 3);
    }
    endings[1] = kAllin;  // pots are built once somebody is all in
    // With seat 1 all in and seat 2 kept from folding, at least two hands reach the showdown.
    if (endings[2] == kFold) endings[2] = kLive;
    std::map<int, FakePlayer*> players;
    for (int no = 1; no <= seats; ++no) players[no] = Sit(room, no, 300);
    const fund_type before = Holdings(room);
    for (int no = 1; no <= seats; ++no) Bet(room, no, totals[no], endings[no]);
    for (int no = 1; no <= seats; ++no) {
      if (endings[no] == kFold && random() % 2 == 0) {
        // He leaves after betting but before the pots are built, so his chips must still be
        // counted from the seat he left.
        ASSERT_EQ(0, room->SitUp(players[no], 0)) << "seat " << no;
      }
    }
    room->SendChipPool(true);

    fund_type in_pots = 0;
    std::map<int, fund_type> given;
    for (const DeZhouRoom::Pot_type& pot : room->pots_) {
      in_pots += pot.amount_;
      // Adding up each seat's share over the pots catches chips moved from one seat to another,
      // which the pool total alone would not show.
      for (const auto& [no, bet] : pot.player_bets_) given[no] += bet;
      for (int no : pot.vseats_) EXPECT_NE(kFold, endings[no]) << "pot " << pot.index_;
    }
    EXPECT_EQ(room->chips_pool, in_pots);
    for (int no = 1; no <= seats; ++no) EXPECT_EQ(totals[no], given[no]) << "seat " << no;

    // There is one pocket pair for each of up to six seats. On the default board all six rank
    // differently, so no pot is split.
    std::vector<std::string> dealt = holes;
    std::shuffle(dealt.begin(), dealt.end(), random);
    fund_type highest_in_hand = 0;
    for (int no = 1; no <= seats; ++no) {
      if (endings[no] == kFold) continue;
      Show(room, no, dealt[no - 1]);
      highest_in_hand = std::max(highest_in_hand, totals[no]);
    }
    Showdown(room);
    room->SettleRound();
    for (int no = 1; no <= seats; ++no) {
      if (endings[no] != kFold) continue;
      // With 250 folded and 180 the highest total still in the hand, 70 come back, and the player
      // ends with 300 - 250 + 70 = 120.
      const fund_type back =
          totals[no] > highest_in_hand ? totals[no] - highest_in_hand : fund_type(0);
      const int mid = static_cast<int>(players[no]->GetUID());
      // A seat without a player means he stood up, so his money is looked for in his club fund
      // only.
      const bool seated = room->GetSeatData(no)->player_ != nullptr;
      EXPECT_EQ(fund_type(300) - totals[no] + back,
                ledger_.Fund(mid, kClub) + (seated ? Stack(room, no) : fund_type(0)))
          << "folded seat " << no << (seated ? "" : ", stood up");
    }
    EXPECT_EQ(before, Holdings(room));
    // The EXPECT checks do not end the test, so the loop stops here at the first hand that fails.
    if (HasFailure()) break;
  }
}

TEST_F(SidePotsTest, PotsFrozenByTheInsuranceRoundStayAsTheyAre) {
  SettleRoom* room = Open();
  Sit(room, 1, 3000);
  Sit(room, 2, 3000);
  Bet(room, 1, 100, kAllin);
  Bet(room, 2, 100, kLive);
  room->SendChipPool(true);
  // Once this is set, SendChipPool leaves pots_ alone. Without it the extra 40 of seat 2 would
  // form a second pot above the all-in level of 100.
  room->is_collect = true;
  Bet(room, 2, 40, kLive);
  room->SendChipPool(true);
  ASSERT_EQ(1u, room->pots_.size());
  EXPECT_EQ(fund_type(200), room->pots_[0].amount_);
}

}  // namespace
}  // namespace roomtest
