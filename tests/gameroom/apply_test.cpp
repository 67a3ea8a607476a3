// Buy-in applications: their checks, automatic and the creator's approval, expiry.

#include "game_room_fixture.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

// The money checks share one pattern: take ledger_.Total() before the action, then ask Conserves
// whether that total still holds together with the chips on the table. Whatever changes the money
// from outside must come before the total is taken.
class ApplyTest : public GameRoomTest {
 protected:
  // A fund room with buy-ins from 200 to 400; the creator approves them when `approval`.
  StandInGameRoom* Room(bool approval = false, bool check_ip = false) {
    proto::CProtoPlayType options = Options();
    // Despite its name, true here means that an application waits for the creator; with false it
    // is approved automatically.
    options.mutable_m_dezhou()->set_m_allow_enter(approval);
    options.mutable_m_dezhou()->set_m_checkip(check_ip);
    return OpenRoom(options);
  }
  // Goes through the room's message handling and returns the error of the latest reply, 0 when the
  // application was accepted. Accepted may still mean pending in a room with approval.
  int Apply(FakePlayer* p, int gold) {
    proto::CProtoReqApplyScoreBoard req;
    req.set_gold(gold);
    Send(p, proto::ReqApplyScoreBoard, req);
    return p->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err();
  }
  // `creator` is merely the sender, and one test passes the applicant himself to see him ignored.
  // `mid` names the applicant, and `agree` is 1 to approve and 0 to refuse.
  void Ack(FakePlayer* creator, uid_type mid, int agree) {
    proto::CProtoReqAckScoreBoard req;
    req.set_agree(agree);
    req.set_mid(static_cast<int32_t>(mid));
    Send(creator, proto::ReqAckScoreBoard, req);
  }
  // Looks up the application by the player's current apply time. The -1 means that none is on
  // record, as after an amount that was turned down at once.
  static int State(FakePlayer* p) {
    const PlayerInterface::PlayerStatInfo* info = p->getStatInfo(p->get_apply_time());
    return info == nullptr ? -1 : info->state;
  }
  // What the player brought in with his first buy-in. Top-ups are counted apart, in
  // `replenishment`, and a player without a carry record counts as zero.
  static fund_type CarryBet(FakePlayer* p) {
    const PlayerInterface::PlayerCarryInfo* carry = p->getCarrInfo(kRoomId);
    return carry == nullptr ? fund_type(0) : carry->carry_bet;
  }
};

