#pragma once
// The base of the Big Pineapple room tests: the room harness with Big Pineapple rooms opened as
// the room manager opens them, on this folder's configuration (cfg.xml, global.xml), and the
// verbs the tests share: seating players with chips, readying them, and a stacked deck.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "bigpinea/BigPineaRoom.h"
#include "harness/room_fixture.h"
#include "harness/stacked_deck.h"
#include "support/service_test.h"

namespace roomtest {

// The private MariaDB, for rows written and read directly: a test object only for its
// database helpers (SetUp connects, or marks the test skipped or failed in CI).
struct Database : testsupport::MySqlTest {
  using MySqlTest::ExecSql;
  using MySqlTest::QueryScalar;
  void SetUp() override { MySqlTest::SetUp(); }
  void TestBody() override {}
};

// The room with its state open to the tests.
class BpRoom : public BigPineaRoom {
 public:
  using BigPineaRoom::BigPineaRoom;
  using BigPineaRoom::all_fantasy;
  using BigPineaRoom::baseScore;
  using BigPineaRoom::cache_seat;
  using BigPineaRoom::clear_room_time_out;
  using BigPineaRoom::dealer_;
  using BigPineaRoom::fantasy_count;
  using BigPineaRoom::game_state_;
  using BigPineaRoom::leave_fond_mids_;
  using BigPineaRoom::leave_win_fond_mids;
  using BigPineaRoom::room_state_;
  using BigPineaRoom::seat_hs;
  using BigPineaRoom::seatOptionTime;
  using BigPineaRoom::blacklisk_;
  // The end of a hand.
  using BigPineaRoom::CheckFantasy;
  using BigPineaRoom::club_mid;
  using BigPineaRoom::game_count_;
  using BigPineaRoom::has_cost;
  using BigPineaRoom::liveplayers_;
  using BigPineaRoom::log_game_detail_bp_;
  using BigPineaRoom::OnPrereadyTimeout;
  using BigPineaRoom::round_mids;
  using BigPineaRoom::SettleRound;
  // The start of a hand.
  using BigPineaRoom::NotifyStartGame;

  int GameCount() const { return game_count_; }
  fund_type LosersFee() const { return one_game_loser_total_fee_; }
  CardGeneratorSSS& deck() { return poker_card_generator_; }
};

class BpRoomTest : public RoomFixture {
 protected:
  static constexpr int kClub = 8;
  static constexpr int32_t kRoomId = 252525;
  static constexpr uid_type kCreator = 1001;

  static void SetUpTestSuite();

  // Club-fund options of `players` seats, base score `base`, buy-in multiples 1 to 2 (100 to
  // 200 chips at base 1), 30 minutes.
  static proto::CProtoPlayType Options(int players = 3, const char* base = "1");

  // A room opened by `creator` with `options` as the room manager opens one.
  BpRoom* OpenRoom(const proto::CProtoPlayType& options, uid_type creator = kCreator,
                   bool official = false);
  // `player` enters (when not in yet) and sits in `seat` with `chips` taken from his fund.
  void Seat(BpRoom* room, FakePlayer* player, int seat, fund_type chips);
  // A player of the club with `fund`.
  FakePlayer* Player(uid_type mid, fund_type fund = 1000) { return NewPlayer(mid, fund, kClub); }

  // A room of `seats` seats (base score 1) with players 1001, 1002, ... in seats 1 to `players`,
  // 200 chips each, dealt from a seeded deck; player 1001 created it. The hand starts when
  // the creator starts the room (StartRoom).
  BpRoom* SeatedRoom(int players, int seats = 3);
  void StartRoom(BpRoom* room);
  FakePlayer* At(int seat) { return seated_[seat - 1]; }

  // A room of `options` opened by `creator` (whose fund is 1000) with a running hand whose
  // seats hold the finished `hands`; player `first_mid` + seat sits in each seat with its stack.
  BpRoom* HandToSettle(const proto::CProtoPlayType& options,
                       const std::map<int, HandStrengthBp>& hands,
                       const std::map<int, fund_type>& stacks, uid_type creator = kCreator,
                       uid_type first_mid = 2000);

  // A placement request of (row, card) items.
  static proto_bigpinea::CProtoReqUserPlaceCards Placement(
      const std::vector<std::pair<int, std::string>>& items);
  // The cards of the player's own view in his last deal notice (5611).
  static std::vector<std::string> DealtHand(FakePlayer* player);
  // Places the player's current deal as a client would: the first street into the back row,
  // later streets two cards into the middle row while it has room, then the front row,
  // discarding the third card.
  int PlaceDeal(FakePlayer* player, int street);

  std::vector<std::unique_ptr<BpRoom>> bp_rooms_;
  std::vector<FakePlayer*> seated_;
  StackedDeck deck_{{}, 7};
  std::map<uid_type, int> middle_placed_;  // PlaceDeal's middle-row count per player
};

}  // namespace roomtest
