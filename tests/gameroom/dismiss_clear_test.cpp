// Dismissal and the end of a session.

#include "game_room_fixture.h"
#include "src/money/ParkedFunds.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

class DismissClearTest : public GameRoomTest {
 protected:
  // The returned value only says that the request was handled: it is 0 for a refused request too.
  // The verdict is in the answer, read through LastDismissErr.
  int Dismiss(FakePlayer* player) {
    return Send(player, proto::ReqDismissRoom, proto::CProtoReqDismissRoom());
  }
  // Looks the answer up by player id, so it can still be read after the room has released the
  // player.
  int LastDismissErr(uid_type mid) {
    return LastMail<proto::CProtoRspDismissRoom>(mid, proto::RspDismissRoom).err();
  }
};

TEST_F(DismissClearTest, ANewRoomStartsWithoutDismissalAndPlaysForFund) {
  StandInGameRoom* room = OpenRoom(Options());
  // -1 means that no dismissal is recorded; the other tests rely on this value to tell a marked
  // room from an unmarked one.
  EXPECT_EQ(-1, room->GetDismissResult());
  EXPECT_TRUE(room->IsFundRoom());
  EXPECT_EQ(1, room->GetRetainDecimalBit());
  // The robot flag alone is not enough. The room counts as a robot game only once it is an
  // official club room as well.
  room->SetOffiClubRobotGame(true);
  EXPECT_FALSE(room->IsOffiRobotGame()) << "not an official club room";
  room->SetOfficialClubRoom(true);
  EXPECT_TRUE(room->IsOffiRobotGame());
}

// The whole path of a successful request: the creator gets an answer, both players get a notice
// naming him and the reason, both are released, and the room is freed with one GAME_OVER.
TEST_F(DismissClearTest, CreatorDismissesARoomThatNeverStarted) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(1001, 500);
  FakePlayer* guest = Player(1002, 500);
  Enter(creator, room);
  Enter(guest, room);
  EXPECT_EQ(0, Dismiss(creator));

  EXPECT_EQ(0, LastDismissErr(1001));
  for (uid_type mid : {1001, 1002}) {
    auto notice = LastMail<proto::CProtoNotifyDismissRoom>(mid, proto::NotifyDismissRoom);
    EXPECT_EQ(GameRoom::emDismiss_CreaterDismiss, notice.m_type());
    EXPECT_EQ(1001, notice.m_create_uid());
  }
  ASSERT_EQ(1u, core_.freed_rooms.size());
  // The room object stays readable after it is freed, but its id is reset to 0, which other tests
  // use as the sign of a cleared room.
  EXPECT_EQ(0, room->GetID());
  EXPECT_EQ(2u, core_.left.size());
  EXPECT_EQ(1, events_.Count(RoomListener::GAME_OVER));
}

TEST_F(DismissClearTest, RequestsDuringAHandAndWhoMayAsk) {
  struct Case {
    const char* what;
    bool creator_asks;
    RoomInterface::GameState hand;
    int err;
    // The reason left on the room after the request. A reason stored during a hand marks a
    // dismissal still to come, while -1 shows that the refusal left no trace.
    int dismiss_result;
    bool cleared;
  };
  const Case cases[] = {
      {"creator while a hand runs: dismissed when it ends", true, RoomInterface::Playing,
       proto::ERROR_GAME_PLAYING, GameRoom::emDismiss_CreaterDismiss, false},
      {"another player while a hand runs: no permission wins, nothing marked", false,
       RoomInterface::Playing, proto::EROOR_NO_PERMISSION, -1, false},
      {"another player between hands", false, RoomInterface::Waiting, proto::EROOR_NO_PERMISSION,
       -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = OpenRoom(Options());
    FakePlayer* creator = Player(1001, 500);
    FakePlayer* guest = Player(1002, 500);
    Enter(creator, room);
    Enter(guest, room);
    // Only the state is set; no cards are dealt, since the request handling depends on nothing
    // else here.
    room->set_game_state(c.hand);
    FakePlayer* asker = c.creator_asks ? creator : guest;
    EXPECT_EQ(0, Dismiss(asker));
    EXPECT_EQ(c.err, LastDismissErr(asker->GetUID()));
    EXPECT_EQ(c.dismiss_result, room->GetDismissResult());
    EXPECT_EQ(c.cleared, room->GetID() == 0);
    // No row ends the room at once, so the guest must not be told of a dismissal in any of them.
    EXPECT_EQ(0u, MailCount(1002, proto::NotifyDismissRoom));
    // Clean up the players of this case.
    room->set_game_state(RoomInterface::Waiting);
    room->ClearRoom(false, true);
    core_.freed_rooms.clear();
  }
}

TEST_F(DismissClearTest, ARefusedRequestDoesNotBlockTheCreator) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(1001, 500);
  FakePlayer* guest = Player(1002, 500);
  Enter(creator, room);
  Enter(guest, room);
  Dismiss(guest);
  EXPECT_EQ(proto::EROOR_NO_PERMISSION, LastDismissErr(1002));
  // 0 means that nobody has started a dismissal. If the refused guest were kept as the starter,
  // the creator's own request below could be blocked by it.
  EXPECT_EQ(0, room->GetDismissStarter());
  Dismiss(creator);
  EXPECT_EQ(0, LastDismissErr(1001));
  EXPECT_EQ(1u, core_.freed_rooms.size());
}

