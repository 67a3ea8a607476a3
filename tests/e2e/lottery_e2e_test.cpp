// A whole lottery game through the real server program: a play type 27 server opens the
// lottery room of the official club, two players watch and bet in the first window against a
// system banker, the round settles and every record runs on the real schema; a graceful stop
// then closes the room after its round and the process exits. A stop while a player banks
// gives back his cover and the stakes at the next start.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "Common/lottery.pb.h"
#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "support/number_lease.h"

namespace e2e {
namespace {

using std::chrono::seconds;

constexpr int kOfficialClub = 27;  // below any other test's clubs: the first official club

// A bet of the round: its type, the stake and the odds in tenths it was booked at.
struct Stake {
  int type;
  double stake;
  int odds;
};

class LotteryE2eTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    sid_ = ServerSite::OwnServerId();
    a_ = 800000 + testsupport::ProcessSlot() * 10;
    b_ = a_ + 1;
    ASSERT_EQ("", site_.AddServer(sid_, 27, 0, 0, 0));
    Sql("REPLACE INTO `club` (`club_id`, `club_name`, `club_type`, `club_stat`) VALUES (" +
        std::to_string(kOfficialClub) + ", 'Official', 1, 1);");
    for (int mid : {a_, b_}) {
      Sql("REPLACE INTO `user` (`Id`, `Nike`) VALUES (" + std::to_string(mid) + ", 'lottery');");
      Sql("REPLACE INTO `club_members` (`club_id`, `mid`, `club_fund`) VALUES (" +
          std::to_string(kOfficialClub) + ", " + std::to_string(mid) + ", 1000.0);");
    }
    // Short betting windows; the end-to-end tests take turns, so no other server reads them.
    Sql("UPDATE `lottery_game_config` SET `interval` = 3;");
  }
  void TearDown() override {
    if (sid_ == 0) return;
    ExecSql("UPDATE `lottery_game_config` SET `interval` = 15, `dealer_max_game` = 10;");
    ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    ExecSql("DELETE FROM `club_members` WHERE `club_id` = " + std::to_string(kOfficialClub) + ";");
    ExecSql("DELETE FROM `club` WHERE `club_id` = " + std::to_string(kOfficialClub) + ";");
  }

