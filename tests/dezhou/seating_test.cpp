// Taking a seat, standing up and leaving: the refunds, the departure records, seats of the
// running hand, returns to the room and lost connections.

#include <map>
#include <string>
#include <vector>

#include "dezhou_fixture.h"
#include "harness/departed_record.h"

namespace roomtest {
namespace {

// Follows a player's money and seat through sitting down, standing up, leaving, returning and
// losing the link. Requests go in through Send or straight to the room's SitDown, SitUp and Leave;
// the results are read from the seat data, the notices the fake players received and the calls
// booked in ledger_. A departure normally refunds the stack and leaves figures in the room's
// cache_seat, which a later Enter takes back. Hands are set up with PlayHand and by writing
// game_state_ or m_iGiveUp, so the seat rules can be tried at a chosen moment.
class SeatingTest : public DeZhouRoomTest {
 protected:
  // The refunds (reason 4) the ledger booked for `mid`.
  fund_type Refunded(int mid) const {
    // Only applied calls are summed, so a refund the account refused adds nothing.
    fund_type total = 0;
    for (const Ledger::Call& call : ledger_.calls()) {
      if (call.mid == mid && call.type == 4 && call.applied) total += call.change;
    }
    return total;
  }
};

TEST_F(SeatingTest, SittingDownMakesAnApplicantAndATakenSeatIsRefused) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Enter(alice, room);
  Enter(bob, room);
  // The amount is set before SitDown because the seat takes it over from the player, as the check
  // on seat 3's bubi shows.
  alice->set_bubi(200);
  ASSERT_EQ(0, room->SitDown(alice, 3));
  EXPECT_EQ(3, alice->GetSeat());
  EXPECT_EQ(PlayerInterface::Applying, alice->GetSitDown());
  EXPECT_EQ(SeatData::emStatus_Applying, room->GetSeatData(3)->seat_state_);
  EXPECT_TRUE(room->GetSeatData(3)->status_.test(SeatData::emStatus_Netstat));
  EXPECT_EQ(fund_type(200), room->GetPokerData(3)->m_data_dz.bubi);
  EXPECT_EQ(0, events_.Count(RoomListener::PLAYER_SITDOWN)) << "announced once bought";

  // The two refusals differ: Alice already holds a seat, so even the free seat 4 is denied her,
  // while Bob has none and is denied because seat 3 is taken.
  EXPECT_EQ(proto::ERROR_ALREADY_SITDOWN, room->SitDown(alice, 4));
  EXPECT_EQ(proto::ERROR_SEAT_DISABLE, room->SitDown(bob, 3));
  EXPECT_EQ(0, bob->GetSeat());
}

TEST_F(SeatingTest, StandingUpPaysStackAndPendingBuyInBack) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Seat(room, alice, 1, 200);
  Enter(bob, room);
  room->GetSeatData(1)->add_score_ = 50;  // an approved top-up not yet loaded
  // The baseline is taken after the 50 is planted, so the pending money belongs to the sum that
  // must be conserved. The refund is then 200 + 50 = 250.
  const fund_type before = ledger_.Total() + ChipsOnTable(room);

  ASSERT_EQ(0, Send(alice, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  EXPECT_EQ(fund_type(250), Refunded(2001));
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(room)));
  EXPECT_EQ(0, alice->GetSeat());
  EXPECT_EQ(PlayerInterface::Sit_Up, alice->GetSitDown());
  EXPECT_EQ(SeatData::emStatus_Empty, room->GetSeatData(1)->seat_state_);
  EXPECT_EQ(nullptr, room->GetSeatData(1)->player_);
  EXPECT_EQ(1, events_.Count(RoomListener::PLAYER_SITUP));
  const auto notice = bob->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp);
  EXPECT_EQ(0, notice.err());
  EXPECT_EQ(1, notice.seatno());
  EXPECT_EQ(0, notice.win_top_flag());
  EXPECT_TRUE(ledger_.records().empty()) << "the fund record goes with the refund";
}

