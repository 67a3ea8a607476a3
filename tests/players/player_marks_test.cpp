// Marks, collections, settings, account reads, hiding and the Redis sets of a player.
#include <gtest/gtest.h>

#include "Common/RedisWrapper.h"
#include "player_fixture.h"
#include "support/log_capture.h"

namespace playertest {
namespace {

// Runs a player's marks, collected hands, settings, account reads, hiding and Redis sets against a
// live database and Redis. A test lays its rows with Account, Member or Sql, takes a player from
// Loaded, calls it, and then compares the answer with a direct QueryScalar or a second read, so
// that a wrong write is not covered by an equally wrong read. Id(n) serves for players and clubs
// alike. Refusals are judged by return codes and, where the code alone says too little, by
// counting log lines, which needs the LogCapture to exist before the call that logs.
class PlayerMarksTest : public PlayerTest {
 protected:
  // CONCAT_WS keeps an empty text but skips NULL, so a mark with remark "a" and an empty playmark
  // reads "a|", while a NULL playmark would read "a".
  std::string Mark(int src, int dst) {
    return QueryScalar("SELECT CONCAT_WS('|', `remark`, `playmark`) FROM `user_mark` WHERE "
                       "`src_mid` = " + std::to_string(src) + " AND `dst_mid` = " +
                       std::to_string(dst));
  }
};

TEST_F(PlayerMarksTest, MarksAreSetReplacedAndRead) {
  Account(Id(0));
  auto player = Loaded(Id(0));
  const std::string quoted = "o'neil \\ \"raiser\"";
  EXPECT_EQ(player->set_mark(Id(1), "tight", "folds"), 0);
  EXPECT_EQ(player->set_mark(Id(1), quoted, "calls"), 0);
  EXPECT_EQ(Mark(Id(0), Id(1)), quoted + "|calls");
  std::vector<std::string> marks;
  player->get_mark(Id(1), marks);
  EXPECT_EQ(marks, (std::vector<std::string>{quoted, "calls"}));
  // The vector still holds the two texts of the previous call. A size of 2 therefore also shows
  // that get_mark appends and does not clear what the caller passes in.
  player->get_mark(Id(2), marks);
  EXPECT_EQ(marks.size(), 2u) << "no mark on that player: nothing appended";

  // Too long a text is refused whole, never cut; as long a text of wide characters fits.
  std::string chinese;
  // Each of these characters takes three bytes in UTF-8, so the text is three times kMaxMarkLength
  // bytes long but exactly kMaxMarkLength characters. It is accepted only if the limit counts
  // characters.
  for (size_t i = 0; i < Player::kMaxMarkLength; ++i) chinese += "\xe4\xb8\xad";
  EXPECT_EQ(player->set_mark(Id(1), std::string(Player::kMaxMarkLength + 1, 'x'), ""), -101);
  EXPECT_EQ(player->set_mark(Id(1), "", std::string(Player::kMaxMarkLength + 1, 'y')), -101);
  // A byte that cannot begin a character is stored as a replacement, one character more: the
  // text is refused before the database would refuse it.
  {
    testsupport::LogCapture log;
    EXPECT_EQ(player->set_mark(Id(1), std::string(Player::kMaxMarkLength, 'x') + "\x80", ""),
              -101);
    // The return code does not say where the text was turned down. The absent log line does: no
    // insert was tried and failed.
    EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "insert data failed")) << log.Dump();
  }
  // None of the three refusals may touch the row, not even with the half of the pair that was
  // short enough, such as the empty playmark of the first one.
  EXPECT_EQ(Mark(Id(0), Id(1)), quoted + "|calls");
  EXPECT_EQ(player->set_mark(Id(1), chinese, ""), 0);
  EXPECT_EQ(Mark(Id(0), Id(1)), chinese + "|");
}

TEST_F(PlayerMarksTest, FourByteCharactersInNamesAndMarksAreKeptAsWritten) {
  // MySQL's older three-byte utf8 cannot hold such characters, so connection and columns both have
  // to be utf8mb4. The name covers the read side, as it is written by plain SQL, and the mark
  // covers writing and reading.
  const std::string name = "Ann \xf0\x9f\x83\x8f";        // "Ann 🃏"
  const std::string remark = "shark \xf0\x9f\xa6\x88";    // "shark 🦈"
  const std::string playmark = "\xf0\x9f\x98\x80 calls";  // "😀 calls"
  Account(Id(0), "`Nike` = '" + name + "'");
  auto player = Loaded(Id(0));
  EXPECT_EQ(player->GetLoginData().nickname(), name);
  EXPECT_EQ(player->set_mark(Id(1), remark, playmark), 0);
  EXPECT_EQ(Mark(Id(0), Id(1)), remark + "|" + playmark);
  std::vector<std::string> marks;
  player->get_mark(Id(1), marks);
  EXPECT_EQ(marks, (std::vector<std::string>{remark, playmark}));
}

