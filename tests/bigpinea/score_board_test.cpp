// Buy-in applications in the room: how a player comes to the table, the list, the expiry, the
// loading of granted top-ups; and the administrator's dismissal.

#include <string>

#include "bp_room_fixture.h"

namespace roomtest {
namespace {

// Puts buy-in applications into a room, either by sending the message or by writing the record
// directly, then moves the clock or calls the room and checks what became of them. An application
// lives in its player's records under the time it was made, and the player's apply time points at
// the current one, so both have to be set together. Later tests start from a granted top-up or a
// table with stacks, and follow the money between seat, account and fund record when a hand
// starts, a room is dismissed or a debit fails.
class ScoreBoardTest : public BpRoomTest {
 protected:
  // Options whose buy-ins the creator approves.
  static proto::CProtoPlayType Approved() {
    // With this flag set an application stays in Player_Apply until it is answered or expires;
    // with plain Options() the room grants it at once.
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_allow_enter(true);
    return options;
  }
  // Goes through the message handler, so the application is made the way a client makes it. It is
  // handled before the call returns, and tests read the result straight away.
  void Apply(FakePlayer* player, int gold) {
    proto::CProtoReqApplyScoreBoard apply;
    apply.set_gold(gold);
    Send(player, proto::ReqApplyScoreBoard, apply);
  }
  // Looks only at the record under the player's current apply time; -1 means there is none.
  static int State(PlayerInterface* player) {
    PlayerInterface::PlayerStatInfo* info = player->getStatInfo(player->get_apply_time());
    return info == nullptr ? -1 : info->state;
  }
};

TEST_F(ScoreBoardTest, AnApplicationNobodyAnswersIsRefusedAfter180Seconds) {
  BpRoom* room = OpenRoom(Approved());
  FakePlayer* applicant = Player(2001);
  Enter(applicant, room);
  Apply(applicant, 150);
  ASSERT_EQ(PlayerInterface::Player_Apply, State(applicant));

  // The two steps pin the limit exactly: still waiting at 179 s, refused at 180 s.
  AdvanceMs(179 * 1000L);
  EXPECT_EQ(PlayerInterface::Player_Apply, State(applicant));
  AdvanceMs(1000);
  EXPECT_EQ(PlayerInterface::TimeOut_Refuse, State(applicant));
  EXPECT_EQ(0, applicant->Last<proto::CProtoNotifyAckScoreBoard>(proto::NotifyAckScoreBoard).agree());
}

TEST_F(ScoreBoardTest, TheCreatorsOwnApplicationsAreNeitherListedNorTimedOut) {
  BpRoom* room = OpenRoom(Approved());
  FakePlayer* creator = Player(kCreator);
  FakePlayer* other = Player(2001);
  Enter(creator, room);
  Enter(other, room);
  // Written by hand so that the creator certainly holds a waiting application. Without the
  // matching apply time below, State() would not find it.
  PlayerInterface::PlayerStatInfo own{PlayerInterface::Player_Apply, 150, static_cast<int32_t>(room->Now())};
  creator->addStatInfo(own);
  creator->set_apply_time(own.apply_time);
  Apply(other, 120);

  proto::CProtoRspApplyScoreBoardList list;
  room->ApplyScoreBoardList(&list);
  ASSERT_EQ(1, list.item_size());
  EXPECT_EQ(2001, list.item(0).m_uid());
  EXPECT_EQ("120.0", list.item(0).m_gold());
  EXPECT_EQ(BigPineaRoom::kPlayType, list.item(0).m_game_id());
  EXPECT_TRUE(list.m_new_apply());

  // 20 s past the limit, so the other player's application expires in the same stretch in which
  // the creator's stays.
  AdvanceMs(200 * 1000L);
  EXPECT_EQ(PlayerInterface::Player_Apply, State(creator));
  EXPECT_EQ(PlayerInterface::TimeOut_Refuse, State(other));
}

TEST_F(ScoreBoardTest, ADepartedPlayersApplicationIsListedAndExpiresInHisRecord) {
  BpRoom* room = OpenRoom(Approved());
  // Indexing creates the record of a player who is not in the room. The reference is read again
  // after the clock moves, so the entry must stay in the map until the test ends.
  GameRoom::SeatDZ& left = room->cache_seat[2001];
  left.uid = 2001;
  left.nickname = "gone";
  const int32_t now = static_cast<int32_t>(room->Now());
  left.apply_dz[now] = PlayerInterface::PlayerStatInfo{PlayerInterface::Player_Apply, 150, now};

  proto::CProtoRspApplyScoreBoardList list;
  room->ApplyScoreBoardList(&list);
  ASSERT_EQ(1, list.item_size());
  EXPECT_EQ("gone", list.item(0).m_create_nick());
  // He has left the table, so the entry names him but carries no seat.
  EXPECT_FALSE(list.item(0).has_seatno());
  EXPECT_TRUE(list.m_new_apply());

  AdvanceMs(179 * 1000L);
  EXPECT_EQ(PlayerInterface::Player_Apply, left.apply_dz[now].state);
  AdvanceMs(1000);
  EXPECT_EQ(PlayerInterface::TimeOut_Refuse, left.apply_dz[now].state);
}

TEST_F(ScoreBoardTest, HowAPlayerComesToTheTable) {
  BpRoom* room = OpenRoom(Options());  // buy-ins of 100 to 200
  FakePlayer* player = Player(2001, 300);
  Enter(player, room);
  fund_type gold = 0;
  // Stood up with 500 and holding 300 now: he applies for the 500.
  room->leave_fond_mids_[2001] = 500;
  // The amount is what he stood up with, neither cut to the 200 maximum nor to the 300 he holds.
  EXPECT_EQ(GameRoom::kPopApply, room->CheckPopScoreBoard(player, &gold));
  EXPECT_EQ("500.0", gold.str(1));
  // The remembered stack would otherwise still be there for the cases below, which are about the
  // application alone.
  room->leave_fond_mids_.erase(2001);

  const int32_t now = static_cast<int32_t>(room->Now());
  // With a fund of 300 and buy-ins of 100 to 200: a waiting 150 fits and keeps waiting; a waiting
  // 250 is over the maximum, so it is refused and he applies anew; an agreed 150 seats him; an
  // agreed 400 is beyond both limits, so he applies anew but the record keeps its state.
  struct Case {
    int state;
    fund_type applied;
    int expected;
    int state_after;
  } cases[] = {
      {PlayerInterface::Player_Apply, 150, GameRoom::kPopWait, PlayerInterface::Player_Apply},
      {PlayerInterface::Player_Apply, 250, GameRoom::kPopApply, PlayerInterface::Create_Refuse},
      {PlayerInterface::Create_Agree, 150, GameRoom::kPopSeatNow, PlayerInterface::Create_Agree},
      {PlayerInterface::Auto_Agree, 400, GameRoom::kPopApply, PlayerInterface::Auto_Agree},
  };
  for (const Case& c : cases) {
    // Each case uses the same timestamp, so its record has to take the place of the previous one:
    // the third expects Create_Agree right after the second left Create_Refuse.
    PlayerInterface::PlayerStatInfo info{c.state, c.applied, now};
    player->addStatInfo(info);
    player->set_apply_time(now);
    gold = 0;
    EXPECT_EQ(c.expected, room->CheckPopScoreBoard(player, &gold)) << c.applied;
    EXPECT_EQ(c.state_after, State(player)) << c.applied;
  }
}

TEST_F(ScoreBoardTest, AGrantDuringAHandIsLoadedAtTheNextHandStart) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* player = Player(2001);
  Seat(room, player, 1, 150);
  // Set directly, with no debit, so this test follows the chips at the table and not the account.
  room->GetSeatData(1)->add_score_ = 200;