TEST_F(SeatingTest, DepartureRecordsFollowWhatThePlayerBroughtAndTook) {
  // Small blind 1: buy-ins of 200 to 400, win threshold 500.
  struct Case {
    const char* what;
    double carry_bet, replenishment, stack, pending;
    double leave_fund;  // -1: no entry
    double leave_win;   // -1: no entry
    double carry_after, replenishment_after;
  };
  // A stack above what was brought leaves a fund entry, and a win entry too once the gain reaches
  // 500: 700 - 200 does, 300 - 200 does not. A loss ending at or above the 200 minimum leaves the
  // carry alone, and a pending top-up handed back comes off the replenishment. Below the minimum
  // the loss itself is split, carry first: 300 brought and 50 left lose 250, kept as 200 and 50;
  // 200 brought and 50 left lose 150, kept as 150 and 0.
  const Case cases[] = {
      {"left a winner", 200, 0, 300, 0, 300, -1, 200, 0},
      {"lost, above the minimum", 300, 0, 250, 0, -1, -1, 300, 0},
      {"lost with a pending top-up", 300, 100, 250, 100, -1, -1, 300, 0},
      {"below the minimum, loss above the carry", 200, 100, 50, 0, -1, -1, 200, 50},
      {"below the minimum, loss within the carry", 200, 0, 50, 0, -1, -1, 150, 0},
      {"a win of exactly the threshold", 200, 0, 700, 0, 700, 500, 200, 0},
  };
  int mid = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDeZhouRoom* room = OpenRoom(Options());
    // The number goes up before use, so the cases play as 3001 to 3006 and share no records.
    FakePlayer* player = Player(++mid, 2000);
    Seat(room, player, 1, c.stack);
    // The carry figures are written after seating, so that nothing Seat records for the buy-in
    // replaces the case's own numbers.
    PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(room->GetID());
    carry->carry_bet = c.carry_bet;
    carry->replenishment = c.replenishment;
    room->GetSeatData(1)->add_score_ = c.pending;
    room->leave_fond_mids_[mid] = 1;  // an older record, replaced or dropped

    ASSERT_EQ(0, room->SitUp(player, 0));
    auto fund = room->GetLeavePlayers().find(mid);
    // A negative expectation means the map must have no entry at all, which also proves that the
    // older record planted above was dropped.
    if (c.leave_fund < 0) {
      EXPECT_EQ(fund, room->GetLeavePlayers().end());
    } else {
      ASSERT_NE(fund, room->GetLeavePlayers().end());
      EXPECT_EQ(fund_type(c.leave_fund), fund->second);
    }
    auto win = room->GetLeaveWinPlayers().find(mid);
    if (c.leave_win < 0) {
      EXPECT_EQ(win, room->GetLeaveWinPlayers().end());
    } else {
      ASSERT_NE(win, room->GetLeaveWinPlayers().end());
      EXPECT_EQ(fund_type(c.leave_win), win->second);
    }
    EXPECT_EQ(fund_type(c.carry_after), carry->carry_bet);
    EXPECT_EQ(fund_type(c.replenishment_after), carry->replenishment);
    // The final score is the stack without the pending top-up: 250 in the third case, not 350.
    EXPECT_EQ(fund_type(c.stack), player->get_final_score());
  }
}

