// Hiding one's records: a day of hiding is bought with gold and charged before it is granted;
// within the day bought the records can be shown and hidden again for free. The hide time and
// switch live in the players' accounts, read and written on the real schema.

#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "db/DataLayer.h"
#include "hundred_fixture.h"

namespace hundredtest {
namespace {

// Seconds in the day that one payment buys. It serves both as the age at which a bought day has
// run out and as the time left right after a purchase.
constexpr int kDay = 86400;

class HidingTest : public HundredTest {
 protected:
  void SetUp() override {
    HundredTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the lines below would run on a fixture that is not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    SetConfigRow(kFund);
    room_ = OpenRoom();
  }

  // A member with `gold` whose account bought its last day of hiding `bought_ago` seconds ago
  // (never, when negative), with its records hidden when `hidden`.
  FakePlayer* Member(int mid, int gold, int bought_ago, bool hidden) {
    // REPLACE drops an existing row with the same key, so columns not named here fall back to
    // their defaults. The age is counted back from the database's own NOW(), the clock SinceBought
    // reads too.
    std::string row = "REPLACE INTO `user` SET `Id` = " + std::to_string(mid) + ", `Nike` = 'p" +
                      std::to_string(mid) + "', `hide_open` = " + (hidden ? "1" : "0");
    if (bought_ago >= 0) {
      row += ", `hide_time` = NOW() - INTERVAL " + std::to_string(bought_ago) + " SECOND";
    }
    Sql(row);
    FakePlayer* player = Player(mid);
    ledger_.SetGold(mid, gold);
    // The switch exists twice, in the account row and on the player object, and the two must agree
    // before the player joins.
    if (hidden) player->set_hide(true);
    Join(player, room_);
    return player;
  }
  // Sends 5255 with `type`; how many 5256 came back.
  int Hide(FakePlayer* player, int type) {
    // Clearing first makes the count cover this request alone, so 0 means that it got no answer.
    player->ClearReceived();
    proto_dezhou::CProtoReqHideRecord req;
    req.set_type(type);
    Send(player, proto_dezhou::ReqHideRecord, req);
    return player->Count(proto_dezhou::RspHideRecord);
  }
  static proto_dezhou::CProtoRspHideRecord LastHide(FakePlayer* player) {
    return player->Last<proto_dezhou::CProtoRspHideRecord>(proto_dezhou::RspHideRecord);
  }
  int32_t PriceShown(FakePlayer* player) {
    Send(player, proto_dezhou::ReqGetHideCost, proto_dezhou::CProtoReqGetHideCost());
    return player->Last<proto_dezhou::CProtoRspGetHideCost>(proto_dezhou::RspGetHideCost)
        .m_cost();
  }
  // A number the account row of `mid` holds.
  long AccountValue(int mid, const std::string& expression) {
    // The expression goes into the statement as it stands, so callers put the backquotes around
    // column names themselves.
    auto rows = DataLayer::getInstance()->Query("SELECT " + expression + " AS v FROM `" + db_ +
                                                "`.`user` WHERE `Id` = " + std::to_string(mid));
    // An ASSERT macro cannot be used in a function that returns a value, so a missing row is
    // recorded as a failure here and -1 is returned below.
    EXPECT_TRUE(rows != nullptr && rows->RowCount() == 1) << expression;
    return rows == nullptr || rows->RowCount() != 1 ? -1 : rows->GetItemLong(0, "v");
  }
  long SinceBought(int mid) {
    return AccountValue(mid, "TIMESTAMPDIFF(SECOND, `hide_time`, NOW())");
  }
  // Counts the gold calls made to the ledger. An unchanged balance would not reveal a charge that
  // was paid back; a count of 0 does.
  int GoldCalls() const {
    int calls = 0;
    for (const roomtest::Ledger::Call& call : ledger_.calls()) calls += call.op == "gold";
    return calls;
  }

