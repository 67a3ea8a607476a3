#pragma once
// The lottery room opened on a deal of known pre-flop odds, with two players watching and the
// banker list, for the tests that play rounds.

#include <string>

#include "lottery_room_fixture.h"

namespace lotterytest {

constexpr int kA = 5101;
constexpr int kB = 5102;
constexpr int kC = 5103;

// Hole cards 2c 7d at known pre-flop odds (fair odds, ratio 1.0): high card 30, pair 15, two
// pairs 30, straight 40, flush 25, full house offered at 0. The board makes a pair of twos.
class LotteryPlayTest : public LotteryRoomTest {
 protected:
  void SetUp() override {
    LotteryRoomTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    Sql("DELETE FROM lottery_card_type WHERE `key` IN ('2c,7d', '7d,2c')");
    Sql("INSERT INTO lottery_card_type (`key`, cardtype, `count`, sum_count) VALUES "
        "('2c,7d', 1, 1, 4), ('2c,7d', 2, 2, 5), ('2c,7d', 3, 1, 4), ('2c,7d', 5, 1, 5), "
        "('2c,7d', 6, 2, 7), ('2c,7d', 7, 0, 7)");
    Sql("DELETE FROM lottery_odds_ratio");
    for (int type = 1; type <= 10; ++type) {
      Sql("INSERT INTO lottery_odds_ratio (mid, cardtype, ratio) VALUES (0, " +
          std::to_string(type) + ", 10000)");
    }
  }

  // Opens the room on a deal that ends in a pair of twos, with A and B watching (1000 each).
  void Start() {
    Open({"2c", "7d", "9h", "Js", "4d", "Kc", "2s"});
    if (HasFailure()) return;
    for (int mid : {kA, kB}) {
      AddPlayer(mid, 1000);
      OpenView(mid);
    }
    RunSeconds(3);  // the first window
  }

  fund_type Fund(int mid) { return ledger_.Fund(mid, kClub); }
  // The room with B (`fund`) on the banker list: he banks from the second round (75 s), whose
  // first window is open when this returns (77 s).
  void BankerB(fund_type fund) {
    SetConfig("dealer_max_game = 1");
    Start();
    if (HasFailure()) return;
    ledger_.SetFund(kB, kClub, fund);
    Send(kB, proto_lottery::ReqEnterDealerList);
    auto joined =
        Of<proto_lottery::CProtoRspEnterDealerList>(proto_lottery::RspEnterDealerList, kB);
    ASSERT_EQ(1u, joined.size());
    ASSERT_EQ(0, joined[0].error());
    RunSeconds(74);
  }
  std::string Rows(const std::string& sql) { return QueryScalar(sql); }
};

}  // namespace lotterytest