TEST_F(SeatingTest, ARefundTheAccountRefusesKeepsThePlayerSeatedWithHisChips) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  Seat(room, alice, 1, 200);
  // Seat alone leaves no fund record in this ledger, so one is written here to show that a failed
  // refund does not remove it.
  ASSERT_EQ(0, Player::SetRedisPlayerFund(kClub, 2001, 200, 0));
  ASSERT_EQ(1u, ledger_.records().size());

  ledger_.SetFailing(true);
  // The handler returns 0 even though the refund fails; the refusal shows in the err of the notice
  // sent to Alice.
  ASSERT_EQ(0, Send(alice, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  EXPECT_NE(0, room->Leave(alice)) << "nor can he leave without his money";
  ledger_.SetFailing(false);
  const auto answer = alice->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp);
  EXPECT_NE(0, answer.err());
  // Nothing may be undone halfway: seat, stack, fund record and room all stay as they were, and no
  // stand-up event is raised, so the player can try again once the account works.
  EXPECT_EQ(1, alice->GetSeat());
  EXPECT_EQ(fund_type(200), room->GetSeatData(1)->final_score_);
  EXPECT_EQ(1u, ledger_.records().size()) << "the fund record stays";
  EXPECT_EQ(0, events_.Count(RoomListener::PLAYER_SITUP));
  EXPECT_EQ(room, alice->GetRoomObject());
}

TEST_F(SeatingTest, APlayerInTheHandStandsUpOnlyWhenItEnds) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 200);
  PlayHand(room, {{1, 2}, {2, 2}});
  // Gives seat 1 two hole cards, so that Alice counts as holding a hand.
  room->GetPokerData(1)->holdpoker_.resize(2);

  ASSERT_EQ(0, Send(alice, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  // The refusal doubles as a promise: the request is remembered in is_auto_situp for the end of
  // the hand. Bob hears nothing, because the seat has not changed yet.
  EXPECT_EQ(proto::ERROR_INSURE_WATTING,
            alice->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
  EXPECT_EQ(0, bob->Count(proto::NotifyPlayerSitUp));
  EXPECT_TRUE(room->GetPokerData(1)->m_data_dz.is_auto_situp);
  EXPECT_EQ(1, alice->GetSeat());

  // Leaving is put off in the same way but under its own flag, is_auto_leave, and Alice remains in
  // the room.
  EXPECT_EQ(proto::ERROR_INSURE_WATTING, room->Leave(alice));
  EXPECT_TRUE(room->GetPokerData(1)->m_data_dz.is_auto_leave);
  EXPECT_EQ(room, alice->GetRoomObject());

  // A folded player may go while the hand is being played, as the next test shows. Once the state
  // is Freezing the same fold no longer helps.
  room->game_state_ = RoomInterface::Freezing;  // settling: not even a folded seat may go
  room->GetPokerData(2)->m_data_dz.m_iGiveUp = 1;
  EXPECT_EQ(proto::ERROR_INSURE_WATTING, room->SitUp(bob, 0));
}

TEST_F(SeatingTest, ASeatLeftDuringTheHandIsNotTakenBeforeTheHandEnds) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  FakePlayer* carol = Player(2003);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 200);
  PlayHand(room, {{1, 10}, {2, 10}});
  // The fold is what lets Alice leave at once; without it the request would be put off to the end
  // of the hand.
  room->GetPokerData(1)->m_data_dz.m_iGiveUp = 1;  // alice folded and goes

  ASSERT_EQ(0, room->Leave(alice));
  // She sat down with 200 and put 10 in the pot, so 190 comes back.
  EXPECT_EQ(fund_type(190), Refunded(2001)) << "her chips in the pot stay there";
  Enter(carol, room);
  // Seat 1 has no player now but still carries the stake of 10, and a newcomer there would be
  // mixed up with it. Seat 3 took no part in the hand and is free.
  EXPECT_EQ(proto::ERROR_SEAT_DISABLE, room->SitDown(carol, 1));
  EXPECT_EQ(0, room->SitDown(carol, 3));
  EXPECT_EQ(fund_type(10), room->GetSeatHandStake(room->GetSeat(1)));

  room->game_state_ = RoomInterface::Readying;  // settled
  // Carol has to stand up first, since a seated player asking for another seat is refused whatever
  // that seat's state.
  ASSERT_EQ(0, room->SitUp(carol, 0));
  EXPECT_EQ(0, room->SitDown(carol, 1));
}

