// A league room's creation fee when the room pool refuses the room after the fee was taken: the
// fee goes back, or, when the account refuses it, it is parked where the start-up refund pays
// it, and the creator is told that the creation failed; and so it is, whatever becomes of the
// fee's statements (their answers lost, the process stopping, Redis answering late), and
// wherever the process stops between two of its steps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/common.pb.h"
#include "db/DataLayer.h"
#include "gamemgr_fixture.h"
#include "harness/fated_room_test.h"
#include "src/AccountStore.h"
#include "src/ParkedFunds.h"
#include "src/RoomKinds.h"
#include "src/ServerGlobals.h"
#include "support/log_capture.h"

namespace gamemgrtest {
namespace {

constexpr int kLeagueCost = 5;  // the fixture's configuration
constexpr int kCards = 20;

// The real account store, except that it refuses, while told to, to give a creation fee back:
// a database that fails at that moment.
class FeeRefundRefusingStore : public AccountStore {
 public:
  explicit FeeRefundRefusingStore(AccountStore* real) : real_(real) {}
  fund_type GetClubFund(int mid, int club_id) override { return real_->GetClubFund(mid, club_id); }
  MoneyOutcome ResolveChange(const std::string& id) override { return real_->ResolveChange(id); }
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    return real_->ChangeClubFund(c, after);
  }
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override {
    if (refuse_fee_returns && c.type == Tracer::emCreateReturn) return MoneyOutcome::kRefused;
    return real_->ChangeCards(c, card_count);
  }
  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    return real_->WriteTableFunds(funds);
  }
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override {
    return real_->ReadTableFund(club_id, mid, gold_type, fund, pending);
  }
  int DeleteTableFund(const std::string& key) override { return real_->DeleteTableFund(key); }
  std::string GetClubName(int club_id) override { return real_->GetClubName(club_id); }

  bool refuse_fee_returns = false;

 private:
  AccountStore* real_;
};

class LeagueFeeTest : public GameMgrTest {
 protected:
  void SetUp() override {
    GameMgrTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // A room kind that accepts every option; the manager's pool holds no room of it.
    RoomKinds::Register(kHoldem, nullptr, nullptr);
    previous_ = AccountStore::Install(&store_);
  }
  void TearDown() override {
    if (previous_ != nullptr) AccountStore::Install(previous_);
    RoomKinds::Unregister(kHoldem);
    GameMgrTest::TearDown();
  }

  int Cards(int mid) {
    int count = -1;
    auto rows = DataLayer::getInstance()->Query(
        "SELECT `NumsCard2` FROM `user` WHERE `Id` = " + std::to_string(mid) + ";");
    if (rows != nullptr && rows->RowCount() == 1) {
      count = static_cast<int>(rows->GetItemLong(0, "NumsCard2"));
    }
    return count;
  }

  // `mid` asks for a league table, which the pool has no room for.
  void CreateLeagueRoom(int mid) {
    proto::CProtoReqCreateCsRoom create = CreateRequest(kHoldem);
    proto::CProtoDeZhouOption* dezhou = create.mutable_m_playtype()->mutable_m_dezhou();
    dezhou->set_m_room_name("league table");
    dezhou->set_m_small_blind("1");
    dezhou->set_m_game_time(60);
    dezhou->set_m_min_multiple(1);
    dezhou->set_m_max_multiple(2);
    dezhou->set_m_league_id(3);
    proto::CProtoClientVersion* version = create.mutable_m_clientversion();
    version->set_update_ver("");
    version->set_app_ver("");
    version->set_platform("");
    Deliver(common::emEpType_Client, mid, 20, &create);
  }

  static constexpr int kHoldem = 23;
  FeeRefundRefusingStore store_{&AccountStore::Get()};
  AccountStore* previous_ = nullptr;
};

TEST_F(LeagueFeeTest, AFeeTheRoomPoolMadeUselessGoesBackOrIsParkedForTheStartUpRefund) {
  struct Case {
    const char* what;
    bool refund_refused;
  };
  for (const Case& c : {Case{"the fee goes back", false},
                        Case{"the account refuses it: parked", true}}) {
    SCOPED_TRACE(c.what);
    const int mid = Id(c.refund_refused ? 2 : 1);
    Account(mid, 0);
    Sql("UPDATE `user` SET `NumsCard2` = " + std::to_string(kCards) + " WHERE `Id` = " +
        std::to_string(mid) + ";");
    const std::string key = AccountStore::TableFundKey(0, mid, 2);
    bool gone = false;
    CRedisWrapper::getInstance()->del({key}, gone);
    store_.refuse_fee_returns = c.refund_refused;

    testsupport::LogCapture log;
    CreateLeagueRoom(mid);

    const auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
    ASSERT_EQ(1u, replies.size());
    EXPECT_NE(0, replies[0].m_errorcode()) << "the creation failed";
    fund_type parked = 0;
    EXPECT_EQ(c.refund_refused ? 1 : 0, AccountStore::Get().ReadTableFund(0, mid, 2, &parked));
    if (!c.refund_refused) {
      EXPECT_EQ(kCards, Cards(mid));
      continue;
    }
    EXPECT_EQ(kCards - kLeagueCost, Cards(mid));
    EXPECT_EQ(fund_type(kLeagueCost), parked);
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                           "league fee not returned, parked for the start-up refund, mid:" +
                               std::to_string(mid) + ",fee:" + std::to_string(kLeagueCost)))
        << log.Dump();

    // The next start pays it back, once.
    store_.refuse_fee_returns = false;
    EXPECT_EQ(1, ParkedFunds(CRedisWrapper::getInstance()).RefundAll(key, g_game_id));
    EXPECT_EQ(0, ParkedFunds(CRedisWrapper::getInstance()).RefundAll(key, g_game_id));
    EXPECT_EQ(kCards, Cards(mid));
  }
}

// The fee's debit, or its return, meets a fate: the creator asked for the table through the
// manager; after the stop and the next start his room cards are what they were.
struct FeePath {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
};

class LeagueFeePaidOnceTest : public roomtest::FatedRoomTest<LeagueFeeTest, FeePath> {
 protected:
  void SetUp() override {
    LeagueFeeTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    StartMoney("", 0);
  }
};

const FeePath kFeePaths[] = {
    {"TheFee", ",-5);", ",5);", false},
    {"ItsReturn", ",5);", ",5);", true},
};

TEST_P(LeagueFeePaidOnceTest, TheFeeOfATableThatCannotOpenComesBackOnce) {
  const int mid = Id(3);
  money_->Open(mid, 0, kCards);
  Play(
      [&] {
        Arm();
        CreateLeagueRoom(mid);
        const auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
        ASSERT_EQ(1u, replies.size());
        EXPECT_NE(0, replies[0].m_errorcode()) << "the creation failed";
      },
      [&] { EXPECT_EQ(kCards, money_->Gold(mid)); });
}

INSTANTIATE_TEST_SUITE_P(PathsAndFates, LeagueFeePaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kFeePaths),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<FeePath>);
// Stopped, the fee and its return are one path.
INSTANTIATE_TEST_SUITE_P(PathsStopped, LeagueFeePaidOnceTest,
                         ::testing::Combine(::testing::Values(kFeePaths[0]),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<FeePath>);

}  // namespace
}  // namespace gamemgrtest
