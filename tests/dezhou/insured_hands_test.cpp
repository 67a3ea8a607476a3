// Many hands played all-in with insurance offered, bought and refused on the flop and the turn:
// the turn and the river are the next cards of the hand's one shuffle and stay uniform over the
// unseen cards, and no chip is made or lost whoever insures.

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hand_fixture.h"

namespace roomtest {
namespace {

class InsuredHandsTest : public HandTest {
 protected:
  using Offer = proto_dezhou::CProtoNotifyInsuranceInfo;

  // How the leaders answer the offers.
  enum class Answers {
    kBuyHalfTheCap,  // always, on every offered pot
    kBuyOneUnit,     // 1 on every offered pot
    kAnyWay,         // buy at random (sometimes over the request's total), refuse, or let the
                     // leader's time run out
  };

  static proto::CProtoPlayType InsuredOptions(int game = 23, bool gold = false) {
    proto::CProtoPlayType options = Options(6, "1", game);
    options.mutable_m_dezhou()->set_m_insurance(true);
    options.mutable_m_dezhou()->set_m_gold_type(gold ? 1 : 0);
    options.mutable_m_dezhou()->set_m_game_time(100000);
    return options;
  }

  // A buy-in for the next hand, charged to the player's fund first, for every seat with less
  // than `least` behind, stack and pending buy-in together: done after every action, it lets
  // every seat start the next hand with at least what the last action left it.
  void TopUp(TestDeZhouRoom* room, fund_type least) {
    for (const auto& [no, player] : seated_) {
      MaJiangSeatData* data = room->GetSeatData(no);
      if (!(data->final_score_ + data->add_score_ < least)) continue;
      const fund_type more = least - data->final_score_ - data->add_score_;
      std::string param = std::to_string(room->GetID());
      std::string agent = "0";
      ASSERT_EQ(MoneyOutcome::kApplied,
                player->update_club_fund(-more, kClub, more, 23, 0, 3, param, agent));
      data->add_score_ += more;
    }
  }

  // Answers the offer a leader has just received; false when he lets his time run out.
  bool Answer(int no, const Offer& offer, Answers how) {
    proto_dezhou::CProtoReqBuyInsurance req;
    req.set_type(1);
    int total = 0;
    const int choice = static_cast<int>(random_() % 10);
    if (how == Answers::kAnyWay && choice < 2) return false;
    if (how == Answers::kAnyWay && choice < 4) {
      req.set_type(0);
      Send(At(no), proto_dezhou::ReqBuyInsurance, req);
      return true;
    }
    for (const auto& item : offer.item()) {
      const int cap = static_cast<int>(std::stod(item.max_score()));
      int amount = 1;
      if (how == Answers::kBuyHalfTheCap) amount = std::max(1, cap / 2);
      if (how == Answers::kAnyWay) amount = 1 + static_cast<int>(random_() % cap);
      auto* bought = req.add_item();
      bought->set_pot_index(item.pot_index());
      bought->set_buy_amount(amount);
      total += amount;
    }
    // Now and then a budget short of the amounts asked: the last ones are cut.
    if (how == Answers::kAnyWay && choice == 4) total = total / 2;
    req.set_total_amount(total);
    Send(At(no), proto_dezhou::ReqBuyInsurance, req);
    return true;
  }

  // Plays the hand under way to its end. Every seat whose turn it is goes all-in (the first
  // always; the others three times in four, else they call), so that at most one seat keeps
  // chips behind and insurance is offered; every offer is answered `how`. Seats are topped up
  // to `least` as they go, so that nobody is out of the next hand.
  void PlayOut(TestDeZhouRoom* room, Answers how, fund_type least) {
    std::map<int, int> turns;   // seat -> turn offers acted on
    std::map<int, int> offers;  // seat -> insurance offers answered
    bool opened = false;
    const auto running = [room] {
      return room->game_state_ == RoomInterface::Playing ||
             room->game_state_ == RoomInterface::Freezing;  // the showdown
    };
    for (int step = 0; step < 600 && running(); ++step) {
      ASSERT_NO_FATAL_FAILURE(TopUp(room, least));
      bool acted = false;
      for (const auto& [no, player] : seated_) {
        const int received = player->Count(proto_dezhou::NotifyInsuranceInfo);
        if (received == offers[no]) continue;
        offers[no] = received;
        acted = Answer(no, player->Last<Offer>(proto_dezhou::NotifyInsuranceInfo), how) || acted;
      }
      const int current = room->GetCurrentSeat();
      if (room->game_state_ == RoomInterface::Playing && current != 0 &&
          At(current)->Count(proto_dezhou::RspUserOperationDZ) > turns[current]) {
        turns[current] = At(current)->Count(proto_dezhou::RspUserOperationDZ);
        if (!opened || random_() % 4 != 0) {
          Raise(current, room->GetSeatData(current)->final_score_.str(1));
        } else {
          Call(current);
        }
        opened = acted = true;
      }
      if (!acted) AdvanceMs(500);
    }
    ASSERT_FALSE(running()) << "the hand never ended";
  }