// Seats whose players folded and left the running hand keep their stakes until it is settled.
// A buy-in that names no seat takes the first seat that holds nothing; a named seat that holds
// a stake is refused as disabled; with no seat holding nothing, the buy-in finds the room full.
// A refused buy-in charges nothing, and the stakes stay where they are.
TEST_F(SeatingTest, ABuyInTakesAFreeSeatThatHoldsNoDepartedStake) {
  // Seats 1 to 3 start occupied in each case. With six seats and seat 1 left, seats 2 and 3 are
  // still taken, so the first seat holding nothing is 4. With three seats and 1 and 2 left, seat 3
  // is taken and the others hold stakes, so there is nowhere to go.
  struct Case {
    const char* name;
    int seats;
    std::vector<int> left;  // seats whose players folded and left the hand
    int chosen;             // the seat asked for; 0: a buy-in, which names none
    int code;
    int seat;  // where the newcomer sits; 0: nowhere
  } cases[] = {
      {"the first empty seat holds a stake", 6, {1}, 0, 0, 4},
      {"the first two empty seats hold stakes", 6, {1, 2}, 0, 0, 4},
      {"a chosen seat that holds a stake", 6, {1}, 1, proto::ERROR_SEAT_DISABLE, 0},
      {"every empty seat holds a stake", 3, {1, 2}, 0, proto::ERROR_ROOM_FULL, 0},
  };
  uid_type first = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses 2011 to 2013 and the newcomer 2019, the next one 2021 and up, so no
    // account carries figures from one case into another.
    first += 10;  // players of this case only
    TestDeZhouRoom* room = OpenRoom(Options(c.seats));
    std::map<int, fund_type> stakes;
    for (int no = 1; no <= 3; ++no) {
      Seat(room, Player(first + no), no, 200);
      stakes[no] = 10;
    }
    PlayHand(room, stakes);
    for (int no : c.left) {
      // The fold must come before Leave, or the player would be kept until the hand ends and the
      // seat would not be empty for the newcomer.
      room->GetPokerData(no)->m_data_dz.m_iGiveUp = 1;
      ASSERT_EQ(0, room->Leave(core_.GetPlayer(first + no)));
    }
    FakePlayer* dave = Player(first + 9);
    Enter(dave, room);
    // Remembers where the ledger stood, so that the sum below covers just what the newcomer's
    // request booked.
    const size_t calls_before = ledger_.calls().size();
    if (c.chosen == 0) {
      proto::CProtoReqApplyScoreBoard buy_in;
      buy_in.set_gold(200);
      // The send succeeds even for a refused buy-in; the outcome is in the err of the answer.
      ASSERT_EQ(0, Send(dave, proto::ReqApplyScoreBoard, buy_in));
      EXPECT_EQ(c.code,
                dave->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err());
    } else {
      EXPECT_EQ(c.code, room->SitDown(dave, c.chosen));
    }
    EXPECT_EQ(c.seat, dave->GetSeat());
    // A seated newcomer must show -200 in applied fund calls, and one left without a seat must
    // show 0. The chosen-seat case is refused, so it also expects 0.
    const fund_type charged = c.seat == 0 ? fund_type(0) : fund_type(200);
    fund_type booked = 0;
    for (size_t i = calls_before; i < ledger_.calls().size(); ++i) {
      const Ledger::Call& call = ledger_.calls()[i];
      if (call.op == "fund" && call.mid == static_cast<int>(dave->GetUID()) && call.applied) {
        booked += call.change;
      }
    }
    EXPECT_EQ(-charged, booked);
    for (int no : c.left) {
      // The seat has no player, yet its stake of 10 is still there: the stake belongs to the
      // seat's part in the hand, not to whoever sits on it.
      EXPECT_EQ(nullptr, room->GetSeatData(no)->player_) << "seat " << no;
      EXPECT_EQ(fund_type(10), room->GetSeatHandStake(room->GetSeat(no))) << "seat " << no;
    }
    room->ClearRoom(false, false);
  }
}