TEST_F(ApplyTest, AnUnseatedPlayersAmountAgainstHisMoneyAndTheLimits) {
  struct Case {
    const char* what;
    double fund;
    int gold;
    int err;
  };
  // Both limits are inclusive. With a fund of 300, 350 fails for lack of money, but 450 also
  // breaks the limit of 400, and then the limit's error is the one reported.
  const Case cases[] = {
      {"the minimum", 500, 200, 0},
      {"the maximum", 500, 400, 0},
      {"one over the maximum", 500, 401, proto::EROOR_GOLD_INVALID},
      {"below the minimum", 500, 199, proto::EROOR_GOLD_INVALID},
      {"nothing", 500, 0, proto::EROOR_GOLD_INVALID},
      {"more than he has", 300, 350, proto::ERROR_CLUB_FUND_LACK},
      {"more than he has and over the maximum: the limits are checked later", 300, 450,
       proto::EROOR_GOLD_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = Room();
    FakePlayer* p = Player(1002, c.fund);
    Enter(p, room);
    const fund_type before = ledger_.Total();
    EXPECT_EQ(c.err, Apply(p, c.gold));
    // Approval seats him in the same step, in seat 1; seat 0 means not seated. A refusal must
    // leave no seat, no application and nothing carried.
    EXPECT_EQ(c.err == 0 ? 1 : 0, p->GetSeat());
    EXPECT_EQ(c.err == 0 ? PlayerInterface::Auto_Agree : -1, State(p));
    EXPECT_EQ(c.err == 0 ? fund_type(c.gold) : fund_type(0), CarryBet(p));
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
    // The next case uses mid 1002 again, so this case's room is emptied first.
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, ASeatedPlayerTopsUpWithinWhatTheRoomStillTakes) {
  struct Case {
    const char* what;
    double chips;
    SeatData::SeatState state;
    int gold;
    int err;
  };
  // The room takes 400 less the chips he has: with 300 a top-up of 100 passes and 101 does not. A
  // sitting player may add less than the minimum, even 1. One who left the desk needs at least
  // 200, so 150 is refused although 300 would still fit.
  const Case cases[] = {
      {"any amount up to the room's maximum", 300, SeatData::emStatus_SitDown, 100, 0},
      {"a small top-up", 300, SeatData::emStatus_SitDown, 1, 0},
      {"over what the room still takes", 300, SeatData::emStatus_SitDown, 101,
       proto::EROOR_GOLD_INVALID},
      {"already at the maximum", 400, SeatData::emStatus_SitDown, 1, proto::EROOR_GOLD_INVALID},
      {"nothing", 300, SeatData::emStatus_SitDown, 0, proto::EROOR_GOLD_INVALID},
      {"left the desk: at least the minimum", 100, SeatData::emStatus_LeaveDesk, 150,
       proto::EROOR_GOLD_INVALID},
      {"left the desk: the minimum", 100, SeatData::emStatus_LeaveDesk, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = Room();
    FakePlayer* p = Player(1002, 1000);
    // Taken before he sits down, so the chips he brings to the table are covered by the check as
    // well.
    const fund_type before = ledger_.Total();
    Seat(room, p, 1, c.chips);
    // Set directly, to reach the left-desk state without playing up to it.
    room->GetSeatData(1)->seat_state_ = c.state;
    EXPECT_EQ(c.err, Apply(p, c.gold));
    // A top-up waits in add_score_, apart from the chips he already had.
    EXPECT_EQ(c.err == 0 ? fund_type(c.gold) : fund_type(0), room->GetSeatData(1)->add_score_);
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
    if (c.err == 0) {
      // An accepted top-up also brings a player who had left the desk back to sitting.
      EXPECT_EQ(SeatData::emStatus_SitDown, room->GetSeatData(1)->seat_state_);
      EXPECT_EQ(fund_type(c.gold), p->getCarrInfo(kRoomId)->replenishment);
    }
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, ATopUpThatCannotBePaidAddsNoChips) {
  StandInGameRoom* room = Room();
  FakePlayer* p = Player(1002, 1000);
  const fund_type before = ledger_.Total();
  Seat(room, p, 1, 300);
  // Makes the booking itself fail. He has 1000 - 300 = 700 left, so the answer must be a server
  // error and not a lack of funds.
  ledger_.SetFailing(true);
  EXPECT_EQ(proto::ERROR_SERVER_ERROR, Apply(p, 50)) << "his 700 covers it: try again";
  ledger_.SetFailing(false);
  // The failed payment must leave neither waiting chips nor an application that would block his
  // next try.
  EXPECT_EQ(fund_type(0), room->GetSeatData(1)->add_score_);
  EXPECT_EQ(-1, State(p));
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

TEST_F(ApplyTest, APendingApplicationBlocksAnother) {
  StandInGameRoom* room = Room(true);
  FakePlayer* creator = Player(1001);
  FakePlayer* p = Player(1002, 300);
  Enter(creator, room);
  Enter(p, room);
  EXPECT_EQ(0, Apply(p, 250));
  EXPECT_EQ(proto::ERROR_APPLY_EXIST, Apply(p, 250));
  // 350 is more than his 300, yet the pending application is reported: that check comes before the
  // one on his money.
  EXPECT_EQ(proto::ERROR_APPLY_EXIST, Apply(p, 350)) << "-76 over -251";
  // One second past the 180 s lifetime. Age alone does not free the applicant; the application has
  // to be closed first.
  AdvanceMs(181000);  // the expiry has not run: still pending
  EXPECT_EQ(proto::ERROR_APPLY_EXIST, Apply(p, 250));
}

// Both rounds use the same shared address, so the room's option alone decides. The first player is
// already seated when the second applies.
TEST_F(ApplyTest, TheAddressCheckOnlyInRoomsThatAskForIt) {
  for (bool check : {false, true}) {
    SCOPED_TRACE(check);
    StandInGameRoom* room = Room(false, check);
    FakePlayer* a = Player(1001);
    FakePlayer* b = Player(1002);
    a->login_data().set_ip("10.0.0.1");
    b->login_data().set_ip("10.0.0.1");
    Seat(room, a, 1, 200);
    Enter(b, room);
    EXPECT_EQ(check ? proto::ERROR_IP_CONFLICT : 0, Apply(b, 200));
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, TheCreatorHearsOfAPendingApplicationAndApprovesIt) {
  StandInGameRoom* room = Room(true);
  FakePlayer* creator = Player(1001);
  FakePlayer* p = Player(1002, 500);
  Enter(creator, room);
  Enter(p, room);
  const fund_type before = ledger_.Total();
  EXPECT_EQ(0, Apply(p, 250));
  auto heard = creator->Last<proto::CProtoNotifyApplyScoreBoard>(proto::NotifyApplyScoreBoard);
  EXPECT_EQ(1002, heard.mid());
  // The notice carries the amount as text with one decimal.
  EXPECT_EQ("250.0", heard.gold());
  EXPECT_EQ(PlayerInterface::Player_Apply, State(p));
  EXPECT_EQ(fund_type(0), CarryBet(p)) << "nothing carried before the approval";
  EXPECT_EQ(0, p->GetSeat());

  // Counted against a starting value, so that lists the creator received earlier do not matter.
  auto list_before = creator->Count(proto::RspApplyScoreBoardList);
  Send(p, proto::ReqApplyScoreBoardList, proto::CProtoReqApplyScoreBoardList());
  Send(creator, proto::ReqApplyScoreBoardList, proto::CProtoReqApplyScoreBoardList());
  // The applicant gets no list and no error reply either; only the creator is answered.
  EXPECT_EQ(0, p->Count(proto::RspApplyScoreBoardList));
  EXPECT_EQ(list_before + 1, creator->Count(proto::RspApplyScoreBoardList));

  Ack(p, 1002, 1);  // not the creator: ignored
  EXPECT_EQ(PlayerInterface::Player_Apply, State(p));
  Ack(creator, 1002, 1);
  EXPECT_EQ(PlayerInterface::Create_Agree, State(p));
  EXPECT_EQ(1, p->GetSeat());
  EXPECT_EQ(fund_type(250), CarryBet(p));
  // The money moves at the approval: 500 - 250 leaves 250 in the fund, and the other 250 is what
  // he carries.
  EXPECT_EQ(fund_type(250), ledger_.Fund(1002, kClub));
  EXPECT_EQ(1, p->Last<proto::CProtoNotifyAckScoreBoard>(proto::NotifyAckScoreBoard).agree());
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

TEST_F(ApplyTest, NoCreatorInTheRoomNoNotice) {
  StandInGameRoom* room = Room(true);
  FakePlayer* p = Player(1002, 500);
  Enter(p, room);
  EXPECT_EQ(0, Apply(p, 250));
  // Looks at everything sent through the gateways, so a notice to anybody at all would fail the
  // test. The application is still kept as pending.
  EXPECT_TRUE(gateways_.Of(proto::NotifyApplyScoreBoard).empty());
  EXPECT_EQ(PlayerInterface::Player_Apply, State(p));
}

TEST_F(ApplyTest, TheCreatorsOwnApplicationIsApprovedAtOnce) {
  StandInGameRoom* room = Room(true);
  FakePlayer* creator = Player(1001);
  Enter(creator, room);
  EXPECT_EQ(0, Apply(creator, 200));
  // Auto_Agree and not Create_Agree: even in a room with approval, his own application never waits
  // for his answer.
  EXPECT_EQ(PlayerInterface::Auto_Agree, State(creator));
  EXPECT_EQ(1, creator->GetSeat());
}

TEST_F(ApplyTest, AnApprovalAfterTheMoneyWentAwayKeepsItPending) {
  StandInGameRoom* room = Room(true);
  FakePlayer* creator = Player(1001);
  FakePlayer* p = Player(1002, 500);
  Enter(creator, room);
  Enter(p, room);
  EXPECT_EQ(0, Apply(p, 250));
  // The fund covered 250 when he applied and no longer does, so the approval has to look at the
  // money again.
  ledger_.SetFund(1002, kClub, 100);
  // Taken after SetFund, because removing 400 from outside would otherwise look like lost money.
  const fund_type before = ledger_.Total();
  testsupport::LogCapture log;
  Ack(creator, 1002, 1);
  // A failed approval changes nothing for the applicant and sends him no notice, so the creator
  // can answer again later.
  EXPECT_EQ(PlayerInterface::Player_Apply, State(p));
  EXPECT_EQ(0, p->GetSeat());
  EXPECT_EQ(fund_type(0), CarryBet(p));
  EXPECT_EQ(0, p->Count(proto::NotifyAckScoreBoard));
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "approval not carried out")) << log.Dump();
}

TEST_F(ApplyTest, AGoldRoomBooksTheWholeUnitsOfAnAmountAndBringsExactlyThose) {
  // The room's own application (a player sitting down with the minimum) may carry a fraction;
  // gold moves in whole units, so the approval takes, seats and counts the whole part.
  struct Case {
    const char* what;
    bool seated;
    double gold;
    int booked;
  };
  // The fraction is cut off, not rounded up: 250.5 books 250 and leaves 750 gold, and 50.5 books
  // 50 and leaves 950.
  const Case cases[] = {
      {"a first buy-in of whole units", false, 250, 250},
      {"a first buy-in with a fraction", false, 250.5, 250},
      {"a top-up of whole units", true, 50, 50},
      {"a top-up with a fraction", true, 50.5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_allow_enter(true);
    options.mutable_m_dezhou()->set_m_gold_type(1);
    StandInGameRoom* room = OpenRoom(options);
    FakePlayer* creator = Player(1001);
    FakePlayer* p = Player(1002, 1000);
    Enter(creator, room);
    Enter(p, room);
    const fund_type before = ledger_.Total();
    if (c.seated) Seat(room, p, 1, 300);
    // Calls the room directly because the Apply helper takes whole numbers only and could not pass
    // the fraction.
    room->OnApplyScoreBoard(p, fund_type(c.gold));
    ASSERT_EQ(PlayerInterface::Player_Apply, State(p));
    Ack(creator, 1002, 1);
    EXPECT_EQ(PlayerInterface::Create_Agree, State(p));
    // Only the booked amount leaves his gold, also in the top-up cases, where he already sits with
    // 300 chips.
    EXPECT_EQ(1000 - c.booked, ledger_.Gold(1002));
    const MaJiangSeatData* data = room->GetSeatData(1);
    // A first buy-in becomes his chips at once, in final_score_, while a top-up waits in
    // add_score_. The carry record below splits the same way.
    EXPECT_EQ(fund_type(c.booked), c.seated ? data->add_score_ : data->final_score_);
    const PlayerInterface::PlayerCarryInfo* carry = p->getCarrInfo(kRoomId);
    ASSERT_NE(nullptr, carry);
    EXPECT_EQ(fund_type(c.booked), c.seated ? carry->replenishment : carry->carry_bet);
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, ARefusalLateOrByTheClockExpires) {
  struct Case {
    const char* what;
    long long after_ms;
    bool time_out;
    int state;
  };
  // The 180th second already counts as too late. In the last case only 1 s has passed, and the
  // time_out flag alone makes it an expiry.
  const Case cases[] = {
      {"refused at 179 s", 179000, false, PlayerInterface::Create_Refuse},
      {"refused at 180 s", 180000, false, PlayerInterface::TimeOut_Refuse},
      {"the room's expiry", 1000, true, PlayerInterface::TimeOut_Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = Room(true);
    FakePlayer* creator = Player(1001);
    FakePlayer* p = Player(1002, 500);
    Enter(creator, room);
    Seat(room, p, 2, 100);
    // A player who left the desk shows that a refusal does not seat him again, as an accepted
    // top-up would.
    room->GetSeatData(2)->seat_state_ = SeatData::emStatus_LeaveDesk;
    EXPECT_EQ(0, Apply(p, 250));
    AdvanceMs(c.after_ms);
    proto::CProtoReqAckScoreBoard req;
    req.set_agree(0);
    req.set_mid(1002);
    // Called directly, since the Ack helper cannot pass time_out.
    room->AckScoreBoard(&req, c.time_out);
    EXPECT_EQ(c.state, State(p));
    EXPECT_EQ(fund_type(0), CarryBet(p));
    EXPECT_EQ(SeatData::emStatus_LeaveDesk, room->GetSeatData(2)->seat_state_);
    // The applicant hears of a refusal and of an expiry in the same way, with agree at 0.
    EXPECT_EQ(0, p->Last<proto::CProtoNotifyAckScoreBoard>(proto::NotifyAckScoreBoard).agree());
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, ADepartedApplicantsApplicationClosesWithinItsLifetime) {
  for (long long after_ms : {179000LL, 180000LL}) {
    SCOPED_TRACE(after_ms);
    StandInGameRoom* room = Room(true);
    FakePlayer* creator = Player(1001);
    FakePlayer* p = Player(1002, 500);
    Enter(creator, room);
    Enter(p, room);
    EXPECT_EQ(0, Apply(p, 250));
    // From here on the test must not use `p`; what is known of him is read from the room's
    // departed record.
    core_.LeaveRoom(p, true, 0);  // released: known only by his departed record
    AdvanceMs(after_ms);
    const int before = events_.Count(RoomListener::Modify_APPLY);
    Ack(creator, 1002, 1);
    // He applied once, so the first entry is his application. The reference is used only before
    // ClearRoom.
    const auto& record = room->departed().at(1002).apply_dz.begin()->second;
    // The creator approves, but an applicant who has gone cannot be seated. At 179 s the
    // application becomes Player_Cancel and one change is reported; at 180 s the answer does
    // nothing and the record stays as it was.
    const bool within = after_ms < 180000;
    EXPECT_EQ(within ? PlayerInterface::Player_Cancel : PlayerInterface::Player_Apply,
              record.state);
    EXPECT_EQ(within ? before + 1 : before, events_.Count(RoomListener::Modify_APPLY));
    room->ClearRoom(false, true);
  }
}

TEST_F(ApplyTest, TheHundredPlayerGameTakesNoApplication) {
  StandInGameRoom* room = OpenRoom(Options(6, "1", 26));
  FakePlayer* p = Player(1002);
  Enter(p, room);
  proto::CProtoReqApplyScoreBoard req;
  req.set_gold(200);
  // Both requests return 0 like handled ones, and the player is sent nothing, not even an error
  // reply.
  EXPECT_EQ(0, Send(p, proto::ReqApplyScoreBoard, req));
  proto::CProtoReqAckScoreBoard ack;
  ack.set_agree(1);
  ack.set_mid(1002);
  EXPECT_EQ(0, Send(p, proto::ReqAckScoreBoard, ack));
  EXPECT_TRUE(p->received().empty());
}

TEST_F(ApplyTest, ImpossibleLimitsRefuseEveryAmount) {
  proto::CProtoPlayType options = Options(6, "0.25");
  options.mutable_m_dezhou()->set_m_max_multiple(1);
  StandInGameRoom* room = OpenRoom(options);  // minimum 50, maximum 40
  FakePlayer* p = Player(1002);
  Enter(p, room);
  testsupport::LogCapture log;
  // 45 lies between the two limits: under the minimum of 50 and over the maximum of 40. No amount
  // can meet both, so the room refuses and logs one warning about its settings.
  EXPECT_EQ(proto::EROOR_GOLD_INVALID, Apply(p, 45));
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "no buy-in possible")) << log.Dump();
}

}  // namespace
}  // namespace roomtest