  // Lets the pause after a hand pass, until the next hand's first turn is offered.
  void NextHand(TestDeZhouRoom* room) {
    for (const auto& [no, player] : seated_) player->ClearReceived();
    creator_->ClearReceived();
    gateways_.Clear();
    AdvanceMs(7000);
    ASSERT_EQ(RoomInterface::Playing, room->game_state_) << "the next hand did not start";
    WaitForTheFirstTurn(room);
  }

  // What the leaders bought in this hand, by street: 1 on the flop, 2 on the turn.
  std::map<int, double> Bought() {
    std::map<int, double> bought;
    for (const auto& rsp :
         creator_->Received<proto_dezhou::CProtoRspBuyInsurance>(proto_dezhou::RspBuyInsurance)) {
      for (const auto& item : rsp.item()) bought[item.buy_count()] += std::stod(item.buy_amount());
    }
    return bought;
  }

  // What the insurance of the hand just played must have moved, worked out apart from the room
  // from what the leaders were offered, what they bought and the cards that came.
  struct InsuranceMoney {
    std::vector<std::string> shown;  // the 5257 items in order: a payout, or minus a premium
    fund_type payouts = 0;           // paid on the outs that came
    fund_type owed = 0;              // premiums of the misses
    std::set<int> debtors;           // the seats that owe them
  };
  InsuranceMoney ExpectedInsurance(TestDeZhouRoom* room, bool whole_units) {
    InsuranceMoney money;
    // Settled street by street (the flop's purchases on the turn card), pots in order.
    for (int street = 1; street <= 2; ++street) {
      if (room->Center_Cards_.size() < static_cast<size_t>(street) + 3) break;
      const std::string card = room->Center_Cards_.at(street + 2)->getName();
      std::map<int, std::pair<int, fund_type>> bought;  // pot index -> (seat, premium)
      for (const auto& rsp : creator_->Received<proto_dezhou::CProtoRspBuyInsurance>(
               proto_dezhou::RspBuyInsurance)) {
        for (const auto& item : rsp.item()) {
          const fund_type premium(std::stod(item.buy_amount()));
          if (item.buy_count() == street && premium > fund_type(0)) {
            bought[item.pot_index()] = {rsp.seatno(), premium};
          }
        }
      }
      for (const auto& [pot, purchase] : bought) {
        const auto& [seat, premium] = purchase;
        const Offer::CProtoItem offered = OfferedOn(seat, street, pot);
        const auto& outs = offered.outs_cards();
        if (std::find(outs.begin(), outs.end(), card) == outs.end()) {
          money.shown.push_back((-premium).str(1));
          money.owed += premium;
          money.debtors.insert(seat);
          continue;
        }
        const int odds_tenths = static_cast<int>(std::lround(std::stod(offered.rate()) * 10));
        const int64_t tenths = static_cast<int64_t>(std::lround(premium.GetValue() * 10)) *
                               (odds_tenths - 10) / 10;
        const fund_type payout(static_cast<double>(whole_units ? tenths / 10 * 10 : tenths) / 10);
        money.shown.push_back(payout.str(1));
        money.payouts += payout;
      }
    }
    return money;
  }
  // The offer item of pot `pot` that seat `seat` received on `street` (1 flop, 2 turn).
  Offer::CProtoItem OfferedOn(int seat, int street, int pot) {
    for (const Offer& offer : At(seat)->Received<Offer>(proto_dezhou::NotifyInsuranceInfo)) {
      if (offer.center_cards_size() != street + 2) continue;
      for (const auto& item : offer.item()) {
        if (item.pot_index() == pot) return item;
      }
    }
    ADD_FAILURE() << "seat " << seat << " bought on pot " << pot << " without an offer";
    return Offer::CProtoItem();
  }
  // The 5257 items the table was shown in this hand, in order.
  std::vector<std::string> ShownInsurance() {
    std::vector<std::string> shown;
    for (const auto& notice : creator_->Received<proto_dezhou::CProtoNotifyInsurancePayment>(
             proto_dezhou::NotifyInsurancePayment)) {
      for (const auto& item : notice.item()) shown.push_back(item.insure());
    }
    return shown;
  }