TEST_F(DismissClearTest, APlayingSessionEndsWithItsReport) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(1001, 500);
  Enter(creator, room);
  // The session counts as played while no hand is running, so the dismissal takes effect at once
  // and still produces the report.
  room->set_room_state(RoomInterface::emRoomState_Playing);
  Dismiss(creator);
  // The full list is compared, so order matters: the brief and the final report are made before
  // the two clean-up steps wipe the session.
  EXPECT_EQ((std::vector<std::string>{"LogRoomBrief", "FinalReport", "GameClean", "RoomClean"}),
            room->steps);
  EXPECT_EQ(1u, core_.freed_rooms.size());
}

TEST_F(DismissClearTest, OuterDismissalWaitsForTheHand) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* guest = Player(1002, 500);
  Enter(guest, room);
  room->set_game_state(RoomInterface::Playing);
  // While a hand runs the call only records the reason, and the room stays in use.
  room->DismissSucc_Outer(0, GameRoom::emDismiss_DismissClub);
  EXPECT_EQ(GameRoom::emDismiss_DismissClub, room->GetDismissResult());
  EXPECT_TRUE(core_.freed_rooms.empty());
  room->set_game_state(RoomInterface::Waiting);
  // Between hands the same call ends the room at once. The notice carries this call's reason,
  // KickClub, and not the DismissClub recorded earlier.
  room->DismissSucc_Outer(0, GameRoom::emDismiss_KickClub);
  EXPECT_EQ(GameRoom::emDismiss_KickClub,
            LastMail<proto::CProtoNotifyDismissRoom>(1002, proto::NotifyDismissRoom).m_type());
  EXPECT_EQ(1u, core_.freed_rooms.size());
}

TEST_F(DismissClearTest, ClearingReleasesThenSweepsThenFreesThenRaisesGameOver) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001, 500);
  FakePlayer* b = Player(1002, 500);
  // Taken before the buy-in, so the check at the end covers the 200 that goes from the account to
  // the table and back.
  const fund_type before = ledger_.Total();
  Seat(room, a, 1, 200);
  // The second player has no seat. He is released like the first, but causes no SitDown or SitUp
  // step.
  Enter(b, room);
  // One timer belongs to the room and one to a seat; clearing has to cancel both kinds, or they
  // could fire for a session that is gone.
  room->NewTimer(5000, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  room->NewTimer(5000, RoomTimerContext::HANGE_UP_GAME, room->GetSeat(1));
  ASSERT_EQ(2u, timer_->LiveTimers(kRoomId));

  // The first argument is true here, and the release is then flagged for notification and the
  // creator gets a notice.
  room->ClearRoom(true, false);

  EXPECT_EQ(0u, timer_->LiveTimers(kRoomId));
  ASSERT_EQ(2u, core_.left.size());
  EXPECT_TRUE(core_.left[0].notify);
  EXPECT_FALSE(core_.Holds(1001));
  EXPECT_EQ(1u, core_.creator_notices.size());
  ASSERT_EQ(1u, core_.freed_rooms.size());
  // The seat was stood up (paid back) before the room's own clean-up.
  EXPECT_EQ((std::vector<std::string>{"SitDown 1001", "SitUp 1001", "GameClean", "RoomClean"}),
            room->steps);
  ASSERT_EQ(1, events_.Count(RoomListener::GAME_OVER));
  const EventLog::Event& over = events_.events.back();
  EXPECT_EQ(RoomListener::GAME_OVER, over.event);
  // The event log notes the counts at the moment of the event. One freed room and two released
  // players therefore prove that GAME_OVER came after both steps.
  EXPECT_EQ(1u, over.freed_rooms);
  EXPECT_EQ(2u, over.released);
  EXPECT_TRUE(room->departed().empty()) << "no departed record outlives the session";
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

// Two further calls reach a session that has already ended, one of them by the dismissal path, and
// neither frees the room again nor raises a second GAME_OVER.
TEST_F(DismissClearTest, ASecondClearOfTheSameSessionDoesNothing) {
  StandInGameRoom* room = OpenRoom(Options());
  room->ClearRoom(false, false);
  room->ClearRoom(false, false);
  room->DismissSucc_Outer(0, GameRoom::emDismiss_TimeOut);
  EXPECT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(1, events_.Count(RoomListener::GAME_OVER));
}

TEST_F(DismissClearTest, AServerStopReleasesEveryoneWithoutGameOver) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001, 500);
  Enter(a, room);
  // The second argument marks a server stop: players are released and the room is freed as usual,
  // but listeners hear no GAME_OVER.
  room->ClearRoom(false, true);
  EXPECT_FALSE(core_.Holds(1001));
  EXPECT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(0, events_.Count(RoomListener::GAME_OVER));
}