  room->OnLoadScoreBoard();

  // 150 on the table plus the 200 waiting. The pending amount must drop to zero, or the next hand
  // start would add it again.
  EXPECT_EQ("350.0", room->GetSeatData(1)->final_score_.str(1));
  EXPECT_EQ("0.0", room->GetSeatData(1)->add_score_.str(1));
  // The hand's buy-in figure counts just the 200 loaded now, not the whole 350.
  EXPECT_EQ("200.0", room->GetPokerData(1)->m_data_dz.bubi.str(1));
  EXPECT_TRUE(room->GetPokerData(1)->m_data_dz.load_score);
  EXPECT_EQ("200.0", player->get_player_record_one().bubi.str(1));
  EXPECT_EQ("350.0", player->get_final_score().str(1));
}

TEST_F(ScoreBoardTest, GmDismissalBeforeTheStartRefundsEveryoneAndWritesNoRecord) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* seated = Player(2001);
  FakePlayer* watcher = Player(2002);
  Seat(room, seated, 1, 150);
  Enter(watcher, room);
  int dismissals = 0;
  // The watcher has no seat, so his count shows that the notice reaches more than the seated
  // players, and reaches him once.
  watcher->on_receive = [&dismissals](int cmd) {
    if (cmd == proto::NotifyDismissRoom) ++dismissals;
  };

  room->GmDismiss();

