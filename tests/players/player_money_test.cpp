// Room cards (gold) and club fund: the database changes, the records the logger service runs,
// the Redis fund records of buy-ins and the notices to the client.
#include <gtest/gtest.h>

#include "Common/game_client.pb.h"
#include "player_fixture.h"
#include "src/money/AccountStore.h"
#include "support/log_capture.h"

namespace playertest {
namespace {

// Checks what a change of cards or club fund leaves in each place it can reach: the account or
// member row, the card_log and gold_log tables, the fund record in Redis and the notices to the
// client. A test sets the starting amounts with Account and Member, makes the change through a
// loaded player or a static call by id, and then reads those places one by one. An applied change
// has to agree in all of them, and a refused one has to leave them as they were. Fund records are
// kept apart by their last argument, 0 for club fund and 1 for gold.
class PlayerMoneyTest : public PlayerTest {
 protected:
  // The amount stays text, so "70.0" is compared digit by digit, including its one decimal, with
  // no rounding of a double in between.
  std::string Fund(int mid, int club) {
    return QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `mid` = " +
                       std::to_string(mid) + " AND `club_id` = " + std::to_string(club));
  }
  std::string Cards(int mid) {
    return QueryScalar("SELECT `NumsCard2` FROM `user` WHERE `Id` = " + std::to_string(mid));
  }
  // The rows of a log table for `mid`, each as the listed columns joined by "|", in order.
  std::vector<std::string> LogRows(const std::string& table, int mid, const std::string& columns) {
    std::vector<std::string> rows;
    // QueryScalar yields one value, so the rows are counted first and then fetched one at a time.
    // With two rows the loop reads OFFSET 0 and OFFSET 1, and ordering by id keeps the positions
    // stable between queries. A NULL column is skipped by CONCAT_WS and would shorten the joined
    // text.
    const std::string count = QueryScalar("SELECT COUNT(*) FROM `vantor_app_log`.`" + table +
                                          "` WHERE `mid` = " + std::to_string(mid));
    for (int i = 0; i < std::stoi(count); ++i) {
      rows.push_back(QueryScalar("SELECT CONCAT_WS('|', " + columns + ") FROM `vantor_app_log`.`" +
                                 table + "` WHERE `mid` = " + std::to_string(mid) +
                                 " ORDER BY `id` LIMIT 1 OFFSET " + std::to_string(i)));
    }
    return rows;
  }
  std::vector<std::string> FundNotices(int mid) {
    std::vector<std::string> out;
    for (const auto& n : Messages<proto::CProtoNotifyClubFund>(mid, proto::NotifyClubFund)) {
      out.push_back(n.m_clubfund());
    }
    return out;
  }
};

TEST_F(PlayerMoneyTest, ARefusedCardChangeWritesNothingAndKeepsTheCountAnswered) {
  Account(Id(0), "`NumsCard2` = 2");
  auto player = Loaded(Id(0));
  // 2 - 3 would take the count below zero, so the change is refused as a whole and not cut down to
  // the two cards there are.
  EXPECT_FALSE(player->ChangeCardCount(-3, 52, "room", ""));
  EXPECT_EQ(Cards(Id(0)), "2");
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Sent(Id(0)).empty());

  int count = -1;
  // The output starts at -1, so the 0 below shows that the refused call still sets it. A caller
  // may read the count without looking at the result first.
  EXPECT_FALSE(Player::ChangeCardCount_(Id(5), 1, count, 3, "", "")) << "no account";
  EXPECT_EQ(count, 0);
}

