// The deal: a fresh pack each round and five cards to each position in seat order, exactly as
// dealt, whoever banks and whatever is staked.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hundred_fixture.h"
#include "poker/CardFactory.h"

namespace hundredtest {
namespace {

// Five cards for each of the positions 1 to 5, in the order they are dealt.
const std::vector<std::string> kDeal = {
    "2c", "7d", "9h", "Jc", "4s",  // the banker: high card
    "Ah", "Ad", "3c", "3d", "8s",  // spades area: two pair
    "As", "Ks", "Qs", "Js", "Ts",  // hearts area: royal flush
    "5c", "5h", "5s", "9d", "9c",  // clubs area: full house
    "6d", "7c", "8h", "9s", "Tc",  // diamonds area: straight
};
const int kRankings[] = {11, 13, 20, 17, 15};

class DealTest : public HundredTest {
 protected:
  void SetUp() override {
    HundredTest::SetUp();
    deck_ = std::make_unique<roomtest::StackedDeck>(kDeal, 5);
  }
  // Every position holds the cards dealt to it, ranked.
  void ExpectDealtAsStacked(RoomUnderTest* room) {
    for (int seat = 1; seat <= 5; ++seat) {
      SCOPED_TRACE("seat " + std::to_string(seat));
      const DataOfHundred& position = room->GetPokerData(seat)->m_data_hr;
      std::set<std::string> held;
      for (const CardPtr& card : position.holeCards) held.insert(card->getName());
      std::set<std::string> dealt(kDeal.begin() + 5 * (seat - 1), kDeal.begin() + 5 * seat);
      EXPECT_EQ(dealt, held);
      EXPECT_EQ(kRankings[seat - 1], position.Ranking);
    }
  }
};

TEST_F(DealTest, WithoutStakesAgainstTheSystemBanker) {
  RoomUnderTest* room = OpenRoom();
  AdvanceTo(22);
  ASSERT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
  ExpectDealtAsStacked(room);
}

TEST_F(DealTest, WithStakesAgainstTheSystemBanker) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 500);
  Join(p, room);
  AdvanceTo(10);
  room->Stake(1001, HundredRoom::emPos_Spades, 300);
  room->Stake(1001, HundredRoom::emPos_Clubs, 10);
  AdvanceTo(22);
  ExpectDealtAsStacked(room);
}

TEST_F(DealTest, WithStakesAgainstAPlayerBanker) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* banker = Player(1001, 5000);
  FakePlayer* p = Player(1002, 500);
  Join(banker, room);
  Join(p, room);
  AdvanceTo(5);
  Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
  AdvanceTo(40);
  ASSERT_EQ(HundredRoom::emDlt_PlyDealer, room->dealer_kind());
  room->Stake(1002, HundredRoom::emPos_Hearts, 200);
  AdvanceTo(54);
  ExpectDealtAsStacked(room);
}

TEST_F(DealTest, EachRoundDealsFromAFreshPack) {
  deck_.reset();  // the strong source
  RoomUnderTest* room = OpenRoom();
  for (int round = 1; round <= 3; ++round) {
    AdvanceTo(22 + 32 * (round - 1));
    std::set<std::string> seen;
    for (int seat = 1; seat <= 5; ++seat) {
      for (const CardPtr& card : room->GetPokerData(seat)->m_data_hr.holeCards) {
        seen.insert(card->getName());
      }
    }
    EXPECT_EQ(25u, seen.size()) << "25 different cards in round " << round;
  }
}

TEST_F(DealTest, HandsCompareByRankingThenFacesAndSortStrictly) {
  auto hand = [](const std::vector<std::string>& names, int ranking) {
    Cards cards;
    for (const std::string& name : names) cards.push_back(CardFactory::MakePokerCard(name));
    HandStrengthHR h;
    h.SetRanking(static_cast<HandStrengthBase::Ranking>(ranking));
    h.SetHandCard(&cards);
    return h;
  };
  HandStrengthHR aces = hand({"Ah", "Ad", "Kc", "9d", "2c"}, 12);
  HandStrengthHR kings = hand({"Kh", "Kd", "Ac", "9d", "2c"}, 12);
  HandStrengthHR same_aces = hand({"As", "Ac", "Kd", "9s", "2d"}, 12);
  HandStrengthHR flush = hand({"9h", "7h", "5h", "3h", "2h"}, 16);
  EXPECT_EQ(1, HundredRoom::CompareHR(aces, kings));
  EXPECT_EQ(-1, HundredRoom::CompareHR(kings, aces));
  EXPECT_EQ(0, HundredRoom::CompareHR(aces, same_aces)) << "suits never decide";
  EXPECT_EQ(1, HundredRoom::CompareHR(flush, aces));
  EXPECT_FALSE(HundredRoom::TempCompareHR(aces, same_aces)) << "a strict order for sorting";
  EXPECT_FALSE(HundredRoom::TempCompareHR(aces, aces));
}

}  // namespace
}  // namespace hundredtest
