// The lottery service's own answers: the profile card with its hiding rules and seven-day
// statistics, and the routed commands that have no effect.

#include <gtest/gtest.h>

#include <string>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "lottery_room_fixture.h"

namespace lotterytest {
namespace {

constexpr int kOwner = 5201;
constexpr int kOther = 5202;

class LotteryServiceTest : public LotteryRoomTest {
 protected:
  // The card of kOwner as `asker` sees it, hidden `hidden_for` seconds ago.
  proto_dezhou::CProtoRspPlayerInfo Card(int asker, int hidden_for) {
    // The hide moment is set back by the database's own NOW(), so a test can age the hiding by any
    // number of seconds without waiting.
    Sql("UPDATE user SET hide_open = 1, hide_time = NOW() - INTERVAL " +
        std::to_string(hidden_for) + " SECOND WHERE Id = " + std::to_string(kOwner));
    proto_dezhou::CProtoReqPlayerInfo request;
    request.set_dst_mid(kOwner);
    Send(asker, proto_dezhou::ReqPlayerInfo, &request);
    // Replies of earlier calls may still be in the list, so the last one is the answer to this
    // request.
    auto cards = Of<proto_dezhou::CProtoRspPlayerInfo>(proto_dezhou::RspPlayerInfo, asker);
    EXPECT_FALSE(cards.empty());
    // EXPECT_FALSE lets the function run on, and back() on an empty list is undefined, so a
    // missing reply yields an empty card.
    return cards.empty() ? proto_dezhou::CProtoRspPlayerInfo() : cards.back();
  }
};

TEST_F(LotteryServiceTest, TheProfileCardHidesTheStatisticsFromOthersForADay) {
  Open({});
  if (HasFailure()) return;
  AddPlayer(kOwner, 0);
  Sql("UPDATE user SET NumsCard2 = 12, Sex = 1 WHERE Id = " + std::to_string(kOwner));
  // Two rounds at desk 1 and one at desk 2 give 2 rooms, 3 games and 4.8 - 10 + 1 = -4.2.
  Sql("INSERT INTO lottery_player_log (mid, desk_guid, game_count, score) VALUES (" +
      std::to_string(kOwner) + ", 1, 1, 4.8), (" + std::to_string(kOwner) + ", 1, 2, -10), (" +
      std::to_string(kOwner) + ", 2, 1, 1)");
  // Eight days old, this row lies outside the seven days. If it were counted, the card would show
  // 3 rooms, 4 games and 95.8.
  Sql("INSERT INTO lottery_player_log (mid, desk_guid, game_count, score, log_time) VALUES (" +
      std::to_string(kOwner) + ", 3, 1, 100, NOW() - INTERVAL 8 DAY)");

  proto_dezhou::CProtoRspPlayerInfo own = Card(kOwner, 100);
  EXPECT_TRUE(own.hide());
  // A hiding lasts 86400 seconds, so 100 seconds in, 86300 remain. The tolerance of 2 allows for
  // time passing between the update and the answer.
  EXPECT_NEAR(86300, own.hide_time(), 2);
  EXPECT_EQ(0, own.hide_cost());
  EXPECT_EQ("12", own.gold());
  ASSERT_TRUE(own.has_stat());
  EXPECT_EQ(2, own.stat().room_count());
  EXPECT_EQ(3, own.stat().game_count());
  EXPECT_EQ("-4.2", own.stat().total_score());

  // Another player learns that the card is hidden, but gets neither the remaining time nor the
  // statistics.
  proto_dezhou::CProtoRspPlayerInfo seen = Card(kOther, 100);
  EXPECT_TRUE(seen.hide());
  EXPECT_FALSE(seen.has_hide_time());
  EXPECT_FALSE(seen.has_stat());

  // Exactly one day after hiding, the statistics are visible again and the card quotes the price
  // of hiding, which was 0 while the hiding ran.
  proto_dezhou::CProtoRspPlayerInfo later = Card(kOther, 86400);
  EXPECT_FALSE(later.hide());
  EXPECT_EQ(2000, later.hide_cost());
  EXPECT_TRUE(later.has_stat());

  // Nobody by that id: no answer.
  proto_dezhou::CProtoReqPlayerInfo nobody;
  nobody.set_dst_mid(kOwner + 77);
  // Earlier answers are still in seen_, so silence shows as an unchanged size, not as an empty
  // list.
  size_t before = seen_.size();
  Send(kOther, proto_dezhou::ReqPlayerInfo, &nobody);
  EXPECT_EQ(before, seen_.size());
}

TEST_F(LotteryServiceTest, CommandsWithoutEffectAreSilent) {
  Open({});
  if (HasFailure()) return;
  AddPlayer(kOwner, 100);
  OpenView(kOwner);
  // Drops what opening the view produced, so that the check for emptiness below covers the four
  // commands alone.
  seen_.clear();
  proto::CProtoReqCreateCsRoom create;
  proto_lottery::CProtoReqHistoryList history;
  proto_lottery::CProtoReqStopLottery stop;
  // The stop request names the room's own club, yet the room count must still be 1 at the end.
  stop.set_league_id(kClub);
  proto_lottery::CProtoReqExchangeLotteryChip exchange;
  Send(kOwner, 20, &create);
  Send(kOwner, proto_lottery::ReqHistoryList, &history);
  Send(kOwner, proto_lottery::ReqStopLottery, &stop);
  Send(kOwner, proto_lottery::ReqExchangeLotteryChip, &exchange);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(1, mgr_->GetLotteryRoomCount());
}

}  // namespace
}  // namespace lotterytest