TEST_F(PlayerMoneyTest, AnAppliedCardChangeLogsOnceThenTellsTheCountReadAgain) {
  Account(Id(0), "`NumsCard2` = 10");
  auto player = Loaded(Id(0));
  ASSERT_TRUE(player->ChangeCardCount(-3, 52, "123456", "9"));
  EXPECT_EQ(Cards(Id(0)), "7");
  // 10 - 3 gives the 7 in after_card. The vector holds exactly one entry, so a change logged twice
  // fails here.
  EXPECT_EQ(LogRows("card_log", Id(0), "`change`, `after_card`, `type`, `game_id`, `param`, "
                                       "`param2`"),
            std::vector<std::string>{"-3|7|52|23|123456|9"});
  EXPECT_TRUE(RecordErrors().empty());
  const auto fortunes = Messages<proto::CProtoNotifyFortune>(Id(0), proto::NotifyFortune);
  // ASSERT and not EXPECT, because the next lines index the first element.
  ASSERT_EQ(fortunes.size(), 1u);
  EXPECT_EQ(fortunes[0].m_card1(), 7);
  EXPECT_EQ(fortunes[0].m_diamondnum(), 0);
}

TEST_F(PlayerMoneyTest, GoldBuyInKeepsItsFundRecordOnlyWhenTheGoldMoved) {
  Account(Id(0), "`NumsCard2` = 100, `bind_agent` = 55");
  auto player = Loaded(Id(0));
  std::string room = "900001";
  // 100 - 40 leaves 60. The call passes no agent, yet param2 in the log row below is 55, taken
  // from the account's bind_agent.
  ASSERT_EQ(MoneyOutcome::kApplied, player->UpdateCardGold(-40, Id(1), 40, 3, 3, room));
  // The record reads player, club, amount with one decimal, and kind, where 1 marks gold.
  EXPECT_EQ(FundRecord(Id(1), Id(0), 1), std::to_string(Id(0)) + "," + std::to_string(Id(1)) +
                                              ",40.0,1");
  EXPECT_EQ(LogRows("card_log", Id(0), "`club_id`, `change`, `after_card`, `game_card`, `type`, "
                                       "`game_count`, `param`, `param2`"),
            std::vector<std::string>{std::to_string(Id(1)) + "|-40|60|40|3|3|900001|55"});
  EXPECT_EQ(Messages<proto::CProtoNotifyFortune>(Id(0), proto::NotifyFortune).back().m_card1(), 60);

  // A buy-in the gold cannot cover leaves the earlier record as it was.
  EXPECT_EQ(MoneyOutcome::kRefused, player->UpdateCardGold(-100, Id(1), 100, 4, 3, room));
  EXPECT_EQ(FundRecord(Id(1), Id(0), 1), std::to_string(Id(0)) + "," + std::to_string(Id(1)) +
                                              ",40.0,1");
  // ... and a first one leaves none.
  EXPECT_EQ(MoneyOutcome::kRefused, player->UpdateCardGold(-100, Id(2), 100, 1, 3, room));
  EXPECT_EQ(FundRecord(Id(2), Id(0), 1), "");
  EXPECT_EQ(Cards(Id(0)), "60");
}

TEST_F(PlayerMoneyTest, CardRecordsOfChangesMadeElsewhere) {
  Account(Id(0), "`NumsCard2` = 8, `bind_agent` = 55");
  auto player = Loaded(Id(0));
  // The two calls fill the row differently. The member call logs the count read from the account,
  // 8, and puts the account's agent 55 in place of the "77" passed in. The static call logs its
  // arguments as given, here 3 and "77".
  player->insert_card_log(5, Id(1), 20, 2, 15, "room", "77");
  Player::insert_card_log_(Id(1), Id(0), -5, 3, 20, 2, 60, "room", "77");
  EXPECT_EQ(LogRows("card_log", Id(0), "`change`, `after_card`, `type`, `param2`"),
            (std::vector<std::string>{"5|8|15|55", "-5|3|60|77"}));
  EXPECT_EQ(Cards(Id(0)), "8") << "nothing changed";

  EXPECT_EQ(Player::GetCardCount(Id(0)), 8);
  // An id without an account answers 0, the same as an account with no cards.
  EXPECT_EQ(Player::GetCardCount(1000000), 0);
}

