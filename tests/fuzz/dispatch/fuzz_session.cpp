#include "fuzz_session.h"

#include <vector>

#include "Common/bigpinea.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "Common/lottery.pb.h"
#include "fuzz_await.h"
#include "fuzz_game_shapes.h"
#include "fuzz_run.h"
#include "fuzz_site.h"
#include "fuzz_world.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "src/SeatData.h"
#include "src/Table.h"

namespace dispatchfuzz {
namespace {

// Who a kind of request comes from.
enum class From {
  kAwaited,  // the player whose move the table awaits
  kSeated,   // one of the players who sat at the opening (1 .. 3)
  kCreator,  // the creator of the table the session plays at
  kAnyone,   // any of the six
  kServer,   // the hall or a gateway
};

struct MenuItem {
  int command;
  From from;
  int weight;
};

// What every room kind hears now and then.
const std::vector<MenuItem>& CommonMoves() {
  static const std::vector<MenuItem> moves = {
      {proto::ReqJoinRoom, From::kAnyone, 6},
      {proto::ReqApplyScoreBoard, From::kAnyone, 4},
      {proto::ReqAckScoreBoard, From::kCreator, 4},
      {proto::ReqPlayerSitDown, From::kAnyone, 3},
      {proto::ReqReady, From::kSeated, 3},
      {proto::ReqStartNewGame, From::kCreator, 2},
      {proto::ReqPlayerSitUp, From::kSeated, 2},
      {proto::ReqLeaveDesk, From::kAnyone, 2},
      {proto::ReqCreateCsRoom, From::kAnyone, 1},
      {57, From::kAnyone, 1},    // chat
      {119, From::kAnyone, 1},   // locations
      {343, From::kCreator, 1},  // the buy-in applications
      {326, From::kSeated, 1},   // personal settings
      {330, From::kCreator, 1},  // creator's settings
      {336, From::kSeated, 1},   // top-up setting
      {352, From::kSeated, 1},   // hosting
      {97, From::kAnyone, 1},    // room information
      {1138, From::kAnyone, 1},  // room query
      {1148, From::kAnyone, 1},  // my rooms
      {2002, From::kAnyone, 1},  // the client closed
      {proto_dezhou::ReqRoomPlayers, From::kAnyone, 1},
      {proto_dezhou::ReqPlayerInfo, From::kAnyone, 1},
      {proto_dezhou::ReqKickPlayer, From::kCreator, 1},
      {proto_dezhou::ReqPauseGame, From::kCreator, 1},
      {proto_dezhou::ReqContinueGame, From::kCreator, 2},
      {proto_dezhou::ReqGiftGiving, From::kAnyone, 1},
      {proto_dezhou::ReqHideRecord, From::kAnyone, 1},
      {proto_dezhou::ReqGetHideCost, From::kAnyone, 1},
      {1140, From::kAnyone, 1},  // an administrator's dismissal
      {1220, From::kServer, 1},  // the hall dismisses a club room
      {1221, From::kServer, 1},  // a league reset
      {1301, From::kServer, 1},  // the hundred-player settings changed
      {1302, From::kServer, 1},  // the robot settings changed
      {1372, From::kServer, 1},  // a buy-in decision relayed
      {2005, From::kServer, 1},  // cards bought
      {311, From::kServer, 1},   // an administrator's command
  };
  return moves;
}

const std::vector<MenuItem>& KindMoves(int play_type) {
  static const std::vector<MenuItem> holdem = {
      {proto_dezhou::ReqFlowDZ, From::kAwaited, 160},
      {proto_dezhou::ReqDoubleDZ, From::kAwaited, 56},
      {proto_dezhou::ReqGiveUpDZ, From::kAwaited, 32},
      {proto_dezhou::ReqBuyInsurance, From::kAwaited, 48},
      {proto_dezhou::ReqPreOprationDZ, From::kSeated, 8},
      {proto_dezhou::ReqShowFoldCard, From::kSeated, 4},
      {proto_dezhou::ReqTextGuide, From::kSeated, 4},
      {proto_dezhou::ReqShowRemainCard, From::kSeated, 4},
      {proto_dezhou::ReqAddDelayTime, From::kAwaited, 4},
      {proto_dezhou::ReqReturnGame, From::kSeated, 4},
      // Quitting the room: the table keeps his record until he comes back (Upkeep brings
      // him back).
      {proto::ReqQuitRoom, From::kAnyone, 3},
  };
  static const std::vector<MenuItem> bigpinea = {
      {proto_bigpinea::ReqUserPlaceCards, From::kAwaited, 280},
      {proto_bigpinea::ReqAddDelayTimeBP, From::kAwaited, 4},
      {proto_bigpinea::ReqCardReader, From::kSeated, 4},
      {proto_bigpinea::ReqTextGuideBP, From::kSeated, 4},
      {proto_dezhou::ReqReturnGame, From::kSeated, 4},
      {proto::ReqQuitRoom, From::kAnyone, 3},
  };
  static const std::vector<MenuItem> hundred = {
      {proto_hundred::ReqUserBetting, From::kAwaited, 160},
      {proto_hundred::ReqApplyUpDeal, From::kAnyone, 20},
      {proto_hundred::ReqApplyDownDeal, From::kAnyone, 8},
      {proto_hundred::ReqGetUpDealList, From::kAnyone, 4},
      {proto_hundred::ReqHistoryList, From::kAnyone, 4},
      {proto_hundred::ReqPrizeHistoryList, From::kAnyone, 4},
  };
  static const std::vector<MenuItem> lottery = {
      {proto_lottery::ReqUserBetting, From::kAwaited, 160},
      {proto_lottery::ReqOpenLottery, From::kAnyone, 24},
      {proto_lottery::ReqEnterDealerList, From::kAnyone, 20},
      {proto_lottery::ReqLeaveDealerList, From::kAnyone, 8},
      {proto_lottery::ReqCloseLottery, From::kAnyone, 4},
      {proto_lottery::ReqDealerList, From::kAnyone, 4},
      {proto_lottery::ReqLotteryButton, From::kAnyone, 4},
      {proto_lottery::ReqLotteryChip, From::kAnyone, 4},
      {proto_lottery::ReqExchangeLotteryChip, From::kAnyone, 4},
      {proto_lottery::ReqHistoryList, From::kAnyone, 4},
      {proto_lottery::ReqStopLottery, From::kAnyone, 4},
      {6240, From::kServer, 4},  // the lottery settings reloaded
  };
  switch (play_type) {
    case kBigPineapple:
      return bigpinea;
    case kHundred:
      return hundred;
    case kLottery:
      return lottery;
    default:
      return holdem;
  }
}

// The odds that a visit to a held Big Pineapple seat tops it up rather than letting its hold
// run on (one in so many); a top-up that waits for the creator's approval is mostly approved.
constexpr int kHeldTopUpOdds = 20;
// The odds that a player who asks for more time goes on asking in the same turn, and how
// often he asks then: the price doubles with every purchase in a hand, so a long run of them
// ends refused for want of room cards.
constexpr int kLongThinkOdds = 6;
constexpr int kLongThinkAsks = 8;
// The Big Pineapple player who places to foul.
constexpr int kFouler = 3;
// The odds that a hundred-player member asks about the system banker's persona.
constexpr int kPersonaQueryOdds = 80;
// Of the hold'em and Omaha tables a session opens, one in so many is never started: the time
// passes until its start window has run out and the room closes itself.
constexpr int kUnstartedEvery = 4;
constexpr int kStartWindowWaitMs = 1815 * 1000;

// A pause: mostly none, now and then a player's thinking, seldom long enough for a time-out.
int Pause(int roll) {
  if (roll < 70) return 0;
  if (roll < 95) return 100 * (roll - 69);
  return 1000 * (roll - 80);
}

}  // namespace

SessionDriver::SessionDriver(int kind_byte, uint32_t seed)
    : play_type_(KindOfInput(kind_byte)), random_(seed) {}

std::string SessionDriver::Choices() {
  std::string bytes;
  for (int n = 8 + Below(9); n > 0; --n) bytes.push_back(static_cast<char>(Below(256)));
  return bytes;
}

Request SessionDriver::Make(int command, int player, int pause_ms) {
  Request request;
  request.command = command;
  request.player = player;
  request.pause_ms = pause_ms;
  request.body = Choices();
  return request;
}

Request SessionDriver::Noise(World& world) {
  std::vector<MenuItem> moves = KindMoves(play_type_);
  for (const MenuItem& move : CommonMoves()) moves.push_back(move);
  int total = 0;
  for (const MenuItem& move : moves) total += move.weight;
  int at = Below(total);
  const MenuItem* picked = &moves.front();
  for (const MenuItem& move : moves) {
    if (at < move.weight) {
      picked = &move;
      break;
    }
    at -= move.weight;
  }
  // One draw a statement: the order of draws in a call's arguments is the compiler's
  // choice, and a seed must play the same session under gcc and clang.
  const int pause_ms = Pause(Below(100));
  const int player = Below(kPlayerCount);
  Request request = Make(picked->command, player, pause_ms);
  switch (picked->from) {
    case From::kAwaited:
      request.sender = Sender::kAwaited;
      break;
    case From::kSeated:
      request.player = 1 + Below(3);
      break;
    case From::kCreator:
      request.sender = Sender::kOwner;
      break;
    case From::kServer:
      request.sender = Sender::kServer;
      request.gateway = Below(2) == 1;
      break;
    case From::kAnyone:
      break;
  }
  request.shaped = Below(30) != 0;  // a malformed request now and then: its body as it stands
  (void)world;
  return request;
}

Request SessionDriver::Move(World& world, int player) {
  Request request = Make(0, player, Pause(Below(100)));
  request.sender = Sender::kAwaited;
  const int roll = Below(100);
  switch (play_type_) {
    case kBigPineapple:
      request.command =
          roll < 95 ? proto_bigpinea::ReqUserPlaceCards : proto_bigpinea::ReqAddDelayTimeBP;
      if (request.command == proto_bigpinea::ReqAddDelayTimeBP) KeepThinking(player);
      // One player places to foul, so that his seat loses enough to be held.
      if (player == kFouler && request.command == proto_bigpinea::ReqUserPlaceCards) {
        request.body = FoulingPlacement(world, player);
        request.shaped = false;
      }
      break;
    case kHundred:
      request.command = proto_hundred::ReqUserBetting;
      break;
    case kLottery:
      request.command = proto_lottery::ReqUserBetting;
      break;
    default:
      if (InsuranceOffered(world, player)) {
        request.command = proto_dezhou::ReqBuyInsurance;
      } else {
        request.command = roll < 55   ? proto_dezhou::ReqFlowDZ
                          : roll < 80 ? proto_dezhou::ReqDoubleDZ
                          : roll < 95 ? proto_dezhou::ReqGiveUpDZ
                          : roll < 98 ? proto_dezhou::ReqPreOprationDZ
                                      : proto_dezhou::ReqAddDelayTime;
        if (request.command == proto_dezhou::ReqAddDelayTime) KeepThinking(player);
      }
      break;
  }
  return request;
}

void SessionDriver::KeepThinking(int player) {
  if (Below(kLongThinkOdds) != 0) return;
  thinker_ = player;
  asks_left_ = kLongThinkAsks;
}

bool SessionDriver::AskedAgain(World& world, Request* request) {
  if (asks_left_ == 0) return false;
  --asks_left_;
  // His turn is over (or was never his): he stops asking.
  if (AwaitedNow(world, 0) != thinker_) {
    asks_left_ = 0;
    return false;
  }
  *request = Make(play_type_ == kBigPineapple ? static_cast<int>(proto_bigpinea::ReqAddDelayTimeBP)
                                              : static_cast<int>(proto_dezhou::ReqAddDelayTime),
                  thinker_);
  request->sender = Sender::kAwaited;
  return true;
}

Request SessionDriver::Upkeep(World& world) {
  RoomInterface* table = world.Table();
  if (table == nullptr) return Make(proto::ReqCreateCsRoom, Below(kPlayerCount));
  const int owner = world.TableOwner();
  int seated = 0;
  const int first = Below(kPlayerCount);
  for (int n = 0; n < kPlayerCount; ++n) {
    const int player = (first + n) % kPlayerCount;
    if (player == owner && Below(3) != 0) continue;  // the creator plays now and then
    if (world.RoomOfPlayer(player) != table) {
      if (Below(2) == 0) return Make(proto::ReqJoinRoom, player);
      continue;
    }
    const int seat = world.PlayerOf(player)->GetSeat();
    Seat* at = seat > 0 ? table->GetSeat(seat) : nullptr;
    MaJiangSeatData* data = at != nullptr ? at->data_.get() : nullptr;
    if (data == nullptr) {
      if (play_type_ == kBigPineapple && Below(2) == 0)
        return Make(proto::ReqPlayerSitDown, player);
      return Below(2) == 0 ? Make(proto::ReqApplyScoreBoard, player)
                           : Make(proto::ReqAckScoreBoard, owner);
    }
    if (data->seat_state_ == SeatData::emStatus_Applying && Below(2) == 0) {
      return Below(2) == 0 ? Make(proto::ReqApplyScoreBoard, player)
                           : Make(proto::ReqAckScoreBoard, owner);
    }
    // A held Big Pineapple seat is topped up now and then (and the top-up approved); else its
    // hold runs on, often until it runs out.
    if (play_type_ == kBigPineapple && data->seat_state_ == SeatData::emStatus_LeaveDesk) {
      if (ApplicationPending(world.PlayerOf(player)) && Below(2) == 0) {
        Request approval = Make(proto::ReqAckScoreBoard, owner);
        approval.sender = Sender::kOwner;
        return approval;
      }
      if (Below(kHeldTopUpOdds) == 0) return Make(proto::ReqApplyScoreBoard, player);
      continue;
    }
    if (data->final_score_ < fund_type(20) && Below(2) == 0) {
      return Make(proto::ReqApplyScoreBoard, player);
    }
    if (play_type_ == kBigPineapple && !data->status_.test(SeatData::emStatus_Ready)) {
      return Make(proto::ReqReady, player);
    }
    ++seated;
  }
  if (table->GetRoomState() == RoomInterface::emRoomState_Wait && seated >= 2) {
    if (LeftUnstarted(table->GetID())) {
      Request wait = Make(0, owner, kStartWindowWaitMs);
      wait.sender = Sender::kClock;
      wait.body.clear();
      return wait;
    }
    Request start = Make(proto::ReqStartNewGame, owner);
    start.sender = Sender::kOwner;
    return start;
  }
  // Nothing to do but let the table's timers run.
  return Make(proto_dezhou::ReqRoomPlayers, first, 1000 + 100 * Below(30));
}

bool SessionDriver::LeftUnstarted(int room) {
  if (play_type_ != kHoldem && play_type_ != kOmaha) return false;
  if (room != fresh_table_) {
    fresh_table_ = room;
    ++fresh_tables_;
    if (fresh_tables_ % kUnstartedEvery == 1) return true;
  }
  return false;
}

Request SessionDriver::BankerGame(World& world) {
  const int player = Below(kPlayerCount);
  if (play_type_ == kHundred) {
    RoomInterface* table = world.Table();
    if (table == nullptr) return Make(proto::ReqCreateCsRoom, player);
    if (world.RoomOfPlayer(player) != table) return Make(proto::ReqJoinRoom, player);
    // A member looks up the system banker: a persona is no player, the room answers for it.
    if (Below(kPersonaQueryOdds) == 0) {
      Request query = Make(proto_dezhou::ReqPlayerInfo, player);
      query.body = PersonaQuery(world);
      query.shaped = query.body.empty();
      return query;
    }
    if (Below(25) == 0) return Make(proto_hundred::ReqApplyUpDeal, player);
    if (Below(60) == 0) return Make(proto_hundred::ReqApplyDownDeal, player);
  } else {
    if (world.view().When(World::Mid(player), proto_lottery::RspOpenLottery) == 0) {
      return Make(proto_lottery::ReqOpenLottery, player);
    }
    if (Below(25) == 0) return Make(proto_lottery::ReqEnterDealerList, player);
    if (Below(60) == 0) return Make(proto_lottery::ReqLeaveDealerList, player);
  }
  if (AwaitedNow(world, player) >= 0) return Move(world, player);
  const int query = play_type_ == kHundred ? static_cast<int>(proto_hundred::ReqGetUpDealList)
                                            : static_cast<int>(proto_lottery::ReqDealerList);
  return Make(query, player, 1000 + 100 * Below(30));
}

Request SessionDriver::Next(World& world) {
  Request again;
  if (AskedAgain(world, &again)) return again;
  if (Below(100) < 12) return Noise(world);
  if (play_type_ == kHundred || play_type_ == kLottery) return BankerGame(world);
  Request rare;
  if (Departure(world, &rare) || Aside(world, &rare)) return rare;
  const int awaited = AwaitedNow(world, 0);
  return awaited >= 0 ? Move(world, awaited) : Upkeep(world);
}

}  // namespace dispatchfuzz
