#include "fuzz_world.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/RedisWrapper.h"
#include "Common/common.pb.h"
#include "db/DataLayer.h"
#include "lottery/LotteryGameConfig.h"
#include "lottery/LotteryMgr.h"
#include "src/AccountStore.h"
#include "src/GameMgr.h"
#include "src/RoomInterface.h"
#include "src/RoomNumbers.h"
#include "src/RoomTimer.h"
#include "src/ServerGlobals.h"
#include "vantor2/stream.h"
#include "vantor2/timer2.h"
#include "vantor2/timer_wrapper.h"

namespace dispatchfuzz {
namespace {

constexpr int kKinds[] = {kHoldem, kOmaha, kBigPineapple, kHundred, kLottery};
// Room numbers of this process: ten in a row, drawn in turn.
constexpr int kRoomNumbers = 10;
// The clock moves in steps no longer than this, so that a timer armed by another fires in
// its turn.
constexpr long long kStepMs = 250;

int FirstRoomNumber() { return 100000 + (FuzzSite::ServerId() % 900) * kRoomNumbers; }

}  // namespace

int KindOfInput(int kind_choice) {
  if (const char* fixed = std::getenv("VANTOR_FUZZ_PLAY_TYPE")) {
    const int play_type = std::atoi(fixed);
    for (int kind : kKinds) {
      if (kind == play_type) return kind;
    }
  }
  return kKinds[static_cast<unsigned>(kind_choice) % (sizeof(kKinds) / sizeof(kKinds[0]))];
}

int World::DrawRoomNumber() {
  static int next = 0;
  next = (next + 1) % kRoomNumbers;
  return FirstRoomNumber() + next;
}

void World::ReleaseRoomNumbers() {
  std::vector<std::string> keys;
  for (int i = 0; i < kRoomNumbers; ++i) keys.push_back(RoomNumbers::Key(FirstRoomNumber() + i));
  bool ignored = false;
  CRedisWrapper::getInstance()->del(keys, ignored);
}

World::World(int play_type) : play_type_(play_type) {
  ReleaseRoomNumbers();
  for (int i = 0; i < kPlayerCount; ++i) {
    ledger_.SetFund(Mid(i), kClub, kStartingFund);
    ledger_.SetFund(Mid(i), kOfficialClub, kStartingFund);
    ledger_.SetGold(Mid(i), kStartingGold);
  }
  previous_store_ = AccountStore::Install(&ledger_);
  GwConnector::getInstance()->SetSink([](const vantor2::Stream&) { return true; });
  FuzzSite::ServeKind(play_type);
  g_game_id = play_type;

  GameMgr::Options options;
  options.rooms.clock = &clock_;
  options.rooms.draw_room_number = &World::DrawRoomNumber;
  game_ = std::make_unique<GameMgr>(ios_, options);
  KickCallBackFun kick = [this](PlayerInterface* player, bool notify) {
    return game_->Kick(player, notify);
  };
  game_->GetRoomMgr()->Initialize(kick, nullptr);
  if (play_type == kLottery) {
    lottery_ = std::make_unique<LotteryMgr>(*DataLayer::getInstance(), clock_);
    LotteryCfgReader cfg;
    cfg.is_lottery_ = 1;
    cfg.game_db_ = FuzzSite::Database();
    cfg.game_log_db_ = "vantor_play_log";
    cfg.app_log_db_ = "vantor_app_log";
    lottery_->Init(ios_, cfg);
    LotteryService::Install(lottery_.get());
  }
  house_seen_ = play_type == kHundred || play_type == kLottery;
}

World::~World() {
  game_.reset();
  if (lottery_ != nullptr) {
    LotteryService::Install(nullptr);
    lottery_->ShutDown();
    lottery_.reset();
  }
  ios_.poll();  // lets the closed timer queues free themselves
  ReleaseRoomNumbers();
  AccountStore::Install(previous_store_);
}

void World::Deliver(int player, int cmd, const std::string& body) {
  common::head head;
  head.mutable_src()->set_type(common::emEpType_Client);
  head.mutable_src()->set_id(Mid(player));
  head.mutable_dst()->set_type(common::emEpType_GameServer);
  std::string head_block;
  head.SerializeToString(&head_block);
  vantor2::Stream packet(static_cast<int16_t>(cmd));
  packet.WriteBinary(head_block);
  packet.WriteBinary(body);
  packet.End();
  game_->OnMessage(nullptr, packet.GetNativeStreamPtr());
  NoteHouse();
}

void World::Send(int player, int cmd, const google::protobuf::Message* message) {
  std::string body;
  if (message != nullptr) message->SerializePartialToString(&body);
  Deliver(player, cmd, body);
}

void World::Advance(long long ms) {
  while (ms > 0) {
    const long long step = ms < kStepMs ? ms : kStepMs;
    clock_.AdvanceMs(step);
    ms -= step;
    game_->GetRoomMgr()->room_timer().FireDue();
    game_->GetRoomMgr()->timers().FireDue();
    if (lottery_ != nullptr) lottery_->timer_queue()->FireDue();
    ios_.poll();
    NoteHouse();
  }
}

bool World::StopAndDrain(int max_seconds) {
  game_->OnSigal_StopServer(GameMgr::emSS_DISMISS_STOPING);
  for (int s = 0; s < max_seconds && OpenRooms() > 0; ++s) Advance(1000);
  return OpenRooms() == 0;
}

int World::OpenRooms() const {
  return game_->GetRoomMgr()->GetCurrRoomCount() +
         (lottery_ != nullptr ? lottery_->GetLotteryRoomCount() : 0);
}

int World::RoomOf(int player) const {
  const std::set<int>& rooms = game_->GetRoomMgr()->GetMyRooms(Mid(player));
  return rooms.empty() ? 0 : *rooms.begin();
}

void World::NoteHouse() {
  if (house_seen_) return;
  std::vector<int> owners = {kOfficialClub};
  for (int i = 0; i < kPlayerCount; ++i) owners.push_back(Mid(i));
  for (int owner : owners) {
    for (int number : game_->GetRoomMgr()->GetMyRooms(owner)) {
      RoomInterface* room = game_->GetRoomMgr()->GetRoomObject(number);
      if (room == nullptr) continue;
      const proto::CProtoPlayType& options = room->GetPlayType();
      if (options.m_comm().m_cost_rate() != 0 || options.m_dezhou().m_insurance()) {
        house_seen_ = true;
      }
    }
  }
}

}  // namespace dispatchfuzz