TEST_F(PlayerMoneyTest, FreeCardsForSharingNeedAnAccount) {
  Account(Id(0), "`NumsCard2` = 1");
  auto player = Loaded(Id(0));
  time_t now = 1800000000;
  ASSERT_TRUE(player->GetFreeDiamond(2, now));
  EXPECT_EQ(Cards(Id(0)), "3");
  // The time stored is the one handed in, so the test does not depend on the system clock.
  EXPECT_EQ(player->GetLastShareTime(), now);
  Player stranger(Id(5));
  EXPECT_FALSE(stranger.GetFreeDiamond(2, now));
}

// A buy-in of the same size in two games, where only game 26 also sends the fund change notice.
struct BuyInCase {
  int game_id;
  size_t fund_change_notices;  // command 1392
};

TEST_F(PlayerMoneyTest, ABuyInFromTheClubFund) {
  for (const BuyInCase& c : {BuyInCase{23, 0}, BuyInCase{26, 1}}) {
    SCOPED_TRACE(c.game_id);
    // Each case has its own player. Log rows and notices are looked up by player, so the first
    // case would otherwise be counted in the second.
    const int mid = c.game_id == 23 ? Id(0) : Id(1);
    Account(mid, "`bind_agent` = 55");
    Member(mid, Id(2), "120.0");
    auto player = Loaded(mid);
    std::string room = "700001", agent = "55";
    // 120.0 - 50 leaves 70.0, the figure expected in the row, the log and both kinds of notice.
    ASSERT_EQ(player->update_club_fund(-50, Id(2), 50, c.game_id, 4, 3, room, agent),
              MoneyOutcome::kApplied);

    EXPECT_EQ(Fund(mid, Id(2)), "70.0");
    EXPECT_EQ(FundRecord(Id(2), mid, 0),
              std::to_string(mid) + "," + std::to_string(Id(2)) + ",50.0,0");
    // The game count is 4 and the type 3, so arguments passed on in the wrong order would show
    // here.
    EXPECT_EQ(LogRows("gold_log", mid, "`club_id`, `change`, `after_gold`, `game_fund`, `type`, "
                                      "`game_id`, `game_count`, `param`, `param2`, `rate`"),
              std::vector<std::string>{std::to_string(Id(2)) + "|-50.0|70.0|50.0|3|" +
                                       std::to_string(c.game_id) + "|4|700001|55|0.5"});
    EXPECT_EQ(FundNotices(mid), std::vector<std::string>{"70.0"});
    const auto changes = Messages<proto::CProtoNotifyFundChange>(mid, proto::NotifyFundChange);
    ASSERT_EQ(changes.size(), c.fund_change_notices);
    if (!changes.empty()) {
      EXPECT_EQ(changes[0].cur_fund(), "70.0");
      // The notice carries the new fund but a change of zero, although 50 left the fund.
      EXPECT_EQ(changes[0].change(), "0.0");
      EXPECT_EQ(changes[0].club_id(), Id(2));
    }
  }
  EXPECT_TRUE(RecordErrors().empty());
}

TEST_F(PlayerMoneyTest, TenDebitsOfATenthEmptyTheFundExactly) {
  Account(Id(0));
  Member(Id(0), Id(2), "1.0");
  auto player = Loaded(Id(0));
  std::string room = "1", none;
  for (int i = 0; i < 10; ++i) {
    // A double cannot hold 0.1 exactly. Taking it from 1.0 ten times in floating point leaves
    // about 1.4e-16 and not 0, so the fund reaches "0.0" exactly only if each step is settled to
    // its one decimal.
    ASSERT_EQ(player->update_club_fund(-0.1, Id(2), 0, 23, i, 15, room, none),
              MoneyOutcome::kApplied)
        << i;
  }
  EXPECT_EQ(Fund(Id(0), Id(2)), "0.0");
  EXPECT_EQ(FundNotices(Id(0)).back(), "0.0");
  EXPECT_EQ(player->update_club_fund(-0.1, Id(2), 0, 23, 10, 15, room, none),
            MoneyOutcome::kRefused);
  EXPECT_EQ(Fund(Id(0), Id(2)), "0.0");
  // The eleventh debit was refused, so it must not have added a row.
  EXPECT_EQ(LogRows("gold_log", Id(0), "`after_gold`").size(), 10u);
}

