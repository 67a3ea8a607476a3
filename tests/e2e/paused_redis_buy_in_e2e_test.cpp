// Buy-ins met by a paused Redis, through the real server program: while a hold'em hand runs, the
// Redis of the test's own is frozen (SIGSTOP), and the creator approves one member's buy-in
// 2.5 s into the pause, buys in himself (he needs nobody's approval) and approves a seated
// member's top-up; just after Redis is thawed, while the server has not yet seen it answer, he
// approves a second member's buy-in. None of them may leave a seat the table was not told of or
// a debit without one: each player is told to try again, and once Redis is back the normal
// path (the creator's approval of the application that still waits, the creator's own buy-in
// again) takes each buy-in within seconds. Then each newcomer was announced to the table once
// and debited once, and after a stop and a start (whose refund gives every stack back) every
// unit the five players held is theirs.
//
// The answers the players got and how long after the thaw each buy-in was taken are printed.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/game_client.pb.h"
#include "e2e/holdem_fixture.h"
#include "e2esupport/server_process.h"
#include "support/eventually.h"
#include "tools/scripted_client.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr int kBuyInType = 3;  // a buy-in's (and a top-up's) occasion in gold_log
constexpr int kTopUp = 50;
// When the creator approves the first buy-in, counted from the pause, and the longest a buy-in
// may take once Redis is thawed.
constexpr milliseconds kApprovedIntoThePause{2500};
constexpr seconds kTakenAfterTheThaw{5};

class PausedRedisBuyInE2eTest : public HoldemE2eTest {
 protected:
  void SetUp() override {
    HoldemE2eTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(OnOwnRedis(&own_, &error)) << error;
  }

  int D() const { return players_.creator + 3; }  // approved 2.5 s into the pause
  int E() const { return players_.creator + 4; }  // approved just after the thaw
  std::vector<int> Others() const override { return {D(), E()}; }
  std::vector<int> Everybody() const {
    return {players_.creator, players_.a, players_.b, D(), E()};
  }
  double FundOf(int mid) {
    const std::string fund = Fund(mid);
    return fund.empty() ? -1 : std::stod(fund);
  }
  // The buy-in rows of `mid` in gold_log: how many, and what they took.
  std::string BuyInRows(int mid) {
    return QueryScalar(
        "SELECT CONCAT(COUNT(*), ' rows of ', COALESCE(SUM(`change`), 0)) FROM "
        "`vantor_app_log`.`gold_log` WHERE `club_id` = " +
        Id(players_.club) + " AND `mid` = " + Id(mid) + " AND `type` = " + Id(kBuyInType) + ";");
  }

  // The seat notices (349) `to` received about `about`.
  std::vector<proto::CProtoNotifyPlayerSitDown> SeatNotices(int to, int about) const {
    std::vector<proto::CProtoNotifyPlayerSitDown> notices;
    for (const auto& notice : site_.Replies<proto::CProtoNotifyPlayerSitDown>(
             to, proto::NotifyPlayerSitDown)) {
      if (notice.mid() == about) notices.push_back(notice);
    }
    return notices;
  }
  int Count(int mid, int cmd) const {
    int n = 0;
    for (const standin::Delivery& d : gateway_.ForPlayer(mid)) n += d.cmd == cmd ? 1 : 0;
    return n;
  }
  // How many times the creator was asked to answer `applicant`'s application (342).
  int AskedAbout(int applicant) const {
    int n = 0;
    for (const auto& notice : site_.Replies<proto::CProtoNotifyApplyScoreBoard>(
             players_.creator, proto::NotifyApplyScoreBoard)) {
      n += notice.mid() == applicant ? 1 : 0;
    }
    return n;
  }