TEST_F(PlayerMarksTest, TheRemarkLimitOfTheVipLevel) {
  Account(Id(0), "`vip` = " + std::to_string(kVipLevel));  // remark_limit 5
  auto player = Loaded(Id(0));
  // The targets differ because a second mark on the same player replaces the first and would not
  // raise the count.
  for (int dst = 1; dst <= 4; ++dst) ASSERT_EQ(player->set_mark(Id(dst), "r", "p"), 0);
  EXPECT_FALSE(player->check_mark_islimit()) << "4 of 5";
  ASSERT_EQ(player->set_mark(Id(5), "r", "p"), 0);
  EXPECT_TRUE(player->check_mark_islimit()) << "5 of 5";
  Sql("UPDATE `user` SET `vip` = 9 WHERE `Id` = " + std::to_string(Id(0)));
  EXPECT_TRUE(player->check_mark_islimit()) << "an unknown level has the lowest level's limit";
  // Five marks reached the limit and the four left here do not, so the limit in force for the
  // unknown level is again 5.
  Sql("DELETE FROM `user_mark` WHERE `src_mid` = " + std::to_string(Id(0)) + " LIMIT 1");
  EXPECT_FALSE(player->check_mark_islimit());
}

TEST_F(PlayerMarksTest, CollectionsOfRecordedHands) {
  Account(Id(0));
  auto player = Loaded(Id(0));
  Sql("INSERT INTO `vantor_play_log`.`game_log` SET `desk_guid` = " + std::to_string(Id(0)) +
      ", `game_id` = 23, `text_data` = 'hand', `log_time` = FROM_UNIXTIME(1800000000)");
  // Starting at -1 tells a value that was written from one that was left alone.
  int videoid = -1, log_time = -1;
  EXPECT_EQ(player->get_text_data(Id(0), 23, "vantor_play_log", &videoid, &log_time), "hand");
  EXPECT_GT(videoid, 0);
  EXPECT_EQ(log_time, 1800000000);
  int untouched = -1;
  // One variable stands for both outputs, so a single check afterwards shows that neither was
  // written when no hand is found.
  EXPECT_EQ(player->get_text_data(Id(0), 24, "vantor_play_log", &untouched, &untouched), "");
  EXPECT_EQ(untouched, -1);

  EXPECT_FALSE(player->is_collection_text(videoid, "vantor_play_log"));
  EXPECT_EQ(player->insert_collection(videoid, "vantor_play_log"), 0);
  // Collecting again succeeds without a second row, so the count that follows must stay 1.
  // Deleting twice is accepted in the same way.
  EXPECT_EQ(player->insert_collection(videoid, "vantor_play_log"), 0) << "collected twice";
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`game_collection` WHERE `Id` = " +
                        std::to_string(Id(0))),
            "1");
  EXPECT_TRUE(player->is_collection_text(videoid, "vantor_play_log"));
  EXPECT_EQ(player->delete_collection(videoid, "vantor_play_log"), 0);
  EXPECT_EQ(player->delete_collection(videoid, "vantor_play_log"), 0) << "not collected";
  EXPECT_FALSE(player->is_collection_text(videoid, "vantor_play_log"));
}

TEST_F(PlayerMarksTest, ADatabaseNameThatIsNoIdentifierRunsNothing) {
  Account(Id(0));
  auto player = Loaded(Id(0));
  testsupport::LogCapture log;
  // The backtick closes the quoted name early and the rest would run as SQL. A database name
  // cannot be escaped like a value in quotes, so it has to be checked before a statement is built.
  const std::string bad = "vantor_play_log`.`game_collection` WHERE 1; --";
  int videoid = -1, log_time = -1;
  EXPECT_EQ(player->get_text_data(1, 23, bad, &videoid, &log_time), "");
  EXPECT_EQ(player->insert_collection(1, bad), -101);
  EXPECT_EQ(player->delete_collection(1, bad), -101);
  EXPECT_FALSE(player->is_collection_text(1, bad));
  // One line for each of the four calls. Without this count, the false from is_collection_text
  // could just as well mean that the hand is not collected.
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "refused database name:"), 4) << log.Dump();
}