  void Sql(const std::string& sql) {
    const std::string error = ExecSql(sql);
    ASSERT_TRUE(error.empty()) << error << " | " << sql;
  }
  double Fund(int mid) {
    return std::stod(QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                                 std::to_string(kOfficialClub) + " AND `mid` = " +
                                 std::to_string(mid) + ";"));
  }
  // The messages of `cmd` to `mid` so far, parsed strictly.
  template <typename Message>
  std::vector<Message> To(int mid, int cmd) {
    std::vector<Message> out;
    for (const standin::Delivery& d : gateway_.ForPlayer(mid)) {
      if (d.cmd != cmd) continue;
      out.emplace_back();
      EXPECT_TRUE(d.As(&out.back())) << cmd;
    }
    return out;
  }
  template <typename Message>
  bool Await(int mid, int cmd, size_t count, seconds limit = seconds(10)) {
    return gateway_.WaitFor([&] { return To<Message>(mid, cmd).size() >= count; }, limit);
  }
  // Opens the view of `mid` once the room exists (it opens 3 s after the start).
  bool OpenView(int mid) {
    proto_lottery::CProtoReqOpenLottery open;
    for (int tries = 0; tries < 40; ++tries) {
      gateway_.SendClientRequest(mid, proto_lottery::ReqOpenLottery, &open);
      if (Await<proto_lottery::CProtoRspOpenLottery>(mid, proto_lottery::RspOpenLottery, 1,
                                                     seconds(1))) {
        return true;
      }
    }
    return false;
  }
  // The index in the packets of `mid` of the first one of `cmd` at or after `from`, once it
  // came; kNone when none came within `limit`.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t AwaitFrom(int mid, int cmd, size_t from, seconds limit = seconds(60)) {
    size_t found = kNone;
    gateway_.WaitFor(
        [&] {
          const std::vector<standin::Delivery> packets = gateway_.ForPlayer(mid);
          for (size_t i = from; i < packets.size(); ++i) {
            if (packets[i].cmd == cmd) {
              found = i;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }
  // Bets `bet` in the first betting window the room opens to `mid` after his packet `from`,
  // on the first or the last type the window offers, at the odds the room showed last before
  // it. The windows are short: on a loaded machine the bet can arrive after its window
  // closed. When the room announced that close before refusing the bet, the bet goes into the
  // round's next window; any other refusal is the answer.
  Stake BetInAWindow(int mid, const std::string& bet, size_t from, bool last_type) {
    Stake stake{0, std::stod(bet), 0};
    for (bool first_window = true;; first_window = false) {
      const size_t opened = AwaitFrom(mid, proto_lottery::NotifyUserBetting, from);
      EXPECT_NE(kNone, opened) << "no betting window opened";
      if (opened == kNone) return stake;
      const std::vector<standin::Delivery> packets = gateway_.ForPlayer(mid);
      proto_lottery::CProtoNotifyUserBetting window;
      EXPECT_TRUE(packets[opened].As(&window));
      EXPECT_GE(window.enable_card_type_size(), 1);
      if (window.enable_card_type_size() == 0) return stake;
      stake.type = window.enable_card_type(last_type ? window.enable_card_type_size() - 1 : 0);
      stake.odds = OddsBefore(packets, opened, stake.type);
      bool next_round = false;
      for (size_t i = from; i < opened; ++i) {
        next_round = next_round || packets[i].cmd == proto_lottery::NotifyStartGame;
      }
      if (!first_window && next_round) {
        ADD_FAILURE() << "the round had no window left for bet " << bet;
        return stake;
      }
      const int err = Bet(mid, bet, stake.type);
      if (err != proto::ERROR_NOT_BETTING_TIME) {
        EXPECT_EQ(0, err) << "bet " << bet << " on " << stake.type;
        return stake;
      }
      from = AwaitFrom(mid, proto_lottery::NotifyStopUserBetting, opened + 1, seconds(0));
      EXPECT_NE(kNone, from) << "a bet was refused in a window the room had not closed";
      if (from == kNone) return stake;
    }
  }
  // The odds in tenths of `type` in the last notice before packet `before` that showed odds:
  // the round's start or a street.
  static int OddsBefore(const std::vector<standin::Delivery>& packets, size_t before, int type) {
    for (size_t i = before; i-- > 0;) {
      google::protobuf::RepeatedPtrField<proto_lottery::SubCardTypeProOdds> odds;
      if (packets[i].cmd == proto_lottery::NotifyStartGame) {
        proto_lottery::CProtoNotifyStartGame start;
        if (!packets[i].As(&start)) continue;
        odds = start.card_type_odds();
      } else if (packets[i].cmd == proto_lottery::NotifyShowCard) {
        proto_lottery::CProtoNotifyShowCard street;
        if (!packets[i].As(&street)) continue;
        odds = street.card_type_odds();
      } else {
        continue;
      }
      for (const auto& entry : odds) {
        if (entry.card_type() == type) return static_cast<int>(std::stod(entry.odds()) * 10 + 0.5);
      }
      return 0;
    }
    return 0;
  }
  int Bet(int mid, const std::string& bet, int type) {
    proto_lottery::CProtoReqUserBetting request;
    request.set_bet(bet);
    request.set_card_type(type);
    const size_t before =
        To<proto_lottery::CProtoRspUserBetting>(mid, proto_lottery::RspUserBetting).size();
    gateway_.SendClientRequest(mid, proto_lottery::ReqUserBetting, &request);
    if (!Await<proto_lottery::CProtoRspUserBetting>(mid, proto_lottery::RspUserBetting,
                                                    before + 1)) {
      return 1;
    }
    return To<proto_lottery::CProtoRspUserBetting>(mid, proto_lottery::RspUserBetting)
        .back()
        .err();
  }

  int sid_ = 0;
  int a_ = 0;
  int b_ = 0;
};

// What the bettor gets back and the fee taken, settled on `final_type` at a 5 % rate: the
// winnings at the booked odds, the fee on a positive net; on a loss the banker pays a fee of
// 5 % of it instead.
void Expect(const std::vector<Stake>& stakes, int final_type, decimal_double* returned,
            decimal_double* fee, decimal_double* banker_fee) {
  decimal_double stake, net;
  for (const Stake& s : stakes) {
    stake += s.stake;
    if (s.type == final_type) {
      net += decimal_double(s.stake) * decimal_double(s.odds) / decimal_double(10);
    } else {
      net -= s.stake;
    }
  }
  *fee = net > 0 ? net * decimal_double(5) / decimal_double(100) : decimal_double(0);
  *banker_fee = net < 0 ? (-net) * decimal_double(5) / decimal_double(100) : decimal_double(0);
  *returned = net + stake - *fee;
}

TEST_F(LotteryE2eTest, AWholeRoundAgainstTheSystemBankerThenAGracefulStop) {
  ServerProcess server(endpoints(), sid_, GameServer(), 1);
  Serve(server);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(OpenView(a_)) << server.Log();
  ASSERT_TRUE(OpenView(b_)) << server.Log();
  const proto_lottery::CProtoRspOpenLottery view =
      To<proto_lottery::CProtoRspOpenLottery>(a_, proto_lottery::RspOpenLottery)[0];
  EXPECT_EQ("1000.0", view.chip());

  // The next round that both watch from its start.
  std::map<int, size_t> started;  // player -> the index of his notice of the round's start
  for (int mid : {a_, b_}) started[mid] = gateway_.ForPlayer(mid).size();
  for (int mid : {a_, b_}) {
    started[mid] = AwaitFrom(mid, proto_lottery::NotifyStartGame, started[mid]);
    ASSERT_NE(kNone, started[mid]) << server.Log();
  }
  proto_lottery::CProtoNotifyStartGame start;
  ASSERT_TRUE(gateway_.ForPlayer(a_)[started[a_]].As(&start));
  // A round the views opened in may have settled since: its notices are not this round's.
  std::map<int, size_t> settlements;
  for (int mid : {a_, b_}) {
    settlements[mid] =
        To<proto_lottery::CProtoNotifySettleAccounts>(mid, proto_lottery::NotifySettleAccounts)
            .size();
  }
  // A bets on the first and the last type of a window, B on the last.
  std::vector<Stake> a_stakes = {BetInAWindow(a_, "10", started[a_], false),
                                 BetInAWindow(a_, "5", started[a_], true)};
  std::vector<Stake> b_stakes = {BetInAWindow(b_, "20", started[b_], true)};
  ASSERT_FALSE(HasFailure()) << server.Log();

  // Settlement after the last street: the final type is that of this round's cards.
  for (int mid : {a_, b_}) {
    ASSERT_TRUE(Await<proto_lottery::CProtoNotifySettleAccounts>(
        mid, proto_lottery::NotifySettleAccounts, settlements[mid] + 1, seconds(40)))
        << server.Log();
  }
  const auto shows = To<proto_lottery::CProtoNotifyShowCard>(a_, proto_lottery::NotifyShowCard);
  ASSERT_FALSE(shows.empty());
  ASSERT_TRUE(shows.back().is_final_type());
  auto cards_of = [](const auto& hold_cards) {
    std::string cards;
    for (const auto& card : hold_cards) cards += card.card();
    return cards;
  };
  ASSERT_EQ(cards_of(start.hold_cards()), cards_of(shows.back().hold_cards()))
      << "the final street shown is not the round the stakes were placed in";
  const int final_type = shows.back().card_type();

  decimal_double a_return, a_fee, a_banker_fee, b_return, b_fee, b_banker_fee;
  Expect(a_stakes, final_type, &a_return, &a_fee, &a_banker_fee);
  Expect(b_stakes, final_type, &b_return, &b_fee, &b_banker_fee);
  const decimal_double a_after = decimal_double(1000) - decimal_double(15) + a_return;
  const decimal_double b_after = decimal_double(1000) - decimal_double(20) + b_return;
  EXPECT_EQ(a_after.GetValue(), Fund(a_));
  EXPECT_EQ(b_after.GetValue(), Fund(b_));
  const auto settled =
      To<proto_lottery::CProtoNotifySettleAccounts>(a_, proto_lottery::NotifySettleAccounts)
          [settlements[a_]];
  EXPECT_EQ(a_return.str(1), settled.return_chip());
  // The notice names every hand type anybody bet on in the round, B's included. B's bet can
  // land in a later window than A's when its first closed on the way, and a later window
  // offers only the types the cards shown still allow, so its last type may not be A's.
  std::set<int> bet_types;
  for (const std::vector<Stake>* stakes : {&a_stakes, &b_stakes}) {
    for (const Stake& s : *stakes) bet_types.insert(s.type);
  }
  EXPECT_EQ(bet_types, std::set<int>(settled.bet_pos().begin(), settled.bet_pos().end()));
  EXPECT_EQ(a_after.str(1), settled.after_chip());
  // The system banker's chips move by exactly what the players and the fees do not keep.
  const decimal_double banker_before = std::stod(view.dealer().chip());
  const decimal_double banker_after = std::stod(settled.dealer_chip());
  const decimal_double fees = a_fee + a_banker_fee + b_fee + b_banker_fee;
  EXPECT_EQ(decimal_double(0),
            (a_after - 1000) + (b_after - 1000) + (banker_after - banker_before) + fees)
      << "banker " << banker_before.str(1) << " -> " << banker_after.str(1);
  EXPECT_EQ(0u, site_.ParkedFunds(sid_));

  // A graceful stop: the running round ends, the room closes and the stopping server exits.
  server.Signal(SIGUSR1);
  ASSERT_TRUE(Await<proto_lottery::CProtoNotifyStopLottery>(a_, proto_lottery::NotifyStopLottery,
                                                            1, seconds(60)))
      << server.Log();
  EXPECT_EQ(0, server.WaitExit(seconds(75))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_NE("0", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`lottery_player_log` WHERE "
                             "`mid` = " + std::to_string(a_) + ";"));
}

// Every row of a round carries the whole round, which grows by every bettor's record: a round
// of many bettors has rows longer than one packet to the logger, and each of them is stored.
TEST_F(LotteryE2eTest, ARoundOfManyBettorsStoresEveryBettorsRow) {
  constexpr int kBettors = 30;
  const int first = 8500000 + testsupport::ProcessSlot() * 40;
  std::vector<int> bettors;
  std::string ids;
  for (int mid = first; mid < first + kBettors; ++mid) {
    bettors.push_back(mid);
    ids += (ids.empty() ? "" : ", ") + std::to_string(mid);
    Sql("REPLACE INTO `user` (`Id`, `Nike`) VALUES (" + std::to_string(mid) + ", 'bettor');");
    Sql("REPLACE INTO `club_members` (`club_id`, `mid`, `club_fund`) VALUES (" +
        std::to_string(kOfficialClub) + ", " + std::to_string(mid) + ", 1000.0);");
  }
  Sql("DELETE FROM `vantor_play_log`.`lottery_player_log` WHERE `mid` IN (" + ids + ");");
  // A window long enough for every bettor's stake.
  Sql("UPDATE `lottery_game_config` SET `interval` = 10;");
  ServerProcess server(endpoints(), sid_, GameServer(), 1);
  Serve(server);
  if (HasFatalFailure()) return;
  std::map<int, size_t> started;  // bettor -> his notice of the start of the round he bets in
  for (int mid : bettors) {
    ASSERT_TRUE(OpenView(mid)) << server.Log();
    started[mid] = gateway_.ForPlayer(mid).size();
  }
  for (int mid : bettors) {
    started[mid] = AwaitFrom(mid, proto_lottery::NotifyStartGame, started[mid]);
    ASSERT_NE(kNone, started[mid]) << server.Log();
  }
  for (int mid : bettors) BetInAWindow(mid, "1", started[mid], false);
  ASSERT_FALSE(HasFailure()) << server.Log();
  // The round's records are written when it ends, before the next round starts.
  ASSERT_NE(kNone, AwaitFrom(first, proto_lottery::NotifyStartGame, started[first] + 1,
                             seconds(90)))
      << server.Log();
  const std::string rows =
      " FROM `vantor_play_log`.`lottery_player_log` WHERE `mid` IN (" + ids + ")";
  gateway_.WaitFor(
      [&] { return QueryScalar("SELECT COUNT(*)" + rows + ";") == std::to_string(kBettors); });
  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();

  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_EQ(std::string::npos, server.Log().find("does not fit one packet"));
  EXPECT_EQ(std::to_string(kBettors), QueryScalar("SELECT COUNT(*)" + rows + ";"));
  // One round, the same record in every row, and longer than a packet.
  EXPECT_EQ("1", QueryScalar("SELECT COUNT(DISTINCT `desk_guid`, `game_count`, `data`)" + rows +
                             ";"));
  const std::string bytes = QueryScalar("SELECT MAX(LENGTH(`data`))" + rows + ";");
  EXPECT_LT(16384, std::stoi(bytes.empty() ? "0" : bytes));
  RecordProperty("round_record_bytes", bytes);
}

TEST_F(LotteryE2eTest, AStopWithDismissalClosesTheRoomAfterItsRoundAndExits) {
  ServerProcess server(endpoints(), sid_, GameServer(), 1);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(OpenView(a_)) << server.Log();
  // A round is running once its betting windows open.
  ASSERT_TRUE(Await<proto_lottery::CProtoNotifyUserBetting>(a_, proto_lottery::NotifyUserBetting,
                                                            1, seconds(60)));
  const size_t starts =
      To<proto_lottery::CProtoNotifyStartGame>(a_, proto_lottery::NotifyStartGame).size();
  const size_t ends =
      To<proto_lottery::CProtoNotifyGameEnd>(a_, proto_lottery::NotifyGameEnd).size();
  server.Signal(SIGUSR2);
  ASSERT_TRUE(Await<proto_lottery::CProtoNotifyStopLottery>(a_, proto_lottery::NotifyStopLottery,
                                                            1, seconds(60)))
      << server.Log();
  // The round in play when the stop came was settled first, and no other started.
  EXPECT_EQ(ends + 1,
            To<proto_lottery::CProtoNotifyGameEnd>(a_, proto_lottery::NotifyGameEnd).size());
  EXPECT_EQ(starts,
            To<proto_lottery::CProtoNotifyStartGame>(a_, proto_lottery::NotifyStartGame).size());
  EXPECT_EQ(0, server.WaitExit(seconds(75))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(LotteryE2eTest, AStopWhileAPlayerBanksGivesBackHisCoverAndTheStakeAtTheNextStart) {
  // The persona banks one round; A, with the least a banker needs, takes the next.
  Sql("UPDATE `lottery_game_config` SET `dealer_max_game` = 1;");
  {
    ServerProcess server(endpoints(), sid_, GameServer(), 1);
    Serve(server);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OpenView(a_)) << server.Log();
    ASSERT_TRUE(OpenView(b_)) << server.Log();
    proto_lottery::CProtoReqEnterDealerList join;
    gateway_.SendClientRequest(a_, proto_lottery::ReqEnterDealerList, &join);
    ASSERT_TRUE(Await<proto_lottery::CProtoRspEnterDealerList>(
        a_, proto_lottery::RspEnterDealerList, 1));
    EXPECT_EQ(0, To<proto_lottery::CProtoRspEnterDealerList>(a_, proto_lottery::RspEnterDealerList)
                     .back()
                     .error());
    // B stakes in a window of A's round: the first after the notice that A banks.
    size_t banks = 0;
    proto_lottery::CProtoNotifyUpDealer up;
    for (size_t from = 0;; from = banks + 1) {
      banks = AwaitFrom(b_, proto_lottery::NotifyUpDealer, from);
      ASSERT_NE(kNone, banks) << "A did not take the bank\n" << server.Log();
      ASSERT_TRUE(gateway_.ForPlayer(b_)[banks].As(&up));
      if (up.dealer().mid() == a_) break;
    }
    EXPECT_EQ("1000.0", up.dealer().chip());
    BetInAWindow(b_, "20", banks + 1, false);
    ASSERT_FALSE(HasFailure()) << server.Log();
    // His whole fund is set aside for his round, B's stake taken.
    EXPECT_EQ(0, Fund(a_));
    EXPECT_EQ(980, Fund(b_));
    server.Signal(SIGTERM);
    ASSERT_EQ(0, server.WaitExit(seconds(10))) << server.Log();
  }
  // The round never settled: the cover and the stake are still parked.
  EXPECT_EQ(2u, site_.ParkedFunds(sid_));

  ServerProcess again(endpoints(), sid_, GameServer(), 1);
  Serve(again);
  if (HasFatalFailure()) return;
  EXPECT_EQ(1000, Fund(a_));
  EXPECT_EQ(1000, Fund(b_));
  EXPECT_EQ(0u, site_.ParkedFunds(sid_));
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

}  // namespace
}  // namespace e2e