  // `mid` logs in, looks the room up, joins it and applies for the buy-in, which waits for the
  // creator.
  void JoinAndApply(standin::ScriptedClient& client, int room, int mid) {
    client.LogIn(mid);
    proto::CProtoReqQueryRoomInfo query;
    query.set_m_room_id(room);
    auto found = client.AskFor<proto::CProtoRspQueryRoomInfo>(mid, proto::ReqQueryRoomInfo, query,
                                                              proto::RspQueryRoomInfo);
    ASSERT_TRUE(found != nullptr && found->m_errcode() == 0) << mid << " did not find the room";
    proto::CProtoReqJoinRoom join;
    join.set_desk_id(room);
    standin::FillClientVersion(join.mutable_m_clientversion());
    auto joined =
        client.AskFor<proto::CProtoRspJoinRoom>(mid, proto::ReqJoinRoom, join, proto::RspJoinRoom);
    ASSERT_TRUE(joined != nullptr && joined->m_errorcode() == 0) << mid << " did not join";
    ASSERT_EQ(0, Apply(client, mid, standin::kHoldemBuyIn)) << mid << "'s application";
    ASSERT_TRUE(gateway_.WaitFor([&] { return AskedAbout(mid) == 1; }));
  }
  // `mid` applies for `gold`: the answer (341), -1 when none came.
  int Apply(standin::ScriptedClient& client, int mid, int gold) {
    proto::CProtoReqApplyScoreBoard apply;
    apply.set_gold(gold);
    auto answer = client.AskFor<proto::CProtoRspApplyScoreBoard>(
        mid, proto::ReqApplyScoreBoard, apply, proto::RspApplyScoreBoard);
    return answer == nullptr ? -1 : answer->err();
  }
  // The creator approves `mid`'s first buy-in: the seat notice `mid` gets about himself, err -1
  // when none came.
  proto::CProtoNotifyPlayerSitDown Approve(standin::ScriptedClient& client, int mid) {
    const size_t before = SeatNotices(mid, mid).size();
    SendApproval(client, mid);
    proto::CProtoNotifyPlayerSitDown told;
    told.set_err(-1);
    if (gateway_.WaitFor([&] { return SeatNotices(mid, mid).size() > before; })) {
      told = SeatNotices(mid, mid)[before];
    }
    return told;
  }
  // The creator approves seated `mid`'s top-up: whether it was carried out (346 to `mid`), not
  // when the creator is asked again instead.
  bool ApproveTopUp(standin::ScriptedClient& client, int mid) {
    const int acks = Count(mid, proto::NotifyAckScoreBoard);
    const int asked = AskedAbout(mid);
    SendApproval(client, mid);
    gateway_.WaitFor(
        [&] { return Count(mid, proto::NotifyAckScoreBoard) > acks || AskedAbout(mid) > asked; });
    return Count(mid, proto::NotifyAckScoreBoard) > acks;
  }
  void SendApproval(standin::ScriptedClient& client, int mid) {
    proto::CProtoReqAckScoreBoard approve;
    approve.set_agree(1);
    approve.set_mid(mid);
    client.Send(players_.creator, proto::ReqAckScoreBoard, approve);
  }

  // The last seat notice `mid` got about himself, as text.
  std::string Told(int mid) const {
    const std::vector<proto::CProtoNotifyPlayerSitDown> notices = SeatNotices(mid, mid);
    if (notices.empty()) return "no seat notice";
    return Told(notices.back());
  }
  static std::string Told(const proto::CProtoNotifyPlayerSitDown& notice) {
    return "seat notice err " + std::to_string(notice.err()) + " seat " +
           std::to_string(notice.seatno());
  }

  OwnRedis own_{true};
};