// What the room keeps of a player who leaves, to the field: every figure he leaves with, his
// insurance figures and his carry amount included, applied or not; his carry records of every
// room are kept, this room's one taken from him.
TEST_F(SeatingTest, TheDepartedRecordKeepsEveryFigureHeLeavesWith) {
  TestDeZhouRoom* room = OpenRoom(Options());
  const int roomid = room->GetID();
  for (const bool applied : {true, false}) {
    SCOPED_TRACE(applied ? "with an application" : "without one");
    // Two accounts are used because cache_seat is keyed by player, and the second pass must not
    // find the first one's record.
    const uid_type mid = applied ? 2001 : 2002;
    FakePlayer* leaver = Player(mid);
    Enter(leaver, room);
    GiveDistinctFigures(leaver, roomid, applied);
    ASSERT_EQ(0, room->Leave(leaver));
    ASSERT_EQ(1u, room->cache_seat.count(mid));
    // Both sides are turned into text, so one comparison covers the whole record and a failure
    // prints the figures that differ.
    EXPECT_EQ(RecordOfDistinctFigures(mid, roomid, applied), Describe(room->cache_seat.at(mid)));
    EXPECT_EQ(nullptr, leaver->getCarrInfo(roomid));
    // The neighbouring room's carry record must survive, so leaving may remove just the entry
    // under this room's id.
    EXPECT_NE(nullptr, leaver->getCarrInfo(roomid + 1));
  }
}

TEST_F(SeatingTest, LeavingAndComingBackRestoresTheFigures) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Seat(room, alice, 1, 200);
  Enter(bob, room);
  alice->set_win_score(35);
  alice->set_fuwu_cost(2);
  alice->set_insure_score(-4);
  alice->set_normal_game(true);
  // The last value is what getStatInfo looks up: 100 for the open application and 200 for the
  // cancelled one.
  PlayerInterface::PlayerStatInfo open{PlayerInterface::Create_Agree, 200, 100};
  PlayerInterface::PlayerStatInfo closed{PlayerInterface::Player_Cancel, 300, 200};
  alice->addStatInfo(open);
  alice->addStatInfo(closed);

  ASSERT_EQ(0, room->Leave(alice));
  EXPECT_EQ(nullptr, alice->GetRoomObject());
  EXPECT_EQ(nullptr, alice->getCarrInfo(room->GetID()));
  EXPECT_EQ(2, bob->Last<proto::CProtoNotifyRemovePlayer>(proto::NotifyRemovePlayer).type());
  ASSERT_EQ(1u, room->cache_seat.count(2001));

  // A fresh object of the same account, as after a new log-in.
  alice->set_win_score(0);
  alice->set_fuwu_cost(0);
  alice->set_insure_score(0);
  alice->set_normal_game(false);
  alice->getAllStatInfo().clear();
  alice->set_final_score(0);
  Enter(alice, room);
  EXPECT_EQ(fund_type(35), alice->get_win_score());
  EXPECT_EQ(fund_type(2), alice->get_fuwu_cost());
  EXPECT_EQ(fund_type(-4), alice->get_insure_score());
  // The stack of 200 held on leaving comes back as the final score, although the test set it to 0
  // in between.
  EXPECT_EQ(fund_type(200), alice->get_final_score());
  EXPECT_TRUE(alice->is_normal_game());
  EXPECT_NE(nullptr, alice->getStatInfo(100));
  EXPECT_EQ(nullptr, alice->getStatInfo(200)) << "a closed application is not given back";
  // ASSERT stops the test on a null record before the next line reads through it.
  ASSERT_NE(nullptr, alice->getCarrInfo(room->GetID()));
  EXPECT_EQ(fund_type(200), alice->getCarrInfo(room->GetID())->carry_bet);
  // Coming back uses the record up, so the room does not keep an old copy beside the live figures.
  EXPECT_EQ(0u, room->cache_seat.count(2001));
}

