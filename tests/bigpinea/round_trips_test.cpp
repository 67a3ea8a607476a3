// What a Big Pineapple hand makes the event loop wait for, against the real MySQL and Redis:
// the seated players' fund records written together at the hand's start and end (with the
// creator's claim of his fee), the creator's guarded fee credit, and nothing for what the records only report: a fund (known
// from the moves, or read by the record worker), a country or a club name (read by the
// record worker).
#include <gtest/gtest.h>

#include <string>

#include "bp_room_fixture.h"
#include "cards/bp_test_util.h"
#include "harness/data_layer_connection.h"
#include "harness/loop_waits.h"
#include "harness/real_accounts.h"
#include "harness/sql_capture.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "support/number_lease.h"

namespace roomtest {
namespace {

using vantor2::BlockingCalls;

class BpRoundTripsTest : public BpRoomTest {
 protected:
  void SetUp() override {
    std::string error;
    if (!accounts_.Start(io_, real_store_, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
    BlockingCalls::MarkLoopThread();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    for (uid_type mid : {kCreatorMid, kFirst + 1, kFirst + 2}) {
      DataLayerExec(Account("DELETE FROM club_members WHERE club_id = %d AND mid = %d", mid));
      PlayerCountries::Forget(static_cast<int>(mid));
    }
  }

  static std::string Account(const char* format, uid_type mid) {
    char text[160];
    snprintf(text, sizeof text, format, kClub, static_cast<int>(mid));
    return text;
  }
  void OpenAccount(uid_type mid) {
    DataLayerExec(Account("REPLACE INTO club_members (club_id, mid, club_fund) VALUES (%d, %d, 1000)",
                          mid));
  }
  std::string FundOf(uid_type mid) {
    return DataLayerScalar(Account("SELECT club_fund FROM club_members WHERE club_id = %d AND mid = %d",
                                   mid));
  }

  // Accounts of this process's leased slot: the creator, then the seats (kFirst + seat number).
  // Ids drawn from the process id overlapped between processes started one after the other.
  const uid_type kCreatorMid = 6600000 + static_cast<uid_type>(testsupport::ProcessSlot()) * 10;
  const uid_type kFirst = kCreatorMid;
  RealAccounts accounts_;
  SqlCapture& logger_ = accounts_.logger();
  bool started_ = false;
};

TEST_F(BpRoundTripsTest, AHandWaitsOnlyForTheFeeCreditAndTheFundRecords) {
  for (uid_type mid : {kCreatorMid, kFirst + 1, kFirst + 2}) OpenAccount(mid);
  proto::CProtoPlayType options = Options(3, "10");
  options.mutable_m_comm()->set_m_cost_rate(5);
  // Seat 1 beats seat 2 on the middle and back rows and loses the front: 1 point, 10 chips.
  BpRoom* room = HandToSettle(
      options,
      {{1, bptest::Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs")},
       {2, bptest::Finished("4d 2d 6h", "8h 8d 3c 5s Ts", "Qh Qd 7c Jd 3s")}},
      {{1, 100}, {2, 100}}, kCreatorMid, kFirst);
  const LoopWaits start = LoopWaitsOf(logger_, [&] { room->NotifyStartGame(); });
  const LoopWaits end = LoopWaitsOf(logger_, [&] { room->OnGameOver(true); });
  RecordWorker::Get().Drain();
  // The hand's start: every seat's record in one write.
  EXPECT_EQ(0u, start.mysql);
  EXPECT_EQ(1u, start.redis);
  // Its end: the creator's record of club fund owed read, every seat's record and his claim of
  // the fee in one write, then the fee's guarded credit paid out of that claim, known from the
  // write Redis just confirmed (one write naming the credit, no reading).
  EXPECT_EQ(1u, end.mysql);
  EXPECT_EQ(3u, end.redis);

  EXPECT_EQ("1000.5", FundOf(kCreatorMid)) << "the fee of the winner's 10";
  EXPECT_EQ("", logger_.Failures());
}

}  // namespace
}  // namespace roomtest