// Money sits in four places when the hand is cut. Player 1002 has 300 - 150 - 20 = 130 in his
// account, 150 - 30 = 120 in chips, 30 staked and 20 waiting, which add up to 300 again. Player
// 1001 has 300 + 150 + 50 = 500.
TEST_F(DismissClearTest, AHandCutOffGivesEveryStakeAndTopUpBack) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001, 500);
  FakePlayer* b = Player(1002, 300);
  const fund_type before = ledger_.Total();
  Seat(room, a, 1, 200);
  Seat(room, b, 2, 150);
  // A top-up approved during the hand, waiting for the next one.
  std::string param = std::to_string(kRoomId);
  std::string agent = "0";
  ASSERT_EQ(MoneyOutcome::kApplied, b->update_club_fund(-20, kClub, 170, 23, 0, 3, param, agent));
  // The second half of the top-up: the account was debited above, and the seat now holds the same
  // 20 until the next hand. Without it the totals would not match.
  room->GetSeatData(2)->add_score_ = 20;
  room->set_game_state(RoomInterface::Playing);
  room->Bet(a, 50);
  room->Bet(b, 30);
  // Checks the books before the clear, so a mismatch afterwards can only come from the clear
  // itself.
  ASSERT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));

  room->ClearRoom(false, true);  // the server stops in the middle of the hand

  EXPECT_EQ(fund_type(500), ledger_.Fund(1001, kClub));
  EXPECT_EQ(fund_type(300), ledger_.Fund(1002, kClub));
  EXPECT_FALSE(core_.Holds(1001));
  EXPECT_FALSE(core_.Holds(1002));
  EXPECT_EQ(RoomInterface::Waiting, room->GetGameState());
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

// The room manager hears GAME_OVER after the room went back to the pool and tops the closed
// room's official template up: the room still names that template then, and is idle.
TEST_F(DismissClearTest, ARoomHeardClosingIsIdleAndStillNamesItsTemplate) {
  StandInGameRoom* room = OpenRoom(Options());
  std::string sign = "template-1";
  room->SetClubAuto(sign);
  room->SetOfficialClubRoom(true);
  room->ClearRoom(false, false);
  ASSERT_EQ(1, events_.Count(RoomListener::GAME_OVER));
  // The event holds what the room showed when GAME_OVER was raised: the id already 0 and the state
  // at its end, but the template name still in place.
  const EventLog::Event& over = events_.events.back();
  EXPECT_EQ(RoomListener::GAME_OVER, over.event);
  EXPECT_EQ(0, over.room_id);
  EXPECT_EQ(sign, over.template_sign);
  EXPECT_EQ(RoomInterface::emRoomState_End, over.room_state);
  EXPECT_EQ(RoomInterface::emRoomState_End, room->GetRoomState());
}

// Every club and league field is first given a value other than its default, so that a field the
// clean-up forgets shows up in the checks.
TEST_F(DismissClearTest, TheNextSessionStartsWithoutTheLastClub) {
  StandInGameRoom* room = OpenRoom(Options());
  std::string name = "Aces";
  room->SetClubName(name);
  room->SetLeagueID(3);
  room->SetLeagueName(name);
  room->SetLeagueExist(true);
  room->SetCostRate(5);
  room->SetClubImg("img");
  room->SetOfficialClubRoom(true);
  room->SetOffiClubRobotGame(true);
  room->set_last_dealer(4);
  FakePlayer* rude = Player(1003, 0);
  Enter(rude, room);
  // Kicking with true also puts the player on the room's blacklist, which has to be empty for the
  // next session.
  room->Kick(1003, true);
  ASSERT_EQ(1u, room->blacklisted());
  room->ClearRoom(false, false);

  EXPECT_EQ(0u, room->blacklisted());
  EXPECT_EQ("", room->GetClubName());
  EXPECT_EQ(0, room->GetClubID());
  EXPECT_EQ(0, room->GetLeagueID());
  EXPECT_EQ("", room->GetLeagueName());
  EXPECT_FALSE(room->GetLeagueExist());
  EXPECT_EQ(0, room->GetCostRate());
  EXPECT_EQ("", room->GetClubImg());
  EXPECT_FALSE(room->GetOfficialClubRoom());
  EXPECT_EQ(0, room->GetCreaterUID());
  EXPECT_EQ(-1, room->GetDismissResult());
  EXPECT_EQ(0, room->GetCardCostSum());
}

