// The lottery round engine on a manual clock and a stacked deck: the timeline of a round, a
// flop that settles, reloads, closing, the bank's rotation and the fixed cards.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/lottery.pb.h"
#include "lottery/LotteryDeal.h"
#include "lottery_room_fixture.h"
#include "lottery_test_util.h"

namespace lotterytest {
namespace {

constexpr int kViewer = 5001;

// The round engine's tests: one viewer who sees every notice.
class LotteryRoundTest : public LotteryRoomTest {
 protected:
  void OpenWithViewer(std::vector<std::string> deal, LotteryCfgReader cfg) {
    Open(std::move(deal), cfg);
    if (HasFailure()) return;
    AddPlayer(kViewer, 5000);
    OpenView(kViewer);
    seen_.clear();
  }
  void OpenWithViewer(std::vector<std::string> deal) { OpenWithViewer(std::move(deal), Cfg()); }

  // The board cards a look at the view (6204) shows the viewer now.
  std::vector<std::string> ViewedBoard() {
    OpenView(kViewer);
    auto views = Of<proto_lottery::CProtoRspOpenLottery>(proto_lottery::RspOpenLottery, kViewer);
    if (views.empty()) return {"no view"};
    return Names(views.back().center_cards());
  }
  // The board cards of the last street notice (6226).
  std::vector<std::string> LastShownBoard() const {
    auto shows = All<proto_lottery::CProtoNotifyShowCard>(proto_lottery::NotifyShowCard);
    if (shows.empty()) return {};
    return Names(shows.back().center_cards());
  }
  static std::vector<std::string> Names(
      const google::protobuf::RepeatedPtrField<proto_lottery::SubCard>& cards) {
    std::vector<std::string> names;
    for (const auto& card : cards) names.push_back(card.card());
    return names;
  }
};

// "type:odds" of every entry of a street notice's odds list.
std::string OddsText(const proto_lottery::CProtoNotifyShowCard& notice) {
  std::string text;
  for (const auto& entry : notice.card_type_odds()) {
    text += std::to_string(entry.card_type()) + ":" + entry.odds() + " ";
  }
  return text;
}

// Nothing ties before the river: every street leaves types to bet on.
const std::vector<std::string> kOpenDeal = {"2c", "7d", "9h", "Js", "4d", "Kc", "3s"};

TEST_F(LotteryRoundTest, FullRoundFollowsTheTimeline) {
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  RunSeconds(76);
  EXPECT_EQ((std::vector<int>{1, 75}), Times(proto_lottery::NotifyStartGame));
  EXPECT_EQ((std::vector<int>{3, 22, 41}), Times(proto_lottery::NotifyUserBetting));
  EXPECT_EQ((std::vector<int>{18, 37, 56}), Times(proto_lottery::NotifyStopUserBetting));
  EXPECT_EQ((std::vector<int>{20, 39, 58}), Times(proto_lottery::NotifyShowCard));
  EXPECT_EQ((std::vector<int>{1}), Times(proto_lottery::NotifyUpDealer));

  auto start = All<proto_lottery::CProtoNotifyStartGame>(proto_lottery::NotifyStartGame)[0];
  EXPECT_EQ("2c", start.hold_cards(0).card());
  EXPECT_EQ(1, start.card_type());
  EXPECT_EQ(2, start.game_state());
  EXPECT_EQ(1, start.dealer_game_count());
  auto shows = All<proto_lottery::CProtoNotifyShowCard>(proto_lottery::NotifyShowCard);
  ASSERT_EQ(3u, shows.size());
  EXPECT_EQ(3, shows[0].center_cards_size());
  EXPECT_EQ(4, shows[1].center_cards_size());
  EXPECT_EQ(5, shows[2].center_cards_size());
  EXPECT_FALSE(shows[0].is_final_type());
  EXPECT_TRUE(shows[2].is_final_type());
  // The river repeats the turn's odds; the odds list holds zeros too, ascending.
  EXPECT_EQ(OddsText(shows[1]), OddsText(shows[2]));
  ASSERT_GE(shows[1].card_type_odds_size(), 9);
  EXPECT_EQ(1, shows[1].card_type_odds(0).card_type());
  // Only the five cards making the high-card hand are flagged.
  int used = 0;
  for (const auto& c : shows[2].center_cards()) used += c.used();
  for (const auto& c : shows[2].hold_cards()) used += c.used();
  EXPECT_EQ(5, used);
  EXPECT_EQ(2, room_->GetGameCount());
}

TEST_F(LotteryRoundTest, FourOfAKindOnTheFlopShowsTheBoardAndSettles) {
  OpenWithViewer({"As", "Ad", "Ah", "Ac", "5d", "9c", "Kh"});
  if (HasFailure()) return;
  RunSeconds(21);
  auto shows = All<proto_lottery::CProtoNotifyShowCard>(proto_lottery::NotifyShowCard);
  ASSERT_EQ(1u, shows.size());
  EXPECT_EQ(5, shows[0].center_cards_size());
  EXPECT_TRUE(shows[0].is_final_type());
  EXPECT_EQ(8, shows[0].card_type());
  RunSeconds(2);  // 22: settlement, no window
  EXPECT_EQ(LotteryRoom::SettleAccounts, room_->GetGameState());
  EXPECT_EQ((std::vector<int>{3}), Times(proto_lottery::NotifyUserBetting));
  RunSeconds(15);  // the next round 15 s later
  EXPECT_EQ((std::vector<int>{1, 37}), Times(proto_lottery::NotifyStartGame));
}

// Whoever opens the view sees the board as the street notices revealed it, whatever the state.
TEST_F(LotteryRoundTest, TheViewShowsEveryBoardCardRevealedSoFar) {
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  const struct {
    int second;  // since the room opened
    LotteryRoom::BettingRound state;
    std::vector<std::string> board;
  } moments[] = {
      {5, LotteryRoom::Betting1, {}},
      {21, LotteryRoom::Flop, {"9h", "Js", "4d"}},
      {30, LotteryRoom::Betting2, {"9h", "Js", "4d"}},
      {40, LotteryRoom::Turn, {"9h", "Js", "4d", "Kc"}},
      {50, LotteryRoom::Betting3, {"9h", "Js", "4d", "Kc"}},
      {59, LotteryRoom::River, {"9h", "Js", "4d", "Kc", "3s"}},
      {61, LotteryRoom::SettleAccounts, {"9h", "Js", "4d", "Kc", "3s"}},
  };
  int now = 0;
  for (const auto& m : moments) {
    SCOPED_TRACE(m.second);
    RunSeconds(m.second - now);
    now = m.second;
    ASSERT_EQ(m.state, room_->GetGameState());
    EXPECT_EQ(m.board, ViewedBoard());
    EXPECT_EQ(LastShownBoard(), ViewedBoard());
  }
}

// A flop that leaves nothing to bet on reveals the whole board at once: from then on, through
// the flop's two seconds and the settlement, the view shows all five cards.
TEST_F(LotteryRoundTest, AfterTheBoardIsRevealedAtOnceTheViewShowsAllOfIt) {
  OpenWithViewer({"As", "Ad", "Ah", "Ac", "5d", "9c", "Kh"});
  if (HasFailure()) return;
  const std::vector<std::string> board = {"Ah", "Ac", "5d", "9c", "Kh"};
  RunSeconds(21);
  ASSERT_EQ(LotteryRoom::Flop, room_->GetGameState());
  EXPECT_EQ(board, LastShownBoard());
  EXPECT_EQ(board, ViewedBoard());
  RunSeconds(2);
  ASSERT_EQ(LotteryRoom::SettleAccounts, room_->GetGameState());
  EXPECT_EQ(board, ViewedBoard());
}

TEST_F(LotteryRoundTest, ReloadInTheFirstWindowLengthensOnlyTheNextWindows) {
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  RunSeconds(5);  // in Betting1 (3..18)
  SetConfig("`interval` = 20, max_bet_gold = 800");
  mgr_->OnReloadLotteryCfg();
  EXPECT_EQ("800.0", room_->GetPlayType().m_dezhou().max_bet_gold());
  EXPECT_EQ("100.0", room_->GetPlayType().m_dezhou().down_dealer_gold());
  RunSeconds(40);
  EXPECT_EQ((std::vector<int>{18, 42}), Times(proto_lottery::NotifyStopUserBetting));
  auto windows = All<proto_lottery::CProtoNotifyUserBetting>(proto_lottery::NotifyUserBetting);
  ASSERT_EQ(2u, windows.size());
  EXPECT_EQ(15, windows[0].time_len());
  EXPECT_EQ(20, windows[1].time_len());
}

TEST_F(LotteryRoundTest, RefusedSettingsKeepTheValuesInForce) {
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  for (const char* bad : {"`interval` = 0", "max_bet_gold = 0", "up_dealer_gold = -5"}) {
    SCOPED_TRACE(bad);
    Sql("UPDATE lottery_game_config SET `interval` = 15, max_bet_gold = 500, "
        "up_dealer_gold = 1000");
    SetConfig(bad);
    LotteryGameConfig config = mgr_->GetGameConfig();
    EXPECT_FALSE(config.Load(layer_));
    EXPECT_EQ(15, config.interval);
    EXPECT_EQ(500, config.max_bet_gold.GetValue());
    EXPECT_EQ(1000, config.up_dealer_gold.GetValue());
  }
}

TEST_F(LotteryRoundTest, IdleCloseIsImmediate) {
  SetConfig("dealer_max_game = 10");
  Sql("DELETE FROM lottery_sys_dealer_player");
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  RunSeconds(3);  // no banker: the room waits with no timer
  EXPECT_EQ(LotteryRoom::Waiting, room_->GetGameState());
  EXPECT_EQ(0u, mgr_->timer_queue()->size());
  EXPECT_TRUE(Times(proto_lottery::NotifyStartGame).empty());
  mgr_->StopAll();
  Collect();
  EXPECT_EQ(0, mgr_->GetLotteryRoomCount());
  EXPECT_EQ((std::vector<int>{3}), Times(proto_lottery::NotifyStopLottery));
}

TEST_F(LotteryRoundTest, CloseDuringTheSecondWindowWaitsForTheRoundsEnd) {
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  RunSeconds(25);  // Betting2
  mgr_->StopAll();
  EXPECT_EQ(1, mgr_->GetLotteryRoomCount());
  RunSeconds(60);
  EXPECT_EQ(0, mgr_->GetLotteryRoomCount());
  EXPECT_EQ((std::vector<int>{75}), Times(proto_lottery::NotifyStopLottery));
  EXPECT_EQ((std::vector<int>{1}), Times(proto_lottery::NotifyStartGame));
  EXPECT_EQ(3u, Times(proto_lottery::NotifyShowCard).size());
}

TEST_F(LotteryRoundTest, BankerLeavesAfterHisRoundsAndAPoorQueueIsSkipped) {
  SetConfig("dealer_max_game = 1");
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  auto next = std::make_shared<LotteryPlayer>();
  next->SetRealPlayer(6001, kClub, "poor");
  ledger_.SetFund(6001, kClub, 500);  // below up_dealer_gold 1000
  room_->AddDealer(next);
  RunSeconds(75);
  // The persona steps down after one round, the poor next is removed, a persona goes on.
  auto downs = All<proto_lottery::CProtoNotifyDownDealer>(proto_lottery::NotifyDownDealer);
  ASSERT_EQ(2u, downs.size());
  EXPECT_EQ(9001, downs[0].mid());
  EXPECT_EQ(6001, downs[1].mid());
  ASSERT_EQ(1u, room_->dealers().size());
  EXPECT_EQ(9001, room_->dealers().front()->GetID());
  EXPECT_EQ((std::vector<int>{1, 75}), Times(proto_lottery::NotifyUpDealer));
}

TEST_F(LotteryRoundTest, MidnightRenewsTheDeskId) {
  clock_.AdvanceSeconds(13 * 3600 + 59 * 60);  // 23:59
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  int64_t first = room_->GetDeskID();
  RunSeconds(76);  // the second round starts after midnight
  EXPECT_NE(first, room_->GetDeskID());
  EXPECT_EQ(1, room_->GetGameCount());
  EXPECT_EQ(room_->GetID(), room_->GetDeskID() & 0xffffffff);
  EXPECT_EQ("2", QueryScalar("SELECT COUNT(DISTINCT desk_guid) FROM " + T("room_log")));
}

TEST_F(LotteryRoundTest, FixedCardsComeFirstAndTheRestNeverRepeatsThem) {
  LotteryCfgReader cfg = Cfg();
  cfg.use_debug_cards_ = 1;
  cfg.debug_cards_ = "1,13;4,4";
  OpenWithViewer({}, cfg);
  if (HasFailure()) return;
  RunSeconds(1);
  auto start = All<proto_lottery::CProtoNotifyStartGame>(proto_lottery::NotifyStartGame);
  ASSERT_EQ(1u, start.size());
  EXPECT_EQ("As", start[0].hold_cards(0).card());
  EXPECT_EQ("Ks", start[0].hold_cards(1).card());
}

TEST_F(LotteryRoundTest, ChipsAreTheFundInTheOfficialClub) {
  Sql("INSERT INTO club_members (club_id, mid, club_fund) VALUES (7001, 5001, 123.5), "
      "(7002, 5002, 99)");
  OpenWithViewer(kOpenDeal);
  if (HasFailure()) return;
  for (int mid : {5001, 5002, 5003}) mgr_->OnLotteryChip(mid);
  Collect();
  auto replies = All<proto_lottery::CProtoRspLotteryChip>(proto_lottery::RspLotteryChip);
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ("123.5", replies[0].chip());
  EXPECT_EQ("0.0", replies[1].chip());  // a member of another club only
  EXPECT_EQ("0.0", replies[2].chip());  // no member
}

TEST(LotteryDealTest, FixedCardTextsAndTheDeal) {
  struct Case {
    const char* text;
    std::string first;  // the fixed cards, "" for a random deal
  } cases[] = {
      {"1,13;4,4", "As Ks"},
      {"1,13,12", ""},                          // no suits
      {"1,13;4", ""},                           // lists of different lengths
      {"1,1;4,4", ""},                          // a card twice
      {"1;4", ""},                              // one card
      {"14,1;4,4", ""},                         // no such face
      {"1,x;4,4", ""},                          // no number
      {"1,2,3,4,5,6,7,8;1,1,1,1,1,1,1,1", ""},  // more than seven
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cards fixed = ParseDebugCards(c.text);
    EXPECT_EQ(c.first, Names(fixed));
    CardGeneratorLottery generator;
    for (int round = 0; round < 20; ++round) {
      Cards deal;
      DealRound(generator, fixed, deal);
      ASSERT_EQ(7u, deal.size());
      std::set<std::string> names;
      for (const CardPtr& card : deal) names.insert(card->getName());
      EXPECT_EQ(7u, names.size()) << Names(deal);
      if (!fixed.empty()) {
        EXPECT_EQ(c.first, Names(Cards(deal.begin(), deal.begin() + 2)));
      }
    }
  }
}

}  // namespace
}  // namespace lotterytest