  EXPECT_EQ(1, dismissals);
  // The 150 he sat down with is back on top of the 850 left in his account.
  EXPECT_EQ("1000.0", ledger_.Fund(2001, kClub).str(1));
  EXPECT_EQ(0, room->GetSeatPlayerCount());
  ASSERT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(room, core_.freed_rooms[0]);
}

TEST_F(ScoreBoardTest, AFailedRefundKeepsItsFundRecordAndTheDismissalGoesOn) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* paid = Player(2001);
  Seat(room, paid, 1, 150);
  // A player of another club: his refund into this club cannot be booked.
  FakePlayer* stranger = NewPlayer(2002, 1000, kClub + 1);
  Enter(stranger, room);
  ASSERT_EQ(0, room->SitDown(stranger, 2));
  room->GetSeatData(2)->final_score_ = 120;
  // The records match the two stacks, 150 and 120, so that one can be seen to go and the other to
  // stay.
  Player::SetRedisPlayerFund(kClub, 2001, 150, 0);
  Player::SetRedisPlayerFund(kClub, 2002, 120, 0);

  room->GmDismiss();

  EXPECT_EQ("1000.0", ledger_.Fund(2001, kClub).str(1));
  EXPECT_EQ(0u, ledger_.records().count(AccountStore::TableFundKey(kClub, 2001, 0)));
  // The 120 was not paid out, so the record remains as the claim to it, although the seat is
  // emptied and the room freed.
  EXPECT_EQ(1u, ledger_.records().count(AccountStore::TableFundKey(kClub, 2002, 0)));
  EXPECT_EQ(nullptr, room->GetSeatData(2)->player_);
  EXPECT_EQ(1u, core_.freed_rooms.size());
}

// A first buy-in whose debit his account refuses gives the seat taken for it back at once,
// paying nothing and telling nobody else; once his account takes it, the same buy-in (his own
// application, or the creator's approval of the one that still waits) seats him for one debit.
TEST_F(ScoreBoardTest, ABuyInHisAccountRefusesLeavesNoSeatBehind) {
  for (const bool approval : {false, true}) {
    SCOPED_TRACE(approval ? "the creator's approval" : "an automatic approval");
    // Each pass has its own ids, 2000 to 2002 and then 3000 to 3002, so no balance or record of
    // the first reaches the second.
    const uid_type creator_mid = approval ? 3000 : 2000;
    const int mid = static_cast<int>(creator_mid) + 2;
    BpRoom* room = OpenRoom(approval ? Approved() : Options(), creator_mid);
    FakePlayer* creator = Player(creator_mid);
    FakePlayer* seated = Player(creator_mid + 1);
    FakePlayer* newcomer = Player(mid);
    Enter(creator, room);
    Seat(room, seated, 1, 150);
    Enter(newcomer, room);
    if (approval) Apply(newcomer, 150);
    // Called twice. On the approval path the second call answers the same application again, which
    // works only if the failed debit left it waiting.
    const auto buy_in = [&] {
      if (!approval) return Apply(newcomer, 150);
      proto::CProtoReqAckScoreBoard approve;
      approve.set_agree(1);
      approve.set_mid(mid);
      Send(creator, proto::ReqAckScoreBoard, approve);
    };

    // Only the newcomer's account fails, and only for this one attempt.
    ledger_.SetFailingFor(mid, true);
    buy_in();
    ledger_.SetFailingFor(mid, false);
    const auto refused = newcomer->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, refused.err()) << "his fund covers it: try again";
    EXPECT_EQ(0, refused.seatno());
    EXPECT_EQ(0, newcomer->GetSeat());
    EXPECT_EQ(nullptr, room->GetSeatData(2)->player_);
    // The seat was held for a moment during the attempt, yet the seated player hears neither of
    // its taking nor of its release.
    EXPECT_EQ(0, seated->Count(proto::NotifyPlayerSitDown));
    EXPECT_EQ(0, seated->Count(proto::NotifyPlayerSitUp));
    EXPECT_EQ("1000.0", ledger_.Fund(mid, kClub).str(1));
    // A record left here would claim 150 that never left his account.
    EXPECT_EQ(0u, ledger_.records().count(AccountStore::TableFundKey(kClub, mid, 0)));

    buy_in();
    EXPECT_EQ(0, newcomer->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown).err());
    EXPECT_EQ(2, newcomer->GetSeat());
    EXPECT_EQ(1, seated->Count(proto::NotifyPlayerSitDown));
    // 1000 less 150; a second debit would show 700.
    EXPECT_EQ("850.0", ledger_.Fund(mid, kClub).str(1)) << "one debit";
    EXPECT_EQ("150.0", room->GetSeatData(2)->final_score_.str(1));
  }
}

}  // namespace
}  // namespace roomtest