TEST_F(PlayerMoneyTest, ADebitLargerThanTheFundIsRefusedWithNothingWritten) {
  Account(Id(0));
  Member(Id(0), Id(2), "120.0");
  Member(Id(0), Id(3), "120.0");
  auto player = Loaded(Id(0));
  // Club Id(2) starts with a record and Id(3) without one, because a refusal has to restore either
  // state: 30.0 in the first, nothing in the second.
  ASSERT_EQ(Player::SetRedisPlayerFund(Id(2), Id(0), 30, 0), 0);  // an earlier buy-in
  std::string room = "1", none;
  // 120 - 150 would leave -30, so the debit is refused.
  EXPECT_EQ(player->update_club_fund(-150, Id(2), 150, 23, 1, 3, room, none),
            MoneyOutcome::kRefused);
  EXPECT_EQ(player->update_club_fund(-150, Id(3), 150, 23, 1, 3, room, none),
            MoneyOutcome::kRefused);
  EXPECT_EQ(Fund(Id(0), Id(2)), "120.0");
  EXPECT_EQ(FundRecord(Id(2), Id(0), 0),
            std::to_string(Id(0)) + "," + std::to_string(Id(2)) + ",30.0,0")
      << "the earlier record is put back";
  EXPECT_EQ(FundRecord(Id(3), Id(0), 0), "") << "no record where there was none";
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Sent(Id(0)).empty());

  // Not a member: nothing either.
  EXPECT_EQ(player->update_club_fund(10, Id(4), 0, 23, 1, 15, room, none), MoneyOutcome::kRefused);
  EXPECT_TRUE(Records().empty());
}

TEST_F(PlayerMoneyTest, AChangeOfZeroTouchesNothingButStillTellsTheFund) {
  Account(Id(0));
  Member(Id(0), Id(2), "12.5");
  auto player = Loaded(Id(0));
  std::string room = "1", none;
  // The result is kApplied although no record is written, so a caller cannot take it as proof that
  // money moved.
  EXPECT_EQ(player->update_club_fund(0, Id(2), 0, 23, 1, 15, room, none), MoneyOutcome::kApplied);
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(FundNotices(Id(0)), std::vector<std::string>{"12.5"});
}

TEST_F(PlayerMoneyTest, AnyMembersFundByIdAndItsRecords) {
  Account(Id(0), "`bind_agent` = 55");
  Member(Id(0), Id(2), "20.0");
  EXPECT_EQ(Player::get_create_fund(Id(0), Id(2)), 20);
  // No membership and an empty fund both answer 0.
  EXPECT_EQ(Player::get_club_fund_v2(Id(0), Id(3)), 0) << "not a member";
  // 20 + 5.5 gives 25.5. Unlike the member call further down, this one takes the agent text and
  // the rate from its caller, and both appear in the log row as given.
  EXPECT_EQ(Player::update_club_fund_(Id(0), 5.5, Id(2), 20, 0, 23, 2, 53, "r", "p", "0.2"),
            MoneyOutcome::kApplied);
  EXPECT_EQ(Fund(Id(0), Id(2)), "25.5");
  EXPECT_TRUE(Sent(Id(0)).empty()) << "no notice for a player given by id";

  auto player = Loaded(Id(0));
  std::string room = "r", ignored = "ignored";
  // Only the log is written. The row shows a change of 3.0 beside an after_gold of 25.5, since the
  // fund itself did not move, and the account's agent 55 replaces the text passed in.
  EXPECT_EQ(player->insert_gold_log(3, Id(2), 0, 23, 2, 15, room, ignored), 0);
  Player robot(Id(1), PlayerInterface::ROBOT_TYPE);
  // A robot's call reports success but leaves no row, as the empty result at the end confirms.
  EXPECT_EQ(robot.insert_gold_log(3, Id(2), 0, 23, 2, 15, room, ignored), 0);
  EXPECT_EQ(LogRows("gold_log", Id(0), "`change`, `after_gold`, `type`, `param2`, `rate`"),
            (std::vector<std::string>{"5.5|25.5|53|p|0.2", "3.0|25.5|15|55|0.5"}));
  EXPECT_TRUE(LogRows("gold_log", Id(1), "`change`").empty());
}

