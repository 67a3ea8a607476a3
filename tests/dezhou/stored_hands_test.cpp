// Finished hands as the database keeps them: the text history a player reads back (never another
// player's hidden cards, never the hand being played) and the collection of the hands this
// table showed him.

#include "hand_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/sql_capture.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;
using History = proto_dezhou::CProtoRspTextGuide;

class StoredHandsTest : public HandTest {
 protected:
  void SetUp() override {
    HandTest::SetUp();
    std::string error;
    if (!ConnectDataLayer(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    ASSERT_TRUE(sql_.Connect(&error, "vantor_app_log")) << error;
    clock_.AdvanceToThisProcessTime();  // desks of this process's own
  }

  // Three players; seat 1 raises and the others fold, so the hand's record is written with every
  // seat's dealt cards while nobody showed any. The next hand starts 7 s later.
  TestDeZhouRoom* OneHandPlayed() {
    TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
    Exec("DELETE FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
         std::to_string(room->GetDeskID()));
    Raise(1, "6");
    Fold(2);
    Fold(3);
    AdvanceMs(3000);  // the fold-out's wait, then the settlement and the record
    EXPECT_NE(RoomInterface::Playing, room->GetGameState());
    EXPECT_EQ("", sql_.Failures());
    return room;
  }
  static void Exec(const std::string& sql) { DataLayerExec(sql); }
  static std::string Scalar(const std::string& sql) { return DataLayerScalar(sql); }
  void AskHistory(FakePlayer* player, int hand) {
    proto_dezhou::CProtoReqTextGuide req;
    req.set_game_count(hand);
    Send(player, proto_dezhou::ReqTextGuide, req);
  }
  // The seats whose dealt cards the history shows, as "1 3 ".
  static std::string DealtShown(const History& history) {
    std::string seats;
    for (const Step& step : history.m_oper()) {
      if (step.m_opttype() == Step::emPushCard && step.cards().cards_size() > 0) {
        seats += std::to_string(step.m_seatidx()) + " ";
      }
    }
    return seats;
  }
  // The video id (game_log row) of `hand` at the room's desk.
  static int VideoOf(TestDeZhouRoom* room, int hand) {
    const std::string id = Scalar("SELECT `id` FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
                                  std::to_string(room->GetDeskID()) +
                                  " AND `game_id` = " + std::to_string(hand));
    return id.empty() ? 0 : std::stoi(id);
  }

  SqlCapture sql_;
};

TEST_F(StoredHandsTest, AFinishedHandReadsBackWithOnlyTheAskersOwnCards) {
  TestDeZhouRoom* room = OneHandPlayed();
  const int video = VideoOf(room, 1);
  ASSERT_GT(video, 0);
  History stored;
  ASSERT_TRUE(stored.ParsePartialFromString(Scalar(
      "SELECT `text_data` FROM `vantor_play_log`.`game_log` WHERE `id` = " + std::to_string(video))));
  ASSERT_EQ("1 2 3 ", DealtShown(stored)) << "the record itself keeps every seat's cards";

  FakePlayer* onlooker = Player(3001);
  Enter(onlooker, room);
  struct Case {
    FakePlayer* asker;
    const char* sees;
    bool creator;
  };
  const Case cases[] = {{At(1), "1 ", false}, {At(2), "2 ", false}, {onlooker, "", false},
                        {creator_, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asker->GetUID());
    AskHistory(c.asker, 1);
    const History history = c.asker->Last<History>(proto_dezhou::RspTextGuide);
    EXPECT_EQ(c.sees, DealtShown(history));
    EXPECT_EQ(1, history.game_count());
    EXPECT_EQ(video, history.videoid());
    EXPECT_FALSE(history.collection());
    EXPECT_GT(history.m_time(), 0);
    EXPECT_EQ(c.creator, history.is_creater());
  }
  // Nobody's hole cards left the table in the written result either.
  const History folded = At(2)->Last<History>(proto_dezhou::RspTextGuide);
  for (const Step& step : folded.m_oper()) {
    for (const auto& row : step.m_text().m_text()) {
      if (row.seatno() != 2) {
        EXPECT_EQ(0, row.m_holdcard_size()) << "seat " << row.seatno();
      }
    }
  }
}

TEST_F(StoredHandsTest, TheHandBeingPlayedIsNeverRead) {
  TestDeZhouRoom* room = OneHandPlayed();
  AdvanceMs(7000);  // the next hand starts
  ASSERT_EQ(RoomInterface::Playing, room->GetGameState());
  ASSERT_EQ(2, room->game_count_);
  for (int hand : {2, 3}) AskHistory(At(2), hand);
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspTextGuide));
  AskHistory(At(2), 1);
  EXPECT_EQ(1, At(2)->Count(proto_dezhou::RspTextGuide));
}

TEST_F(StoredHandsTest, OnlyHandsThisTableShowedAreCollectedAndEachChangeIsAnswered) {
  TestDeZhouRoom* room = OneHandPlayed();
  const int video = VideoOf(room, 1);
  // A hand of another desk, never shown at this table.
  Exec("DELETE FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
       std::to_string(room->GetDeskID() + 1));
  Exec("INSERT INTO `vantor_play_log`.`game_log` (`desk_guid`, `game_id`) VALUES (" +
       std::to_string(room->GetDeskID() + 1) + ", 1)");
  const int foreign = std::stoi(
      Scalar("SELECT `id` FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
             std::to_string(room->GetDeskID() + 1)));
  FakePlayer* player = At(2);
  const std::string mid = std::to_string(player->GetUID());
  auto collected = [&](int id) {
    return Scalar("SELECT COUNT(*) FROM `vantor_play_log`.`game_collection` WHERE `Id` = " + mid +
                  " AND `videoId` = " + std::to_string(id));
  };
  auto collect = [&](int type, int id) {
    proto_dezhou::CProtoReqCollectionDZ req;
    req.set_m_type(type);
    req.set_m_videoid(id);
    Send(player, proto_dezhou::ReqCollectionDZ, req);
  };

  collect(1, video);
  EXPECT_EQ(0, player->Count(proto_dezhou::RspCollectionDZ)) << "not yet shown to him here";
  AskHistory(player, 1);
  collect(1, foreign);
  EXPECT_EQ("0", collected(foreign));

  struct Change {
    const char* what;
    int type;
    bool answered;
    bool collection;
    const char* rows_after;
  };
  const Change changes[] = {
      {"removing a hand not collected", 2, false, false, "0"},
      {"adding", 1, true, true, "1"},
      {"adding twice", 1, false, true, "1"},
      {"another type changes nothing", 3, true, false, "1"},
      {"removing", 2, true, false, "0"},
  };
  for (const Change& s : changes) {
    SCOPED_TRACE(s.what);
    const int before = player->Count(proto_dezhou::RspCollectionDZ);
    collect(s.type, video);
    ASSERT_EQ(before + (s.answered ? 1 : 0), player->Count(proto_dezhou::RspCollectionDZ));
    if (s.answered) {
      const auto rsp =
          player->Last<proto_dezhou::CProtoRspCollectionDZ>(proto_dezhou::RspCollectionDZ);
      EXPECT_EQ(0, rsp.err());
      EXPECT_EQ(s.type, rsp.m_type());
      EXPECT_EQ(s.collection, rsp.collection());
      EXPECT_EQ(video, rsp.m_videoid());
    }
    EXPECT_EQ(s.rows_after, collected(video));
  }
}

}  // namespace
}  // namespace roomtest
