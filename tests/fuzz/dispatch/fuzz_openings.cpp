/*
 * Turns a choice of options into a creation request and plays the opening through the world.
 * Player 0's creation goes out first, because the joins need the room number that it yields. Each
 * of players 1 to 3 then joins and buys in before the next one starts, and the ready and start
 * requests come last. The lottery takes a path of its own, and the hundred-player table stops
 * after the joins.
 */
#include "fuzz_openings.h"

#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "Common/lottery.pb.h"
#include "fuzz_world.h"
#include "lottery/LotteryMgr.h"
#include "src/GameMgr.h"
#include "src/PlayerInterface.h"
#include "tools/scripted_client.h"
#include "tools/table_creation.h"

namespace dispatchfuzz {
namespace {

constexpr int kSeated = 3;  // players 1 .. 3 take part
constexpr int kBuyIn = 200;
constexpr int kLongestGame = 1440;  // minutes: a table plays through a whole long session

void Join(World& world, int player, int room) {
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(room);
  join.set_club_id(kClub);
  standin::FillClientVersion(join.mutable_m_clientversion());
  world.Send(player, proto::ReqJoinRoom, &join);
}

// Buys in with the creator's approval where he approves; Big Pineapple asks for a seat first.
void BuyIn(World& world, int player, const TableChoice& choice) {
  if (world.play_type() == kBigPineapple) {
    world.Send(player, proto::ReqPlayerSitDown, nullptr);
  }
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(kBuyIn);
  world.Send(player, proto::ReqApplyScoreBoard, &apply);
  // The approval names the applicant by his mid, so it has to follow his application. This test
  // must agree with the approval flag Creation sets.
  if (choice.open_seats) return;
  proto::CProtoReqAckScoreBoard approve;
  approve.set_agree(1);
  approve.set_mid(World::Mid(player));
  world.Send(0, proto::ReqAckScoreBoard, &approve);
}

void Ready(World& world, int player) {
  PlayerInterface* seated = world.game().GetPlayer(World::Mid(player));
  // The request carries a seat number, so a player unknown to the game or left without a seat
  // sends nothing.
  if (seated == nullptr || seated->GetSeat() == 0) return;
  proto::CProtoReqReady ready;
  ready.set_m_pos(seated->GetSeat());
  ready.set_m_ready(1);
  world.Send(player, proto::ReqReady, &ready);
}

void OpenLottery(World& world) {
  // The room is made by a direct call, not by a request, and has to exist before the players ask
  // to open it.
  world.lottery()->CreatLotteryRoom();
  for (int player = 1; player <= kSeated; ++player) {
    world.Send(player, proto_lottery::ReqOpenLottery, nullptr);
  }
}

}  // namespace

// Bits above 5 are ignored: 37 (32 + 4 + 1) gives insurance, a short game and an ante. A kind byte
// shifted right by 3 is at most 31, so the ante is never set that way.
TableChoice TableChoiceOf(int bits) {
  TableChoice choice;
  choice.insurance = (bits & 1) != 0;
  choice.fee = (bits & 2) != 0;
  choice.short_game = (bits & 4) != 0;
  choice.gold = (bits & 8) != 0;
  choice.open_seats = (bits & 16) != 0;
  choice.ante = (bits & 32) != 0;
  return choice;
}

std::string LotteryFixedCards(const TableChoice& choice, uint32_t seed) {
  if (!choice.insurance) return std::string();
  static const char* const kTexts[] = {
      "1,13;4,4",        "1,2,3,4,5,6,7;1,1,1,1,1,1,1", "10,11;2,3",   "1;1",
      "1,2,3,4,5,6,7,8;1,1,1,1,1,1,1,1", "1,1;4,4",    "14,1;1,1",    "0,2;1,1",
      "1,2;5,1",         "1,2;1",                       "1,2",         "a,b;c,d",
      "1,,2;1,1,1",      " 1,2;1,1",                    "1,2;1,1 ",    "99999999999,1;1,1",
      ";",               ""};
  // The index follows the length of the list: with 18 texts, seed 20 picks index 2, "10,11;2,3".
  // Adding or moving a text changes what existing seeds deal.
  return kTexts[seed % (sizeof(kTexts) / sizeof(kTexts[0]))];
}

proto::CProtoReqCreateCsRoom Creation(int play_type, const TableChoice& choice) {
  standin::TableCreation table;
  table.play_type = play_type;
  table.club = kClub;
  table.fee_rate = choice.fee ? 5 : 0;
  table.name = "fuzz";
  table.game_minutes = choice.short_game ? 1 : kLongestGame;
  table.approval = !choice.open_seats;
  if (play_type == kBigPineapple) {
    table.seats = 3;
    // At a base score of 2 the buy-in of 200 is the least a seat may bring: a few lost hands
    // leave a seat at or below the line (40 % of it) where the table holds it for a top-up.
    table.base_score = choice.insurance ? "2" : "1";
  } else if (play_type == kHundred) {
    table.seats = proto_hundred::emPos_Diamonds;
    table.base_score = "1";
    // Overrides the choice made above, since OpenTables sends no buy-in for this kind.
    table.approval = false;
  } else if (choice.ante && (play_type == kHoldem || play_type == kOmaha)) {
    table.base_score = "1";  // the ante
  }
  proto::CProtoReqCreateCsRoom creation = standin::TableCreationRequest(table);
  proto::CProtoDeZhouOption* options = creation.mutable_m_playtype()->mutable_m_dezhou();
  // The insurance bit means something else for the other kinds, so it becomes this option for
  // these two only.
  options->set_m_insurance(choice.insurance && (play_type == kHoldem || play_type == kOmaha));
  options->set_m_gold_type(choice.gold ? 1 : 0);
  return creation;
}

void OpenTables(World& world, const TableChoice& choice) {
  if (world.play_type() == kLottery) return OpenLottery(world);
  const proto::CProtoReqCreateCsRoom creation = Creation(world.play_type(), choice);
  world.Send(0, proto::ReqCreateCsRoom, &creation);
  const int room = world.RoomOf(0);
  for (int player = 1; player <= kSeated; ++player) {
    Join(world, player, room);
    if (world.play_type() != kHundred) BuyIn(world, player, choice);
  }
  if (world.play_type() == kHundred) return;  // rounds run by themselves
  if (world.play_type() == kBigPineapple) {
    // A second loop, so that the first ready request goes out only after all three have bought in.
    for (int player = 1; player <= kSeated; ++player) Ready(world, player);
  }
  world.Send(0, proto::ReqStartNewGame, nullptr);
}

}  // namespace dispatchfuzz