TEST_F(PlayerMoneyTest, FundRecordsAreDeletedByExactKey) {
  ASSERT_EQ(Player::SetRedisPlayerFund(Id(2), Id(0), 10, 0), 0);
  // Same club and player, different kind. These are two separate keys, and deleting one must not
  // take the other with it.
  ASSERT_EQ(Player::SetRedisPlayerFund(Id(2), Id(0), 10, 1), 0);
  EXPECT_EQ(Player::DelRedisPlayerFundKey(Id(2), Id(0), 0), 0);
  EXPECT_EQ(FundRecord(Id(2), Id(0), 0), "");
  EXPECT_NE(FundRecord(Id(2), Id(0), 1), "");
  // An absent key counts as deleted. The -1 is left for a Redis that cannot be reached, as the
  // next test shows.
  EXPECT_EQ(Player::DelRedisPlayerFundKey(Id(2), Id(0), 0), 0) << "absent already";
  EXPECT_EQ(Player::DelRedisPlayerFundKey(Id(2), Id(0), 1), 0);
  EXPECT_EQ(FundRecord(Id(2), Id(0), 1), "");
}

TEST_F(PlayerMoneyTest, WithoutRedisABuyInIsRefusedAndNothingMoves) {
  Account(Id(0), "`NumsCard2` = 100");
  Member(Id(0), Id(2), "120.0");
  auto player = Loaded(Id(0));
  // Done after Loaded, so that only the calls below meet the broken connection.
  ConnectRedis(1, 200);  // nothing listens there
  std::string room = "1", none;
  // The fund of 120 and the 100 cards would both cover 50, so the refusals come from the fund
  // record that cannot be kept.
  EXPECT_EQ(player->update_club_fund(-50, Id(2), 50, 23, 1, 3, room, none), MoneyOutcome::kRefused);
  EXPECT_EQ(MoneyOutcome::kRefused, player->UpdateCardGold(-50, Id(2), 50, 1, 3, room));
  EXPECT_EQ(Player::SetRedisPlayerFund(Id(2), Id(0), 50, 0), -1);
  EXPECT_EQ(Player::DelRedisPlayerFundKey(Id(2), Id(0), 0), -1);
  EXPECT_EQ(Fund(Id(0), Id(2)), "120.0");
  EXPECT_EQ(Cards(Id(0)), "100");
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Sent(Id(0)).empty());

  // Changes that are no buy-in do not need the record.
  EXPECT_EQ(player->update_club_fund(-20, Id(2), 0, 23, 1, 15, room, none), MoneyOutcome::kApplied);
  EXPECT_EQ(Fund(Id(0), Id(2)), "100.0");
}

TEST_F(PlayerMoneyTest, QuotesAndBackslashesInRecordTextsStayVerbatim) {
  const std::string text = "it's a \\ 'room' \\'";
  Account(Id(0), "`NumsCard2` = 10");
  Member(Id(0), Id(2), "10.0");
  auto player = Loaded(Id(0));
  std::string param = text, param2 = text;
  ASSERT_EQ(player->update_club_fund(1, Id(2), 0, 23, 1, 15, param, param2),
            MoneyOutcome::kApplied);
  ASSERT_TRUE(player->ChangeCardCount(1, 13, text, text));
  ASSERT_EQ(MoneyOutcome::kApplied, player->UpdateCardGold(1, Id(2), 0, 1, 4, param));
  EXPECT_TRUE(RecordErrors().empty());
  EXPECT_EQ(LogRows("gold_log", Id(0), "`param`, `param2`"),
            std::vector<std::string>{text + "|" + text});
  // Only param is compared, because UpdateCardGold takes no param2 and fills that column from the
  // account. The two rows come from ChangeCardCount and UpdateCardGold.
  EXPECT_EQ(LogRows("card_log", Id(0), "`param`"), (std::vector<std::string>{text, text}));
}

}  // namespace
}  // namespace playertest
