// Members' requests beside betting, and an administrator's dismissal.

#include "Common/dezhou.pb.h"
#include "stakes_fixture.h"

namespace hundredtest {
namespace {

// Sends members' requests to an open room and judges them by the replies, the ledger's calls and
// balances, and the SQL statements written. The dismissal tests carry the clock to a chosen phase,
// take stakes through Bet and then call GmDismiss, so the phase decides whether there is anything
// to give back. The fund row is set before a room opens, because a room reads its settings on
// opening. Gift and LastGift work as a pair: the first sends and counts, the second reads the
// reply that arrived.
constexpr int kPersona = 9100088;

class RequestsTest : public StakesTest {
 protected:
  // The return in the base SetUp ends only that function, so its skip or fatal failure has to be
  // checked here before the configuration row is written.
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetConfigRow(kFund);
  }
  int Refunds() const {
    int refunds = 0;
    for (const roomtest::Ledger::Call& call : ledger_.calls()) {
      // The bool adds 1 only for a fund call of the return type that took effect, so a refund the
      // ledger turned down is not counted.
      refunds += call.op == "fund" && call.type == Tracer::emCreateReturn && call.applied;
    }
    return refunds;
  }
  // `from` sends a gift to `to`; how many gift replies each of `watch` got.
  std::vector<int> Gift(FakePlayer* from, int to, const std::vector<FakePlayer*>& watch) {
    // Every watcher is cleared before the request goes out, so the counts belong to this gift
    // alone and a repeated call does not add up.
    for (FakePlayer* p : watch) p->ClearReceived();
    proto_dezhou::CProtoReqGiftGiving req;
    req.set_gift_id(3);
    req.set_player_id(to);
    Send(from, proto_dezhou::ReqGiftGiving, req);
    std::vector<int> counts;
    for (FakePlayer* p : watch) counts.push_back(p->Count(proto_dezhou::RspGiftGiving));
    return counts;
  }
  static proto_dezhou::CProtoRspGiftGiving LastGift(FakePlayer* player) {
    return player->Last<proto_dezhou::CProtoRspGiftGiving>(proto_dezhou::RspGiftGiving);
  }
};

TEST_F(RequestsTest, AGmDismissalDuringBettingRefundsEveryStakeAndRecordsTheRound) {
  RoomUnderTest* room = OpenRoom();
  const auto [p, q] = Pair(Members(room, {1001, 1002}, 500));
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 30, {{2, "30"}}).err());
  ASSERT_EQ(0, Bet(q, 20, {{3, "20"}}).err());
  room->GmDismiss();
  EXPECT_EQ(fund_type(500), Fund(p));
  EXPECT_EQ(fund_type(500), Fund(q));
  EXPECT_EQ(2, Refunds());
  // With both stakes returned no fund record may remain, or the same money would still be
  // claimable later.
  EXPECT_TRUE(ledger_.records().empty());
  EXPECT_EQ(1u, StatementsWith({"`game_log`", "'1001|1002|"}).size());
  EXPECT_EQ(1u, StatementsWith({"REPLACE INTO", "`room_log`"}).size());
  EXPECT_EQ(3, p->Last<proto::CProtoNotifyDismissRoom>(proto::NotifyDismissRoom).m_type());
  EXPECT_EQ(nullptr, p->GetRoomObject());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(RequestsTest, AGmDismissalGoesOnPastARefundThatFails) {
  RoomUnderTest* room = OpenRoom();
  const auto [p, q] = Pair(Members(room, {1001, 1002}, 500));
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 30, {{2, "30"}}).err());
  ASSERT_EQ(0, Bet(q, 20, {{3, "20"}}).err());
  // Set only after both bets, since the stake's own debit must go through and just the refund is
  // to fail.
  ledger_.SetFailingFor(1001, true);
  room->GmDismiss();
  // 1001 stays at 500 - 30 = 470, while 1002, handled in the same dismissal, is back at 500.
  EXPECT_EQ(fund_type(470), Fund(p));
  EXPECT_EQ(fund_type(500), Fund(q));
  EXPECT_EQ(1, Refunds());
  // The stake not given back stays in its fund record, which pays it at the next start.
  ASSERT_EQ(1u, ledger_.records().size());
  EXPECT_EQ(fund_type(30), ledger_.records().begin()->second);
  EXPECT_EQ(nullptr, p->GetRoomObject());
  EXPECT_EQ(nullptr, q->GetRoomObject());
}

TEST_F(RequestsTest, AGmDismissalBetweenRoundsRefundsNothing) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 30, {{2, "30"}}).err());
  // By the results phase the stake has been settled, so no open stake is left for the dismissal to
  // return.
  AdvanceTo(RoundAt(1, kResults));
  // Read after settlement instead of computed, so the check holds whether the bet won or lost.
  const fund_type settled = Fund(p);
  room->GmDismiss();
  EXPECT_EQ(settled, Fund(p));
  EXPECT_EQ(0, Refunds());
}