TEST_F(PlayerMarksTest, SettingsAndAccountReads) {
  Account(Id(0), "`bet_rate` = 40, `vip` = 2, `jinyan` = 1, `bind_agent` = 66");
  auto player = Loaded(Id(0));
  EXPECT_EQ(player->get_bet_rate(), 40);
  EXPECT_EQ(player->get_vip(), 2);
  EXPECT_EQ(player->getMuted(), 1);
  EXPECT_EQ(Player::get_agent_id(Id(0)), 66);
  EXPECT_EQ(Player::get_agent_id_v2(Id(0)), 66);
  EXPECT_EQ(Player::get_agent_profit_rate(Id(0), 0), "0");

  // The text ends in a quote and a backslash. Left unescaped, that last backslash would swallow
  // the closing quote of the statement.
  const std::string text = "(1,2)(0,1)'\\";
  EXPECT_EQ(player->update_oper_options(text), 0);
  EXPECT_EQ(QueryScalar("SELECT `personal_set` FROM `user` WHERE `Id` = " + std::to_string(Id(0))),
            text);
  // MySQL counts no affected row when the new value equals the old one, so a repeated save answers
  // like a failed one.
  EXPECT_EQ(player->update_oper_options(text), -101) << "nothing changed";

  testsupport::LogCapture log;
  // Built directly, since Id(5) has no account. Both reads answer 0, which a real account could
  // hold too, so the log is what tells the difference.
  Player stranger(Id(5));
  EXPECT_EQ(stranger.get_vip(), 0);
  EXPECT_EQ(Player::get_agent_id(Id(5)), 0);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "read data failed,sql:"), 2);
}

TEST_F(PlayerMarksTest, HidingAndTheFreeExtension) {
  Account(Id(0));
  auto player = Loaded(Id(0));
  player->update_hide_time();
  // The value is the time since hiding was stamped. Five seconds leave room for a slow run.
  EXPECT_LT(player->get_hide_time(), 5);
  player->set_hide(true);
  EXPECT_EQ(QueryScalar("SELECT `hide_open` FROM `user` WHERE `Id` = " + std::to_string(Id(0))),
            "1");
  // A newly loaded player takes the flag from the row, not from the object that set it.
  EXPECT_EQ(Loaded(Id(0))->get_hide(), 1);
  player->update_free_delay();
  EXPECT_EQ(Loaded(Id(0))->get_delay_count(), 1);

  Account(Id(1));
  // The robot's id does have an account row, so the untouched values below come from its type and
  // not from a missing row.
  Player robot(Id(1), PlayerInterface::ROBOT_TYPE);
  robot.update_hide_time();
  robot.set_hide(true);
  EXPECT_EQ(QueryScalar("SELECT CONCAT(`hide_time`, '|', `hide_open`) FROM `user` "
                        "WHERE `Id` = " + std::to_string(Id(1))),
            "2000-01-01 00:00:00|0");
}

TEST_F(PlayerMarksTest, BankerSetAndBlockList) {
  EXPECT_FALSE(Player::CheckRedisPlayerDealer(Id(0)));
  EXPECT_EQ(Player::SetRedisPlayerDealer(Id(0)), 0);
  // Adding a member twice and removing an absent one both answer -1, so the caller learns whether
  // the set changed.
  EXPECT_EQ(Player::SetRedisPlayerDealer(Id(0)), -1);
  EXPECT_TRUE(Player::CheckRedisPlayerDealer(Id(0)));
  EXPECT_EQ(Player::DelRedisPlayerDealer(Id(0)), 0);
  EXPECT_EQ(Player::DelRedisPlayerDealer(Id(0)), -1);

  bool added = false;
  // The set belongs to the player in the key and holds the ids that player blocked. Only that
  // direction is blocked, hence the false for the swapped pair below.
  CRedisWrapper::getInstance()->sadd(
      CRedisWrapper::kKey_PlayerBlack + ":" + std::to_string(Id(0)), std::to_string(Id(1)), added);
  ASSERT_TRUE(added);
  EXPECT_TRUE(Player::CheckPlayerinBlackList(Id(0), Id(1)));
  EXPECT_FALSE(Player::CheckPlayerinBlackList(Id(1), Id(0)));
}

TEST_F(PlayerMarksTest, ClubsAndRobotsByIdAndLoadedClubLookups) {
  Member(Id(0), Id(2), "0");
  // Member has to run first, because an UPDATE changes nothing while the club row does not exist.
  Sql("UPDATE `club` SET `club_img` = 'img.png' WHERE `club_id` = " + std::to_string(Id(2)));
  EXPECT_EQ(Player::get_club_name(Id(2)), "club " + std::to_string(Id(2)));
  EXPECT_EQ(Player::get_club_img(Id(2)), "img.png");
  EXPECT_EQ(Player::get_club_name(Id(3)), "");
  Sql("INSERT INTO `bramel_pk`.`robot` SET `mid` = " + std::to_string(Id(4)));
  EXPECT_TRUE(Player::in_robot_db(Id(4))) << "the game database's view shows the robot table";
  EXPECT_FALSE(Player::in_robot_db(Id(5)));
}

}  // namespace
}  // namespace playertest