  std::mt19937 random_{20261214};
};

// Pearson's statistic of `counts` against the same expectation in every cell.
double ChiSquare(const std::map<std::string, int>& counts, int cells, double expected) {
  double chi = 0;
  for (const auto& [name, n] : counts) chi += (n - expected) * (n - expected) / expected;
  chi += (cells - static_cast<int>(counts.size())) * expected;  // cells never seen
  return chi;
}

TEST_F(InsuredHandsTest, TheTurnAndRiverStayUniformOverTheUnseenCardsWhenInsuranceIsBought) {
  // An official club room, where a board weighted against the insured outs would be dealt.
  // Every hand seat 1 holds As Ac against 7h 8h and the flop is 2h 9h Kc: seat 1 leads and buys
  // insurance against seat 2's nine hearts. Seat 1 covers seat 2; whoever is short is topped up
  // to 100 for the next hand. The rest of the deck comes from a
  // seeded uniform source, as the strong one deals in play.
  TestDeZhouRoom* room = Table(InsuredOptions(23, true), {{1, 1000}, {2, 100}},
                               {"As", "Ac", "7h", "8h", "2h", "9h", "Kc"});
  room->SetOfficialClubRoom(true);
  for (uid_type mid : {kCreator, MidOf(1), MidOf(2)}) {
    ledger_.SetFund(static_cast<int>(mid), kClub, 100000000);
  }
  const std::set<std::string> seen = {"As", "Ac", "7h", "8h", "2h", "9h", "Kc"};
  const std::set<std::string> outs = {"3h", "4h", "5h", "6h", "Th", "Jh", "Qh", "Kh", "Ah"};
  constexpr int kHands = 4500;
  constexpr int kUnseen = 45;
  std::map<std::string, int> turns, rivers;
  int out_turns = 0;
  int insured_flops = 0;
  Start();
  WaitForTheFirstTurn(room);
  for (int hand = 0; hand < kHands; ++hand) {
    ASSERT_NO_FATAL_FAILURE(PlayOut(room, Answers::kBuyHalfTheCap, 100));
    ASSERT_EQ(5u, room->Center_Cards_.size()) << "hand " << hand;
    insured_flops += Bought()[1] > 0 ? 1 : 0;
    const std::string turn = room->Center_Cards_[3]->getName();
    const std::string river = room->Center_Cards_[4]->getName();
    ASSERT_EQ(0u, seen.count(turn) + seen.count(river));
    ++turns[turn];
    ++rivers[river];
    out_turns += outs.count(turn);
    if (hand + 1 < kHands) {
      ASSERT_NO_FATAL_FAILURE(NextHand(room));
    }
  }
  EXPECT_EQ(kHands, insured_flops) << "every turn was dealt after a purchase";
  // Each card is the turn, and the river, of about 100 hands. 44 degrees of freedom: the
  // statistic averages 44 and passes 100 once in a million fair runs.
  EXPECT_LT(ChiSquare(turns, kUnseen, static_cast<double>(kHands) / kUnseen), 100.0);
  EXPECT_LT(ChiSquare(rivers, kUnseen, static_cast<double>(kHands) / kUnseen), 100.0);
  // The insured outs come as often as any nine cards: a draw that let them come four times in
  // five would score about 45 here, a fair one passes 25 once in a million runs.
  const double out_share = static_cast<double>(outs.size()) / kUnseen;
  const double expected_outs = kHands * out_share;
  const double expected_others = kHands - expected_outs;
  const double chi_outs =
      (out_turns - expected_outs) * (out_turns - expected_outs) / expected_outs +
      (out_turns - expected_outs) * (out_turns - expected_outs) / expected_others;
  EXPECT_LT(chi_outs, 25.0) << out_turns << " of " << kHands << " turns were insured outs";
}

// A stacked deck that counts what the room asks of it.
class CountedDeck : public RandomSource {
 public:
  explicit CountedDeck(std::vector<std::string> deal) : stacked_(std::move(deal)) {}
  uint32_t Uniform(uint32_t bound) override {
    ++draws_;
    return stacked_.Uniform(bound);
  }
  int draws() const { return draws_; }