  RoomUnderTest* room_ = nullptr;
};

TEST_F(HidingTest, ADayBoughtTenHoursAgoIsShownAndHiddenAgainForFree) {
  // Ten hours are 36000 seconds, so 86400 - 36000 = 50400 remain, the figure expected further
  // down. The tolerance of 2 covers the time that passes while the test runs.
  FakePlayer* p = Member(1001, 100, 10 * 3600, true);
  EXPECT_EQ(0, PriceShown(p)) << "the day bought is still running";

  ASSERT_EQ(1, Hide(p, 0));
  EXPECT_EQ(0, LastHide(p).err());
  EXPECT_EQ(0, LastHide(p).type());
  EXPECT_EQ(0, p->get_hide());
  EXPECT_EQ(0, AccountValue(1001, "`hide_open`"));
  EXPECT_EQ(0, Hide(p, 0)) << "records already shown: no answer";

  ASSERT_EQ(1, Hide(p, 1));
  const auto hidden = LastHide(p);
  EXPECT_EQ(0, hidden.err());
  EXPECT_EQ(1, hidden.type());
  EXPECT_NEAR(50400, hidden.hide_time(), 2) << "what is left of the day bought";
  EXPECT_EQ(1, p->get_hide());
  EXPECT_EQ(1, AccountValue(1001, "`hide_open`"));
  EXPECT_NEAR(10 * 3600, SinceBought(1001), 2) << "the day bought is not renewed";
  EXPECT_EQ(0, Hide(p, 1)) << "records already hidden: no answer";

  EXPECT_EQ(0, GoldCalls());
  EXPECT_EQ(100, ledger_.Gold(1001));
}

// An account's state before it asks to hide, then the answer and balance expected. Here hide_time
// is the time left as told in the reply, 0 on a refusal, not the column of that name.
struct BuyCase {
  const char* name;
  int bought_ago;  // seconds since the last day bought; negative: never
  int gold;
  bool charge_fails;
  int err;
  int hide_time;
  int gold_after;
};

TEST_F(HidingTest, ADayOfHidingIsPaidBeforeItIsGranted) {
  const BuyCase cases[] = {
      {"never bought, exactly the price", -1, kHideCost, false, 0, kDay, 0},
      {"a day ago, exactly the price", kDay, kHideCost + 5, false, 0, kDay, 5},
      {"never bought, one less than the price", -1, kHideCost - 1, false, proto::ERROR_GOLD_LACK,
       0, kHideCost - 1},
      {"a day ago, one less than the price", kDay, kHideCost - 1, false, proto::ERROR_GOLD_LACK, 0,
       kHideCost - 1},
      {"the charge fails", -1, kHideCost, true, proto::ERROR_GOLD_LACK, 0, kHideCost},
  };
  int mid = 1001;
  for (const BuyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an account of its own, starting at 1002, so a day bought in one cannot make
    // the next one free.
    FakePlayer* p = Member(++mid, c.gold, c.bought_ago, false);
    // Read before the request as the baseline for a refusal, which must leave the purchase time
    // alone. An account that never bought has no age the table could state.
    const long since = SinceBought(mid);
    EXPECT_EQ(kHideCost, PriceShown(p)) << "no day running";
    // Only the hide request runs with the ledger failing. In the last case the account holds the
    // full price, so its ERROR_GOLD_LACK comes from the failed charge and not from the balance.
    ledger_.SetFailingFor(mid, c.charge_fails);
    ASSERT_EQ(1, Hide(p, 1));
    ledger_.SetFailingFor(mid, false);

    const auto reply = LastHide(p);
    EXPECT_EQ(c.err, reply.err());
    EXPECT_EQ(c.hide_time, reply.hide_time());
    // The reply's type is the state that results, not the one asked for: a refused request to hide
    // answers 0.
    EXPECT_EQ(c.err == 0 ? 1 : 0, reply.type());
    EXPECT_EQ(c.gold_after, ledger_.Gold(mid));
    const bool bought = c.err == 0;
    EXPECT_EQ(bought ? 1 : 0, p->get_hide());
    EXPECT_EQ(bought ? 1 : 0, AccountValue(mid, "`hide_open`"));
    if (bought) {
      EXPECT_LE(SinceBought(mid), 2) << "the day bought starts now";
      // Looked at only after a purchase, because the ledger is shared by all cases and after a
      // refusal its last change could belong to an earlier one.
      const roomtest::Ledger::Call charge = ledger_.LastChange();
      EXPECT_EQ(Tracer::emHideRecord, charge.type);
      EXPECT_EQ(fund_type(-kHideCost), charge.change);
    } else {
      EXPECT_NEAR(since, SinceBought(mid), 2) << "nothing bought";
    }
  }
}

}  // namespace
}  // namespace hundredtest