TEST_F(SeatingTest, AnotherRoomStartsHisSumsAfreshAndHisOwnRoomGivesThemBack) {
  TestDeZhouRoom* first = OpenRoom(Options());
  TestDeZhouRoom* second = OpenRoom(Options());
  // The second room needs its own id, because a player's carry records are told apart by room id.
  second->SetID(first->GetID() + 1);
  FakePlayer* alice = Player(2001);
  Enter(alice, first);
  GiveDistinctFigures(alice, first->GetID(), false);
  ASSERT_EQ(0, first->Leave(alice));

  // What he paid and was dealt at the first table is that table's: the second one's records
  // and final report start from nothing.
  Enter(alice, second);
  // Eight sums and a flag are joined into one string, so a single failure shows which of them was
  // carried over.
  EXPECT_EQ("0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 normal=0",
            alice->get_fuwu_cost().str(1) + " " + alice->get_insure_score().str(1) + " " +
                alice->get_inusre_buy().str(1) + " " + alice->get_inusre_pay().str(1) + " " +
                alice->get_inusre_win().str(1) + " " + alice->get_base_score().str(1) + " " +
                alice->get_small_blind().str(1) + " " + alice->get_big_blind().str(1) +
                " normal=" + std::to_string(alice->is_normal_game()));
  ASSERT_EQ(0, second->Leave(alice));
  // The record of the second room must be zero as well, or figures from the first table would be
  // counted at both.
  EXPECT_EQ(fund_type(0), second->cache_seat.at(2001).fuwu_cost);
  EXPECT_FALSE(second->cache_seat.at(2001).is_normal_game);

  Enter(alice, first);
  // The first room still has its own record, untouched by the visit to the second, and hands it
  // back on return.
  EXPECT_EQ(fund_type(1.7), alice->get_fuwu_cost());
  EXPECT_EQ(fund_type(18), alice->get_big_blind());
  EXPECT_TRUE(alice->is_normal_game());
}

TEST_F(SeatingTest, KicksReachOnlySeatedPlayersAndLostLinksShowOffline) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  FakePlayer* watcher = Player(2003);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 200);
  Enter(watcher, room);

  // Kick returns 0 for a watcher as it does for a seated player, so the return value tells
  // nothing; the check that he is still in the room does.
  EXPECT_EQ(0, room->Kick(2003, false));
  EXPECT_EQ(room, watcher->GetRoomObject());

  // The address is set before the link closes, because the notice to the others is built from it
  // with the last two parts masked.
  alice->login_data().set_ip("10.20.30.40");
  room->OnConnectClose(alice);
  EXPECT_FALSE(room->GetSeatData(1)->status_.test(SeatData::emStatus_Netstat));
  const auto offline = bob->Last<proto::CProtoNotifyOffLineState>(proto::NotifyOffLineState);
  EXPECT_EQ(1, offline.m_pos());
  EXPECT_EQ(0, offline.m_flag());
  EXPECT_EQ("10.20.*.*", offline.m_ip());
  EXPECT_EQ(0, alice->Count(proto::NotifyOffLineState));
  EXPECT_EQ(room, alice->GetRoomObject()) << "a seated player keeps his seat";

  // The state is set by hand to the final report. In it a lost link releases a seated player,
  // whereas Alice, whose link closed earlier, kept her seat.
  room->room_state_ = RoomInterface::emRoomState_FinalReport;
  room->OnConnectClose(bob);
  EXPECT_FALSE(core_.Holds(2002)) << "after the final report he is released";

  // Alice is offline but still seated, so the kick that passed over the watcher does release her.
  EXPECT_EQ(0, room->Kick(2001, false));
  EXPECT_FALSE(core_.Holds(2001));
}

}  // namespace
}  // namespace roomtest