 private:
  StackedDeck stacked_;
  int draws_ = 0;
};

TEST_F(InsuredHandsTest, AnInsuredTurnAndRiverAreTheNextCardsOfTheHandsOneShuffle) {
  // An official club room: seat 1 (As Ac) leads seat 2 (7h 8h) on 2h 9h Kc and insures against
  // the nine hearts on the flop, and on the turn when it is blank. Hand after hand each heart
  // lies on the deck as the turn, then as the river after a blank turn: it must come as it lies,
  // and the hand must ask for nothing beyond the 51 draws of its one shuffle, so that no card is
  // drawn again, skipped or swapped for one the insurance prefers.
  struct Case {
    std::string turn, river;
  };
  std::vector<Case> cases = {{"3c", "4d"}};  // no heart at all
  for (const std::string heart : {"3h", "4h", "5h", "6h", "Th", "Jh", "Qh", "Kh", "Ah"}) {
    cases.push_back({heart, "4d"});
    cases.push_back({"3c", heart});
  }
  TestDeZhouRoom* room = Table(InsuredOptions(23, true), {{1, 1000}, {2, 100}});
  room->SetOfficialClubRoom(true);
  for (uid_type mid : {kCreator, MidOf(1), MidOf(2)}) {
    ledger_.SetFund(static_cast<int>(mid), kClub, 100000000);
  }
  std::unique_ptr<CountedDeck> deck;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("turn " + c.turn + ", river " + c.river);
    auto next = std::make_unique<CountedDeck>(
        std::vector<std::string>{"As", "Ac", "7h", "8h", "2h", "9h", "Kc", c.turn, c.river});
    room->SetRandomSource(*next);
    deck = std::move(next);
    if (i == 0) {
      Start();
      WaitForTheFirstTurn(room);
    } else {
      ASSERT_NO_FATAL_FAILURE(NextHand(room));
    }
    ASSERT_NO_FATAL_FAILURE(PlayOut(room, Answers::kBuyHalfTheCap, 100));
    ASSERT_EQ(5u, room->Center_Cards_.size());
    EXPECT_EQ(c.turn, room->Center_Cards_[3]->getName());
    EXPECT_EQ(c.river, room->Center_Cards_[4]->getName());
    std::map<int, double> bought = Bought();
    EXPECT_GT(bought[1], 0) << "the flop was insured";
    if (c.turn == "3c") {
      EXPECT_GT(bought[2], 0) << "the turn was insured";
    }
    EXPECT_EQ(51, deck->draws());
  }
}

// One room of the conservation test: who insures, in which game and money.
struct ConservationCase {
  const char* what;
  int game;
  bool gold;
  int fee_rate;
  int creator_fund;  // at the start
};

class InsuredChipsTest : public InsuredHandsTest,
                         public ::testing::WithParamInterface<ConservationCase> {};

TEST_P(InsuredChipsTest, ChipsAreConservedAcrossManyInsuredHands) {
  const ConservationCase& c = GetParam();
  proto::CProtoPlayType options = InsuredOptions(c.game, c.gold);
  options.mutable_m_comm()->set_m_cost_rate(c.fee_rate);
  TestDeZhouRoom* room = Table(options, {{1, 100}, {2, 200}, {3, 300}});
  SeededRandom deck(static_cast<uint64_t>(c.game) * 1000 + c.fee_rate);
  room->SetRandomSource(deck);
  ledger_.SetFund(static_cast<int>(kCreator), kClub, c.creator_fund);
  for (const auto& [no, player] : seated_) {
    ledger_.SetFund(static_cast<int>(player->GetUID()), kClub, 100000000);
  }
  const fund_type before = ledger_.Total() + ChipsOnTable(room);
  std::map<int, double> bought;  // street -> premiums bought over all hands
  int creator_insured = 0;       // the creator's fund paid or took a premium
  int system_insured = 0;        // hands in which the system paid or kept something
  constexpr int kHands = 150;
  Start();
  WaitForTheFirstTurn(room);
  for (int hand = 0; hand < kHands; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand));
    const fund_type system_before = room->xitong_pay;
    const size_t calls_before = ledger_.calls().size();
    ASSERT_NO_FATAL_FAILURE(
        PlayOut(room, Answers::kAnyWay, 50 + static_cast<int>(random_() % 300)));
    for (const auto& [street, amount] : Bought()) bought[street] += amount;
    system_insured += room->xitong_pay != system_before ? 1 : 0;
    for (size_t i = calls_before; i < ledger_.calls().size(); ++i) {
      const Ledger::Call& call = ledger_.calls()[i];
      creator_insured += call.mid == static_cast<int>(kCreator) && call.type == 19 ? 1 : 0;
    }
    // What the system paid out came from outside the tables; what it kept left them.
    ASSERT_TRUE(ledger_.Conserves(before, ChipsOnTable(room) + room->xitong_pay));
    if (hand + 1 < kHands) {
      ASSERT_NO_FATAL_FAILURE(NextHand(room));
    }
  }
  EXPECT_GT(bought[1], 0) << "purchases on the flop";
  EXPECT_GT(bought[2], 0) << "purchases on the turn";
  if (c.creator_fund > 0) {
    EXPECT_GT(creator_insured, 0);
  } else {
    EXPECT_GT(system_insured, 0);
    EXPECT_EQ(0, creator_insured);
  }
}