TEST_F(PausedRedisBuyInE2eTest, NoBuyInLeavesAHiddenSeatOrADebitWithoutASeat) {
  Table table(*this, own_.ep);
  ASSERT_NO_FATAL_FAILURE(Open(table));
  ServerProcess& server = table.server;
  standin::ScriptedClient& client = table.client;
  const std::ostringstream& log = table.log;
  const int d = D();
  const int e = E();
  const int room = table.session.game().room;
  ASSERT_NO_FATAL_FAILURE(JoinAndApply(client, room, d)) << log.str();
  ASSERT_NO_FATAL_FAILURE(JoinAndApply(client, room, e)) << log.str();
  ASSERT_EQ(0, Apply(client, players_.a, kTopUp)) << "A's top-up waits for the creator";

  // The first hand runs; Redis is frozen.
  own_.server.Pause();
  const Clock::time_point frozen = Clock::now();
  std::this_thread::sleep_for(kApprovedIntoThePause);
  const proto::CProtoNotifyPlayerSitDown d_refused = Approve(client, d);
  EXPECT_EQ(proto::ERROR_SERVER_ERROR, d_refused.err()) << log.str();
  EXPECT_EQ(0, d_refused.seatno());
  EXPECT_TRUE(gateway_.WaitFor([&] { return AskedAbout(d) == 2; }))
      << "the creator is asked again: D's application still waits";
  const int d_again = Apply(client, d, standin::kHoldemBuyIn);
  EXPECT_EQ(proto::ERROR_APPLY_EXIST, d_again);
  const int creator_refused = Apply(client, players_.creator, standin::kHoldemBuyIn);
  EXPECT_EQ(proto::ERROR_SERVER_ERROR, creator_refused);
  EXPECT_FALSE(ApproveTopUp(client, players_.a)) << "no top-up without Redis";
  std::cout << "[ answers ] during the pause: D approved, " << Told(d_refused)
            << "; D applies again, " << d_again << "; the creator's own buy-in, "
            << creator_refused << " and " << Told(players_.creator)
            << "; A's top-up approved, the creator asked about it " << AskedAbout(players_.a)
            << " times" << std::endl;

  own_.server.Resume();
  const Clock::time_point thawed = Clock::now();
  const proto::CProtoNotifyPlayerSitDown e_first = Approve(client, e);
  const double e_answered = Seconds(Clock::now() - thawed);
  std::cout << "[ answers ] Redis frozen for " << Seconds(thawed - frozen)
            << " s; E approved just after the thaw, answered " << e_answered << " s after it: "
            << Told(e_first) << std::endl;
  EXPECT_TRUE(e_first.err() == 0 || e_first.err() == proto::ERROR_SERVER_ERROR) << Told(e_first);

  // The normal path, tried again until each is taken once Redis is back.
  struct BuyIn {
    const char* who;
    std::function<bool()> attempt;  // true once it was taken
    double taken_after = -1;        // seconds after the thaw
  };
  std::vector<BuyIn> buy_ins = {
      {"D's approval", [&] { return Approve(client, d).err() == 0; }},
      {"E's approval", [&] { return Approve(client, e).err() == 0; },
       e_first.err() == 0 ? e_answered : -1},
      {"the creator's own buy-in",
       [&] { return Apply(client, players_.creator, standin::kHoldemBuyIn) == 0; }},
      {"A's top-up", [&] { return ApproveTopUp(client, players_.a); }},
  };
  for (bool all = false; !all && Clock::now() - thawed < 2 * kTakenAfterTheThaw;) {
    all = true;
    for (BuyIn& b : buy_ins) {
      if (b.taken_after < 0 && b.attempt()) b.taken_after = Seconds(Clock::now() - thawed);
      all = all && b.taken_after >= 0;
    }
    if (!all) std::this_thread::sleep_for(milliseconds(100));
  }
  for (const BuyIn& b : buy_ins) {
    std::cout << "[ figure ] " << b.who << " taken " << b.taken_after << " s after the thaw"
              << std::endl;
    EXPECT_GE(b.taken_after, 0) << b.who << " was never taken\n" << server.Log();
    EXPECT_LE(b.taken_after, Seconds(kTakenAfterTheThaw)) << b.who;
  }

  // Each newcomer was announced to the table once, never stood up from a seat it did not see,
  // and debited once; A's top-up was taken once.
  for (int mid : {d, e, players_.creator}) {
    int announced = 0;
    for (const auto& notice : SeatNotices(players_.b, mid)) announced += notice.err() == 0 ? 1 : 0;
    EXPECT_EQ(1, announced) << mid << "'s seat notices to B";
  }
  EXPECT_EQ(0, Count(players_.b, proto::NotifyPlayerSitUp)) << "nobody stood up";
  const std::string one_buy_in = "1 rows of -" + std::to_string(standin::kHoldemBuyIn) + ".0";
  const std::string with_top_up =
      "2 rows of -" + std::to_string(standin::kHoldemBuyIn + kTopUp) + ".0";
  // The rows come through the logger: waited for, each as it must end.
  testsupport::Eventually(
      [&] {
        return BuyInRows(d) == one_buy_in && BuyInRows(e) == one_buy_in &&
               BuyInRows(players_.creator) == one_buy_in && BuyInRows(players_.a) == with_top_up;
      },
      seconds(10));
  EXPECT_EQ(one_buy_in, BuyInRows(d));
  EXPECT_EQ(one_buy_in, BuyInRows(e));
  EXPECT_EQ(one_buy_in, BuyInRows(players_.creator));
  EXPECT_EQ(with_top_up, BuyInRows(players_.a));
  EXPECT_DOUBLE_EQ(1000.0 - standin::kHoldemBuyIn, FundOf(d));
  EXPECT_DOUBLE_EQ(1000.0 - standin::kHoldemBuyIn, FundOf(e));
  EXPECT_DOUBLE_EQ(1000.0 - standin::kHoldemBuyIn - kTopUp, FundOf(players_.a));

  // A stop and the next start, whose refund gives every stack back: the books are exact.
  ASSERT_NO_FATAL_FAILURE(RestartOnce(server, own_.ep));
  double total = 0;
  std::string funds;
  for (int mid : Everybody()) {
    total += FundOf(mid);
    funds += " " + std::to_string(FundOf(mid));
  }
  EXPECT_NEAR(5000.0, total, 1e-6) << funds;
}

}  // namespace
}  // namespace e2e