// The refund tests share one room set-up and differ in where the creator is, whether games were
// played, and whether the ledger works.
class LeagueRefundTest : public DismissClearTest {
 protected:
  // A league room whose fee of 5 was taken from `creator`: as the game manager takes it, his
  // record of room cards owed claims it, and the room gives it back out of that claim.
  StandInGameRoom* LeagueRoom(uid_type creator) {
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_league_id(3);
    StandInGameRoom* room = OpenRoom(options, creator);
    // Only the claim is written; the creator's gold is not reduced here. A refund therefore shows
    // as a gain over the starting balance, 20 + 5 = 25 or 7 + 5 = 12.
    EXPECT_EQ(0, ledger_.WriteTableFund(0, static_cast<int>(creator), 5,
                                        ParkedFunds::kRoomCardsOwed));
    room->SetLeagueFee(5);
    return room;
  }
};

TEST_F(LeagueRefundTest, ACreatorOnThisServerGetsTheFeeBack) {
  FakePlayer* creator = Player(1001, 20);
  StandInGameRoom* room = LeagueRoom(1001);
  Enter(creator, room);
  room->ClearRoom(false, false);
  EXPECT_EQ(25, ledger_.Gold(1001));
  auto notices = gateways_.Of(proto::NotifyReturnDiamond);
  ASSERT_EQ(1u, notices.size());
  proto::CProtoNotifyReturnDiamond notice;
  ASSERT_TRUE(notices[0].As(&notice));
  // The notice names the room's real id although clearing resets the id to 0, so the id has to be
  // taken before that reset.
  EXPECT_EQ(kRoomId, notice.roomid());
  EXPECT_EQ(5, notice.diamond());
  EXPECT_TRUE(notices[0].IsForPlayer(1001));
}

// Creator 2002 has no player object here, so the refund is booked by his id alone. The notice is
// still sent once.
TEST_F(LeagueRefundTest, ACreatorElsewhereIsRefundedOnHisAccount) {
  ledger_.SetGold(2002, 7);
  StandInGameRoom* room = LeagueRoom(2002);
  room->ClearRoom(false, false);
  EXPECT_EQ(12, ledger_.Gold(2002));
  EXPECT_EQ(1u, gateways_.Of(proto::NotifyReturnDiamond).size());
}

TEST_F(LeagueRefundTest, NoRefundAfterPlayOrWithoutAFee) {
  struct Case {
    const char* what;
    int games;
    RoomInterface::GameState hand;
    int fee;
  };
  const Case cases[] = {
      {"two games played", 2, RoomInterface::Waiting, 5},
      {"cut off in the middle of its first hand", 1, RoomInterface::Freezing, 5},
      {"no fee was taken", 0, RoomInterface::Waiting, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ledger_.SetGold(2002, 7);
    StandInGameRoom* room = LeagueRoom(2002);
    // Replaces the 5 set by LeagueRoom. In the last row the claim of 5 still stands but the fee is
    // 0, so the room's own fee decides whether anything is returned.
    room->SetLeagueFee(c.fee);
    room->set_game_count(c.games);
    room->set_game_state(c.hand);
    room->ClearRoom(false, true);
    EXPECT_EQ(7, ledger_.Gold(2002));
  }
  // The gateway log collects over the whole loop, so this one check covers all three rows.
  EXPECT_TRUE(gateways_.Of(proto::NotifyReturnDiamond).empty());
}

TEST_F(LeagueRefundTest, AFailedRefundIsNotAnnounced) {
  ledger_.SetGold(2002, 7);
  StandInGameRoom* room = LeagueRoom(2002);
  // Switched on only after LeagueRoom, whose own ledger write has to succeed.
  ledger_.SetFailing(true);
  testsupport::LogCapture log;
  room->ClearRoom(false, false);
  // The notice depends on the refund being booked; otherwise the creator would be told of cards he
  // did not get.
  EXPECT_TRUE(gateways_.Of(proto::NotifyReturnDiamond).empty());
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "league fee not returned now")) << log.Dump();
}

}  // namespace
}  // namespace roomtest