// One gold room of the insurance accounting test: the game and who insures.
struct GoldInsuranceCase {
  const char* what;
  int game;
  int creator_fund;
};

class GoldInsuranceTest : public InsuredHandsTest,
                          public ::testing::WithParamInterface<GoldInsuranceCase> {};

TEST_P(GoldInsuranceTest, OnePremiumUnitAtATimeIsAccountedToTheUnitEveryHand) {
  // Every leader buys 1 unit on every pot he is offered: at odds below 2 an out pays nothing
  // in whole units, and is still an out.
  const GoldInsuranceCase& c = GetParam();
  TestDeZhouRoom* room = Table(InsuredOptions(c.game, true), {{1, 100}, {2, 200}, {3, 300}});
  SeededRandom deck(static_cast<uint64_t>(c.game) * 7919 + c.creator_fund);
  room->SetRandomSource(deck);
  ledger_.SetFund(static_cast<int>(kCreator), kClub, c.creator_fund);
  for (const auto& [no, player] : seated_) {
    ledger_.SetFund(static_cast<int>(player->GetUID()), kClub, 100000000);
  }
  const fund_type before = ledger_.Total() + ChipsOnTable(room);
  int hits_paying_nothing = 0;
  Start();
  WaitForTheFirstTurn(room);
  for (int hand = 0; hand < 150; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand));
    const fund_type system_before = room->xitong_pay;
    const size_t calls_before = ledger_.calls().size();
    ASSERT_NO_FATAL_FAILURE(PlayOut(room, Answers::kBuyOneUnit, 100));
    const InsuranceMoney expected = ExpectedInsurance(room, true);
    ASSERT_EQ(expected.shown, ShownInsurance());
    hits_paying_nothing += static_cast<int>(
        std::count(expected.shown.begin(), expected.shown.end(), std::string("0.0")));

    // The insurer (the system, or the creator's fund) paid the payouts and took the premiums,
    // all of them when the buyers who owe them still have chips.
    fund_type insurer = room->xitong_pay - system_before;
    for (size_t i = calls_before; i < ledger_.calls().size(); ++i) {
      const Ledger::Call& call = ledger_.calls()[i];
      if (call.mid == static_cast<int>(kCreator) && call.type == 19 && call.applied) {
        insurer += call.change;
      }
    }
    bool debtors_solvent = true;
    for (int seat : expected.debtors) {
      debtors_solvent = debtors_solvent && room->GetSeatData(seat)->final_score_ > fund_type(0);
    }
    if (debtors_solvent) {
      EXPECT_EQ(expected.owed - expected.payouts, insurer);
    } else {
      EXPECT_LE(insurer, expected.owed - expected.payouts);
      EXPECT_GE(insurer, -expected.payouts);
    }
    ASSERT_TRUE(ledger_.Conserves(before, ChipsOnTable(room) + room->xitong_pay));
    if (hand + 1 < 150) {
      ASSERT_NO_FATAL_FAILURE(NextHand(room));
    }
  }
  EXPECT_GT(hits_paying_nothing, 0) << "no out came at odds below 2";
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, GoldInsuranceTest,
    ::testing::Values(GoldInsuranceCase{"holdem_system_insures", 23, 0},
                      GoldInsuranceCase{"omaha_system_insures", 24, 0},
                      GoldInsuranceCase{"omaha_creator_insures", 24, 100000000}),
    [](const ::testing::TestParamInfo<GoldInsuranceCase>& info) {
      return std::string(info.param.what);
    });

INSTANTIATE_TEST_SUITE_P(
    Rooms, InsuredChipsTest,
    ::testing::Values(ConservationCase{"holdem_creator_insures", 23, false, 5, 100000000},
                      ConservationCase{"holdem_system_insures_an_empty_fund", 23, false, 0, 0},
                      ConservationCase{"omaha_in_gold", 24, true, 5, 100000000}),
    [](const ::testing::TestParamInfo<ConservationCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
