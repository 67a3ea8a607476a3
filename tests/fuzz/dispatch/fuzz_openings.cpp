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

proto::CProtoReqCreateCsRoom Creation(int play_type) {
  standin::TableCreation table;
  table.play_type = play_type;
  table.club = kClub;
  table.fee_rate = 0;
  table.name = "fuzz";
  if (play_type == kBigPineapple) {
    table.seats = 3;
    table.base_score = "1";
  } else if (play_type == kHundred) {
    table.seats = proto_hundred::emPos_Diamonds;
    table.base_score = "1";
    table.approval = false;
  }
  return standin::TableCreationRequest(table);
}

void Join(World& world, int player, int room) {
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(room);
  join.set_club_id(kClub);
  standin::FillClientVersion(join.mutable_m_clientversion());
  world.Send(player, proto::ReqJoinRoom, &join);
}

// Buys in with the creator's approval; Big Pineapple asks for a seat first.
void BuyIn(World& world, int player) {
  if (world.play_type() == kBigPineapple) {
    world.Send(player, proto::ReqPlayerSitDown, nullptr);
  }
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(kBuyIn);
  world.Send(player, proto::ReqApplyScoreBoard, &apply);
  proto::CProtoReqAckScoreBoard approve;
  approve.set_agree(1);
  approve.set_mid(World::Mid(player));
  world.Send(0, proto::ReqAckScoreBoard, &approve);
}

void Ready(World& world, int player) {
  PlayerInterface* seated = world.game().GetPlayer(World::Mid(player));
  if (seated == nullptr || seated->GetSeat() == 0) return;
  proto::CProtoReqReady ready;
  ready.set_m_pos(seated->GetSeat());
  ready.set_m_ready(1);
  world.Send(player, proto::ReqReady, &ready);
}

void OpenLottery(World& world) {
  world.lottery()->CreatLotteryRoom();
  for (int player = 1; player <= kSeated; ++player) {
    world.Send(player, proto_lottery::ReqOpenLottery, nullptr);
  }
}

}  // namespace

void OpenTables(World& world) {
  if (world.play_type() == kLottery) return OpenLottery(world);
  const proto::CProtoReqCreateCsRoom creation = Creation(world.play_type());
  world.Send(0, proto::ReqCreateCsRoom, &creation);
  const int room = world.RoomOf(0);
  for (int player = 1; player <= kSeated; ++player) {
    Join(world, player, room);
    if (world.play_type() != kHundred) BuyIn(world, player);
  }
  if (world.play_type() == kHundred) return;  // rounds run by themselves
  if (world.play_type() == kBigPineapple) {
    for (int player = 1; player <= kSeated; ++player) Ready(world, player);
  }
  world.Send(0, proto::ReqStartNewGame, nullptr);
}

}  // namespace dispatchfuzz
