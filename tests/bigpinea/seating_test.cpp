// Entering, seating, standing up and leaving: the views on the way in, the record of a stay,
// deferred stand-ups, the refund of the stack and kicks.

#include <string>
#include <utility>

#include "bp_room_fixture.h"
#include "harness/departed_record.h"

namespace roomtest {
namespace {

// Takes players through a stay in the room: entering, losing the connection, standing up, leaving,
// coming back and being kicked. Most tests start from a table of seated players with 200 each, act
// through a message or a direct room call, and then compare what the player himself is told with
// what the others are told. What a player leaves behind moves from his own object into the room's
// cache_seat and returns from there on his next entry. Money is followed through the ledger, whose
// fund record must last exactly as long as the stack is unpaid.
class SeatingTest : public BpRoomTest {
 protected:
  size_t RefundCalls(int mid) {
    size_t n = 0;
    for (const Ledger::Call& call : ledger_.calls()) {
      n += call.mid == mid && call.op == "fund" && call.type == 4 ? 1 : 0;
    }
    return n;
  }
  // Matches the id's digits anywhere in a key, so a record of whatever kind counts. The ids at the
  // table must therefore not be contained in one another.
  bool HasFundRecord(int mid) {
    for (const auto& [key, amount] : ledger_.records()) {
      if (key.find(std::to_string(mid)) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(SeatingTest, AFirstEntryShowsTheRoomAndTheOthersWithMaskedAddresses) {
  BpRoom* room = SeatedRoom(1);
  // Both addresses are set before the guest enters, because the views are built on entry.
  At(1)->login_data().set_ip("10.20.30.40");
  FakePlayer* guest = Player(2001);
  guest->login_data().set_ip("172.16.5.6");
  Enter(guest, room);
  EXPECT_EQ(guest->Last<proto::CProtoRspJoinRoom>(proto::RspJoinRoom).m_errorcode(), 0);
  auto enter = guest->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom);
  EXPECT_EQ(enter.m_state(), 25);
  EXPECT_FALSE(enter.m_curline());
  EXPECT_EQ(enter.m_time(), 1800);  // not started: counting down to the idle dismissal
  auto others = guest->Last<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe);
  EXPECT_EQ(others.type(), 0);
  // The list holds the seated player and the guest himself. Others' addresses lose their last two
  // parts; his own is shown whole.
  ASSERT_EQ(others.info_size(), 2);
  EXPECT_EQ(others.info(0).m_ip(), "10.20.*.*");
  EXPECT_EQ(others.info(0).m_score(), "200.0");
  EXPECT_EQ(others.info(1).m_ip(), "172.16.5.6");  // his own
  auto seated = guest->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  EXPECT_EQ(seated.seatno(), 1);
  EXPECT_EQ(seated.info().m_ip(), "10.20.*.*");
  // The masking works in the other direction too: the seated player gets the newcomer's card with
  // a shortened address.
  auto card = At(1)->Last<proto::CProtoNotifyAddPlayer>(proto::NotifyAddPlayer);
  EXPECT_EQ(card.m_userid(), 2001);
  EXPECT_EQ(card.m_ip(), "172.16.*.*");
  EXPECT_EQ(guest->Count(proto_bigpinea::NotifyTableShotBP), 1);
  EXPECT_EQ(guest->Count(proto_bigpinea::RspReconnectBP), 0);  // no hand runs

  AdvanceMs(600 * 1000);
  // A second guest shows that the countdown belongs to the room and does not restart per entry:
  // 1800 less the 600 s gone is 1200.
  Enter(Player(2002), room);
  EXPECT_EQ(core_.GetPlayer(2002)->GetUID(), 2002u);
  auto later = static_cast<FakePlayer*>(core_.GetPlayer(2002))
                   ->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom);
  EXPECT_EQ(later.m_time(), 1200);
}

TEST_F(SeatingTest, AReconnectingPlayerGetsHisHandAndWhatIsLeftOfHisTurn) {
  BpRoom* room = SeatedRoom(3);
  StartRoom(room);
  // These 3 s pass before seat 2's turn begins; only the next 7 s count against it.
  AdvanceMs(3000);
  AdvanceMs(7000);  // seat 2 on turn for 7 of its 20 s
  room->OnConnectClose(At(2));
  EXPECT_EQ(At(1)->Last<proto::CProtoNotifyOffLineState>(proto::NotifyOffLineState).m_flag(), 0);
  // Taken before he returns, so that a card sent because of the return would show.
  const int others_cards = At(1)->Count(proto::NotifyAddPlayer);
  Enter(At(2), room);
  EXPECT_EQ(At(1)->Count(proto::NotifyAddPlayer), others_cards);  // no new card for a return
  EXPECT_TRUE(At(2)->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom).m_curline());
  EXPECT_EQ(At(2)->Last<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe).type(), 1);
  auto snapshot = At(2)->Last<proto_bigpinea::CProtoNotifyTableShotBP>(
      proto_bigpinea::NotifyTableShotBP);
  ASSERT_EQ(snapshot.m_curopinfo_size(), 1);
  EXPECT_EQ(snapshot.m_curopinfo(0).m_iseatno(), 2);
  // What is left of the turn, 20 less 7, and not a fresh 20: dropping the connection wins no time.
  EXPECT_EQ(snapshot.m_curopinfo(0).m_ioptime(), 13);
  EXPECT_EQ(snapshot.m_iseatno(), 2);
  auto own = At(2)->Last<proto_bigpinea::CProtoRspReconnectBP>(proto_bigpinea::RspReconnectBP);
  EXPECT_EQ(own.m_cardinfo().m_holdcard_size(), 5);
  EXPECT_EQ(At(1)->Last<proto::CProtoNotifyOffLineState>(proto::NotifyOffLineState).m_flag(), 1);
  // He kept his seat throughout; the connection closing only changed the flag the others see, to 0
  // and then back to 1.
  EXPECT_EQ(room->GetSeatData(2)->player_, At(2));
}

TEST_F(SeatingTest, StandingUpDuringAHandIsDeferredUntilItEnds) {
  BpRoom* room = SeatedRoom(3);
  StartRoom(room);
  // Send returns 0 because the request was handled; the refusal itself comes in the notice, as
  // -94.
  ASSERT_EQ(0, Send(At(2), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  auto refused = At(2)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp);
  EXPECT_EQ(refused.err(), -94);
  EXPECT_EQ(refused.seatno(), 2);
  // The wish is remembered as a flag while he stays in the seat, and the others hear nothing yet.
  EXPECT_TRUE(room->GetPokerData(2)->m_data_bp.is_auto_situp);
  EXPECT_EQ(room->GetSeatData(2)->player_, At(2));
  EXPECT_EQ(At(1)->Count(proto::NotifyPlayerSitUp), 0);

  // Leaving is put off in the same way but under its own flag, and he remains in the room as well
  // as in the seat.
  EXPECT_EQ(room->Leave(At(3)), -94);
  EXPECT_TRUE(room->GetPokerData(3)->m_data_bp.is_auto_leave);
  EXPECT_NE(room->GetPlayer(1003), nullptr);
}

TEST_F(SeatingTest, AFantasyHandOwedKeepsAPlayerWithChipsSeated) {
  BpRoom* room = SeatedRoom(2);
  // Set by hand with no hand running, so the refusal comes from the fantasy hand owed; its code,
  // -258, differs from the -94 given during a hand.
  room->fantasy_count = 1;
  room->GetSeatData(1)->status_.set(SeatData::emStatus_Ready);
  EXPECT_EQ(room->SitUp(At(1), 0), -258);
  EXPECT_TRUE(room->GetPokerData(1)->m_data_bp.is_auto_situp);
  room->GetSeatData(2)->status_.set(SeatData::emStatus_Ready);
  room->GetSeatData(2)->final_score_ = 0;  // nothing to play with: free to go
  EXPECT_EQ(room->SitUp(At(2), 0), 0);
}

TEST_F(SeatingTest, StandingUpPaysTheStackAndPendingTopUpBack) {
  BpRoom* room = SeatedRoom(2);
  room->GetSeatData(1)->add_score_ = 50;
  // Read after the 200 stack was bought, so the refund shows as exactly 200 plus the pending 50.
  const fund_type before = ledger_.Fund(1001, kClub);
  ASSERT_EQ(0, Send(At(1), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  EXPECT_EQ(ledger_.Fund(1001, kClub), before + 250);
  EXPECT_EQ(At(2)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err(), 0);
  EXPECT_EQ(room->GetSeatData(1)->player_, nullptr);
  EXPECT_EQ(At(1)->GetSeat(), 0);
  // The money is back in the account; a record still standing would claim it a second time.
  EXPECT_FALSE(HasFundRecord(1001));
}

TEST_F(SeatingTest, AFailedRefundKeepsThePlayerSeatedAndHisFundRecord) {
  BpRoom* room = SeatedRoom(2);
  // Written here so that there is a record to lose; the check below makes sure that finding it
  // later means it was kept.
  Player::SetRedisPlayerFund(kClub, 1001, 200, 0);
  ASSERT_TRUE(HasFundRecord(1001));
  ledger_.SetFailingFor(1001, true);
  ASSERT_EQ(0, Send(At(1), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  ledger_.SetFailingFor(1001, false);
  EXPECT_EQ(At(1)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err(), -100);
  EXPECT_TRUE(HasFundRecord(1001));
  // Nothing may be half done when the refund fails: the seat, the 200 chips and the record stay
  // together, and the others are not told he stood up.
  EXPECT_EQ(room->GetSeatData(1)->player_, At(1));
  EXPECT_EQ(room->GetSeatData(1)->final_score_, 200);
  EXPECT_EQ(At(2)->Count(proto::NotifyPlayerSitUp), 0);
}

// What the room keeps of a player who leaves, to the field: every figure he leaves with but the
// insurance figures of a game without insurance, and his carry amount only beside an
// application on record.
TEST_F(SeatingTest, TheDepartedRecordKeepsHisFiguresButInsuranceAndAnUnappliedCarry) {
  BpRoom* room = OpenRoom(Options());
  struct Case {
    uid_type mid;
    bool applied;
    const char* carry;  // the record's carry amount line
  };
  for (const Case& c : {Case{2001, true, "carry_bet=250.0"}, Case{2002, false, "carry_bet=0.0"}}) {
    SCOPED_TRACE(c.carry);
    FakePlayer* leaver = Player(c.mid);
    Enter(leaver, room);
    // Each figure gets its own value, so one stored in the wrong field changes the text compared
    // below.
    GiveDistinctFigures(leaver, room->GetID(), c.applied);
    ASSERT_EQ(room->Leave(leaver), 0);

    std::string expected = RecordOfDistinctFigures(c.mid, room->GetID(), c.applied);
    const std::pair<std::string, std::string> differences[] = {
        {"carry_bet=250.0", c.carry},
        {"insure_buy=6.0\ninsure_pay=8.5\ninsure_win=3.0",
         "insure_buy=0.0\ninsure_pay=0.0\ninsure_win=0.0"}};
    // Each text to be replaced must occur in the full record, as a failed find would make replace
    // throw. For the player with an application the carry line is replaced by itself, so only the
    // insurance lines differ.
    for (const auto& [kept, written] : differences) {
      expected.replace(expected.find(kept), kept.size(), written);
    }
    ASSERT_EQ(room->cache_seat.count(c.mid), 1u);
    EXPECT_EQ(Describe(room->cache_seat.at(c.mid)), expected);
    // Leaving also takes the carry entry for this room off the player.
    EXPECT_EQ(leaver->getCarrInfo(room->GetID()), nullptr);
  }
}

TEST_F(SeatingTest, AReturningPlayerGetsHisStayBackButNotHisCancelledApplications) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* guest = Player(2001);
  Enter(guest, room);
  guest->set_final_score(120);
  guest->set_bubi(200);
  guest->set_win_score(-80);
  // The applications are told apart by their times, 1000 and 1001.
  PlayerInterface::PlayerStatInfo pending{PlayerInterface::Player_Apply, 100, 1000};
  PlayerInterface::PlayerStatInfo cancelled{PlayerInterface::Player_Cancel, 150, 1001};
  guest->addStatInfo(pending);
  guest->addStatInfo(cancelled);
  ASSERT_EQ(room->Leave(guest), 0);
  ASSERT_EQ(room->cache_seat.count(2001), 1u);
  // The cancelled one is still in the stored record, so it is the return that drops it.
  EXPECT_EQ(room->cache_seat[2001].apply_dz.size(), 2u);
  // Wiped from the player, so whatever he has after entering again can only have come from the
  // room.
  guest->getAllStatInfo().clear();
  guest->set_final_score(0);

  Enter(guest, room);
  // The stored record is used up by the return and no longer stands beside the live player.
  EXPECT_EQ(room->cache_seat.count(2001), 0u);
  EXPECT_EQ(guest->get_final_score(), 120);
  EXPECT_EQ(guest->get_bubi(), 200);
  EXPECT_EQ(guest->get_win_score(), -80);
  ASSERT_EQ(guest->getAllStatInfo().size(), 1u);
  EXPECT_EQ(guest->getAllStatInfo().begin()->second.state, PlayerInterface::Player_Apply);
  // Points at the surviving application, not at the later cancelled one.
  EXPECT_EQ(guest->get_apply_time(), 1000);
}

TEST_F(SeatingTest, AnotherRoomStartsHisFeesAndAntesAfresh) {
  BpRoom* first = OpenRoom(Options());
  BpRoom* second = OpenRoom(Options());
  // The second table gets an id of its own, so the two count as different rooms.
  second->SetID(first->GetID() + 1);
  FakePlayer* guest = Player(2001);
  Enter(guest, first);
  GiveDistinctFigures(guest, first->GetID(), false);
  ASSERT_EQ(first->Leave(guest), 0);

  // The second table's records and final report show nothing of what he paid at the first.
  Enter(guest, second);
  EXPECT_EQ(guest->get_fuwu_cost(), 0);
  EXPECT_EQ(guest->get_base_score(), 0);
  EXPECT_FALSE(guest->is_normal_game());
  ASSERT_EQ(second->Leave(guest), 0);
  // What the second room stores on his leaving is also free of the first room's fees.
  EXPECT_EQ(second->cache_seat.at(2001).fuwu_cost, 0);

  Enter(guest, first);
  // The first room kept its own record meanwhile, so the 1.7 comes back unchanged by the visit
  // elsewhere.
  EXPECT_EQ(guest->get_fuwu_cost(), fund_type(1.7));
  EXPECT_TRUE(guest->is_normal_game());
}

TEST_F(SeatingTest, AKickReleasesASeatedPlayerAndBlacklistsOnRequest) {
  BpRoom* room = SeatedRoom(1);
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  EXPECT_EQ(room->Kick(2001, true), 0);
  EXPECT_NE(room->GetPlayer(2001), nullptr);  // a watcher is only blacklisted
  EXPECT_EQ(room->blacklisk_.count(2001), 1u);
  // Counted just before the second kick, so the difference of one belongs to the seated player
  // alone.
  const size_t released = core_.left.size();
  EXPECT_EQ(room->Kick(1001, false), 0);
  EXPECT_EQ(core_.left.size(), released + 1);
  // Without the request he is released but not barred.
  EXPECT_EQ(room->blacklisk_.count(1001), 0u);
}

}  // namespace
}  // namespace roomtest