TEST_F(RequestsTest, GiftsComeOnlyFromTheSeatedBankerToASeatedPlayer) {
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  FakePlayer* spectator = Members(room, {1002}, 1000)[0];
  const std::vector<FakePlayer*> both{banker, spectator};
  EXPECT_EQ(std::vector<int>({0, 0}), Gift(spectator, 1001, both))
      << "a spectator's gift gets no reply";

  // A spectator is no valid receiver: only the banker hears of it, with error 2, and the spectator
  // gets nothing.
  EXPECT_EQ(std::vector<int>({1, 0}), Gift(banker, 1002, both));
  EXPECT_EQ(2, LastGift(banker).err());

  // The pair 49 and 50 brackets the price of gift 3: one short is refused with error 1 and leaves
  // the gold alone, the exact sum passes and leaves 0.
  ledger_.SetGold(1001, 49);
  Gift(banker, 1001, both);
  EXPECT_EQ(1, LastGift(banker).err());
  EXPECT_EQ(49, ledger_.Gold(1001));

  ledger_.SetGold(1001, 50);
  Gift(banker, 1001, both);
  EXPECT_FALSE(LastGift(banker).has_err());
  EXPECT_EQ(0, ledger_.Gold(1001));
  // The logged values are giver, receiver and gift id; the banker gives to himself here, being the
  // seated player at hand.
  EXPECT_EQ(1u, StatementsWith({"giftgiving_log", "VALUE(1001,1001,3)"}).size());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

struct RemarkCase {
  const char* name;
  int dst;
  const char* remarks;
  const char* playmark;
  bool at_limit;  // the asker holds as many marks as his limit allows
  int err;
  bool stored;
};

TEST_F(RequestsTest, RemarksAreStoredWithinTheLimitAndTheNicknameNever) {
  RoomUnderTest* room = OpenRoom();
  // The asker is 1001; 1002 joins as well so that most cases have a target who is in the room.
  FakePlayer* p = Members(room, {1001, 1002}, 500)[0];
  const RemarkCase cases[] = {
      {"a remark", 1002, "nit", "", false, 0, true},
      {"a play mark only", 1002, "p1002", "tight", false, 0, true},
      {"the nickname", 1002, "p1002", "", false, 0, false},
      {"the nickname at the limit", 1002, "p1002", "", true, 0, false},
      {"a remark at the limit", 1002, "nit", "", true, proto::ERROR_MARK_LIMIT, false},
      {"a player not in the room", 4242, "nit", "", false, proto::ERROR_PLAYER_NOT_EXIST, false},
  };
  for (const RemarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks left by the case before would count towards the limit and could be found by get_mark
    // below.
    Sql("DELETE FROM `user_mark`");
    // The limit of the room's configuration is 50 marks.
    for (int i = 0; c.at_limit && i < 50; ++i) {
      // The targets 5000 to 5049 include none of the cases' players, so a remark on 1002 would be
      // a fifty-first mark and not a change to an existing one.
      Sql("INSERT INTO `user_mark` (`src_mid`, `dst_mid`) VALUES (1001, " +
          std::to_string(5000 + i) + ")");
    }
    proto_dezhou::CProtoReqSetRemark req;
    req.set_dst_mid(c.dst);
    req.set_remarks(c.remarks);
    req.set_playmark(c.playmark);
    p->ClearReceived();
    Send(p, proto_dezhou::ReqSetRemark, req);
    const auto reply = p->Last<proto_dezhou::CProtoRspSetRemark>(proto_dezhou::RspSetRemark);
    EXPECT_EQ(c.err, reply.err());
    // The reply repeats the texts of the request even when it carries an error or nothing was
    // stored.
    EXPECT_EQ(c.remarks, reply.remarks());
    EXPECT_EQ(c.playmark, reply.playmark());
    std::vector<std::string> mark;
    p->get_mark(c.dst, mark);
    // A stored mark reads back as remark and play mark in that order, an unstored one as an empty
    // list. The nickname without a play mark is the case with no error and still nothing stored.
    EXPECT_EQ(c.stored ? std::vector<std::string>({c.remarks, c.playmark})
                       : std::vector<std::string>(),
              mark);
  }
}

TEST_F(RequestsTest, TheRoomPlayersListAPersonaBanker) {
  // The persona is added before the room opens, because personas are read at opening.
  AddPersona(kPersona, kFund, 5000, "House");
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 30, {{2, "30"}}).err());
  Send(p, proto_dezhou::ReqRoomPlayers, proto_dezhou::CProtoReqRoomPlayers());
  const auto list = p->Last<proto_dezhou::CProtoRspRoomPlayers>(proto_dezhou::RspRoomPlayers);
  ASSERT_EQ(2, list.roomplayers_size());
  EXPECT_EQ(1001, list.roomplayers(0).m_uid());
  // The open stake is already off the balance, 500 - 30 = 470, and shows as a result of -30 until
  // the round settles.
  EXPECT_EQ("470.0", list.roomplayers(0).m_take_gold());
  EXPECT_EQ("-30.0", list.roomplayers(0).m_final_gold());
  EXPECT_EQ(kPersona, list.roomplayers(1).m_uid());
  EXPECT_EQ("House", list.roomplayers(1).m_nickname());
  EXPECT_EQ("5000.0", list.roomplayers(1).m_take_gold());
}

}  // namespace
}  // namespace hundredtest
