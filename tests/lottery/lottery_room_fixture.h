#pragma once
// A lottery service with its room on a private database of the real MariaDB, a manual clock,
// a stacked deck, the harness's ledger as the players' account store, the gateway capture and
// the SQL capture (every record runs against the real schema). Verbs move the clock, open the
// view and bet as players do, through the service's dispatch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/lottery.pb.h"
#include "db/db_fixture.h"
#include "harness/gateway_capture.h"
#include "harness/ledger.h"
#include "harness/manual_room_clock.h"
#include "harness/sql_capture.h"
#include "harness/stacked_deck.h"
#include "lottery/LotteryMgr.h"
#include "lottery/LotteryRoom.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"

namespace lotterytest {

constexpr int kClub = 7001;
constexpr int kPersona = 9001;

// The harness's ledger, which can also refuse the debits of one player, as a fund changed
// meanwhile would.
class RefusingLedger : public roomtest::Ledger {
 public:
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    if (c.mid == refuse_debits_of && c.change < 0) {
      FundChange refused = c;
      refused.change = -Fund(c.mid, c.club_id) - 1;
      return Ledger::ApplyClubFund(refused, after);
    }
    return Ledger::ApplyClubFund(c, after);
  }
  int refuse_debits_of = 0;
};

class LotteryRoomTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const std::string main_db = endpoints().mysql_database;
    CloneTables(db_, main_db,
                {"lottery_card_type", "lottery_odds_ratio", "lottery_game_config",
                 "lottery_sys_dealer_player", "club", "club_members", "user", "user_mark"});
    CloneTables(db_, "vantor_play_log",
                {"lottery_player_log", "lottery_player_game_log", "lottery_game_stat_log",
                 "room_log", "game_log"});
    CloneTables(db_, "vantor_app_log", {"gold_log"});
    Sql("INSERT INTO lottery_card_type SELECT * FROM `" + main_db + "`.lottery_card_type");
    Sql("INSERT INTO lottery_odds_ratio SELECT * FROM `" + main_db + "`.lottery_odds_ratio");
    Sql("INSERT INTO lottery_game_config () VALUES ()");  // the defaults
    Sql("INSERT INTO club (club_id, club_type) VALUES (" + std::to_string(kClub) + ", 1)");
    Sql("INSERT INTO lottery_sys_dealer_player (mid, game_type, name, score) VALUES (" +
        std::to_string(kPersona) + ", 0, 'persona', 1000000)");
    InitLayer();
    std::string error;
    ASSERT_TRUE(sql_.Connect(&error, db_)) << error;
    previous_store_ = AccountStore::Install(&ledger_);
  }

  void TearDown() override {
    EXPECT_TRUE(sql_.Errors().empty()) << sql_.Failures();
    mgr_.reset();
    io_.poll();  // lets the closed timer queue free itself
    // What the room left to the money retry and its tables' claims in the fund records go with
    // it, as with a process that stops: they would otherwise pay into, or be claimed beside, the
    // next test's accounts.
    MoneyChanges::ForgetAll();
    FundRecords::ForgetDue();
    if (previous_store_ != nullptr) AccountStore::Install(previous_store_);
    PrivateDbTest::TearDown();
  }

  // The configuration of the tests: the private database for the game and both logs.
  LotteryCfgReader Cfg() const {
    LotteryCfgReader cfg;
    cfg.is_lottery_ = 1;
    cfg.game_db_ = db_;
    cfg.game_log_db_ = db_;
    cfg.app_log_db_ = db_;
    return cfg;
  }

  // Starts the service with `deal` stacked and opens the room.
  void Open(std::vector<std::string> deal, LotteryCfgReader cfg) {
    deck_ = std::make_unique<roomtest::StackedDeck>(std::move(deal));
    mgr_ = std::make_unique<LotteryMgr>(InstanceRef<DataLayer>(&layer_), clock_, *deck_);
    mgr_->Init(io_, cfg);
    ASSERT_EQ(0, mgr_->CreatLotteryRoom());
    room_ = mgr_->GetClubRoom(kClub);
    ASSERT_NE(nullptr, room_);
  }
  void Open(std::vector<std::string> deal) { Open(std::move(deal), Cfg()); }

  // A player `mid` with `fund` in the room's club, as the user table and the ledger know him
  // (a user row there already, as a test on real money opens it, is kept).
  void AddPlayer(int mid, fund_type fund) {
    Sql("INSERT IGNORE INTO user (Id, Nike) VALUES (" + std::to_string(mid) + ", 'p" +
        std::to_string(mid) + "')");
    ledger_.SetFund(mid, kClub, fund);
  }

  // A request of `mid` through the service's dispatch.
  void Send(int mid, int cmd, google::protobuf::Message* msg = nullptr) {
    mgr_->OnMessage(mid, cmd, msg);
    Collect();
  }
  void OpenView(int mid) {
    proto_lottery::CProtoReqOpenLottery open;
    Send(mid, proto_lottery::ReqOpenLottery, &open);
  }
  // `mid` stakes `bet` on `type`; the err of his answer.
  int Bet(int mid, const std::string& bet, int type) {
    proto_lottery::CProtoReqUserBetting request;
    request.set_bet(bet);
    request.set_card_type(type);
    size_t before =
        Of<proto_lottery::CProtoRspUserBetting>(proto_lottery::RspUserBetting, mid).size();
    Send(mid, proto_lottery::ReqUserBetting, &request);
    auto replies = Of<proto_lottery::CProtoRspUserBetting>(proto_lottery::RspUserBetting, mid);
    EXPECT_EQ(before + 1, replies.size());
    return replies.empty() ? 1 : replies.back().err();
  }

  // Moves the clock a second at a time, noting the second at which each notice went out.
  void RunSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_.AdvanceMs(1000);
      ++elapsed_;
      mgr_->timer_queue()->FireDue();
      Collect();
    }
  }

  // Notes the notices sent since the last look at the current second.
  void Collect() {
    for (const standin::Delivery& d : gateway_.packets()) seen_.push_back({elapsed_, d});
    gateway_.Clear();
  }

  // The seconds at which `cmd` went out.
  std::vector<int> Times(int cmd) const {
    std::vector<int> times;
    for (const auto& [at, d] : seen_) {
      if (d.cmd == cmd) times.push_back(at);
    }
    return times;
  }

  // The messages of `cmd` sent so far (to `mid` only, when given), parsed strictly.
  template <typename Message>
  std::vector<Message> Of(int cmd, int mid = 0) const {
    std::vector<Message> out;
    for (const auto& [at, d] : seen_) {
      if (d.cmd != cmd || (mid != 0 && !d.IsForPlayer(mid))) continue;
      Message m;
      EXPECT_TRUE(d.As(&m)) << cmd;
      out.push_back(m);
    }
    return out;
  }
  template <typename Message>
  std::vector<Message> All(int cmd) const {
    return Of<Message>(cmd);
  }

  void SetConfig(const std::string& assignments) {
    Sql("UPDATE lottery_game_config SET " + assignments);
  }

  // "`private db`.`table`", for queries of the records.
  std::string T(const std::string& table) const { return "`" + db_ + "`.`" + table + "`"; }

  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  roomtest::GatewayCapture gateway_;
  roomtest::SqlCapture sql_;
  RefusingLedger ledger_;
  AccountStore* previous_store_ = nullptr;
  std::unique_ptr<roomtest::StackedDeck> deck_;
  std::unique_ptr<LotteryMgr> mgr_;
  std::shared_ptr<LotteryRoom> room_;
  int elapsed_ = 0;
  std::vector<std::pair<int, standin::Delivery>> seen_;
};

}  // namespace lotterytest
