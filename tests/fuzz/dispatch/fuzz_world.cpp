#include "fuzz_world.h"

#include <cstdio>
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
#include "src/money/AccountStore.h"
#include "src/GameMgr.h"
#include "src/MessageProxy.h"
#include "src/PlayerInterface.h"
#include "src/RobotMgr.h"
#include "src/RoomInterface.h"
#include "src/RoomTimer.h"
#include "src/ServerGlobals.h"
#include "support/local_time.h"
#include "vantor2/stream.h"
#include "vantor2/timer2.h"
#include "vantor2/timer_wrapper.h"

namespace dispatchfuzz {
namespace {

// The room numbers a world draws: from this one on, in order.
constexpr int kFirstRoomNumber = 100001;
// The clock moves in steps no longer than this, so that a timer armed by another fires in
// its turn.
constexpr long long kStepMs = 250;
// Who another server's notice comes from.
constexpr int kHallId = 1;
constexpr int kGatewayId = 1;
// The pool of a world with robots: the official club's rooms (at most 10) beside the players'.
constexpr int kRobotWorldRooms = 14;

// The robot schedule of a world with robots, by seat count, blind and ante of the official
// rooms (the fund rooms' blind 1, the gold room's 2): robot games begin at the first robot
// check after the start or later in the morning, and end, the robots leaving, while the run
// goes on.
struct Period {
  int seats;
  const char* blind;
  const char* ante;
  const char* begin;
  const char* end;
};
constexpr Period kSchedule[] = {{6, "1", "0", "10:00:00", "10:20:00"},
                                {9, "1", "0", "10:00:00", "11:00:00"},
                                {9, "1", "1", "10:05:00", "10:45:00"},
                                {6, "1", "1", "10:30:00", "12:00:00"},
                                {9, "2", "0", "10:02:00", "11:30:00"}};

// Reads the robot schedule into the room manager as it starts. The data layer's connection
// sees a schedule table of its own in place of the robot database's (FuzzSite): the rows are
// written in a transaction and rolled back once they are read. (A reload later, at midnight or
// on the hall's notice, finds none of them, nor any other process's.)
void InitializeWithSchedule(GameMgr& game, int play_type, const KickCallBackFun& kick,
                            RobotMgr* robots) {
  FuzzSite::Sql("START TRANSACTION");
  for (const Period& period : kSchedule) {
    const int seats = play_type == kOmaha && period.seats == 9 ? 8 : period.seats;
    FuzzSite::Sql("INSERT INTO `bramel_pk`.`robot_scheduler_cfg` (`game_id`, `player_count`, "
                  "`small_blind`, `pre_bet`, `begin_time`, `end_time`) VALUES (" +
                  std::to_string(play_type) + ", " + std::to_string(seats) + ", " +
                  period.blind + ", " + period.ante + ", '" + period.begin + "', '" + period.end +
                  "')");
  }
  game.GetRoomMgr()->Initialize(kick, robots);
  FuzzSite::Sql("ROLLBACK");
}

}  // namespace

const time_t World::kStart = testsupport::LocalTime(2026, 12, 13, 10, 0, 0);

World::World(int play_type, uint32_t seed, const std::string& lottery_fixed_cards, time_t start,
             bool robots)
    : play_type_(play_type), random_(seed), clock_(start) {
  FuzzSite::StartClean();
  std::string error;
  if (!records_.Connect(&error, FuzzSite::Database())) {
    std::fprintf(stderr, "dispatch fuzzer: the records' database: %s\n", error.c_str());
    std::abort();
  }
  records_.StampWith(&clock_);
  previous_random_ = InstallGameRandom(&random_);
  std::srand(seed);  // the process generator: robots' delays, the lottery's room number
  for (int i = 0; i < kPlayerCount; ++i) {
    ledger_.SetFund(Mid(i), kClub, kStartingFund);
    ledger_.SetFund(Mid(i), kOfficialClub, kStartingFund);
    ledger_.SetGold(Mid(i), kStartingGold);
  }
  const int first_robot = robots ? FuzzSite::FirstRobotOf(play_type) : 0;
  for (int i = 0; first_robot != 0 && i < kRobotCount; ++i) {
    robot_mids_.push_back(first_robot + i);
    ledger_.SetGold(first_robot + i, kRobotScore);
  }
  previous_store_ = AccountStore::Install(&ledger_);
  if (first_robot != 0) {
    FuzzSite::ServeKind(play_type, kRobotWorldRooms);
    FuzzSite::OpenOfficialClub();
  } else {
    FuzzSite::ServeKind(play_type);
  }
  g_game_id = play_type;

  GameMgr::Options options;
  options.rooms.clock = &clock_;
  options.rooms.draw_room_number = [this] { return kFirstRoomNumber + next_room_number_++; };
  game_ = std::make_unique<GameMgr>(ios_, options);
  KickCallBackFun kick = [this](PlayerInterface* player, bool notify) {
    return game_->Kick(player, notify);
  };
  if (first_robot != 0) {
    // Robots answer rooms through the delayed-message queue, on this world's clock.
    MessageProxy* proxy = MessageProxy::getInstance();
    proxy->Init(ios_, [this] { return clock_.SteadyNow(); });
    proxy->SetDispatch([this](int cmd, PlayerInterface* player,
                              const std::shared_ptr<google::protobuf::Message>& message) {
      ++robot_moves_;
      GameMgr::OnRoomMessage(cmd, player, message.get());
    });
    robot_mgr_ = std::make_unique<RobotMgr>(robot_ios_, kick, nullptr,
                                            [this] { return clock_.WallNow(); });
    if (robot_mgr_->Init() != 0) {
      std::fprintf(stderr, "dispatch fuzzer: the robots did not start\n");
      std::abort();
    }
    InitializeWithSchedule(*game_, play_type, kick, robot_mgr_.get());
  } else {
    game_->GetRoomMgr()->Initialize(kick, nullptr);
  }
  if (play_type == kLottery) {
    lottery_ = std::make_unique<LotteryMgr>(InstanceRef<DataLayer>(), clock_);
    LotteryCfgReader cfg;
    cfg.is_lottery_ = 1;
    cfg.game_db_ = FuzzSite::Database();
    cfg.game_log_db_ = FuzzSite::Database();
    cfg.app_log_db_ = FuzzSite::Database();
    cfg.use_debug_cards_ = lottery_fixed_cards.empty() ? 0 : 1;
    cfg.debug_cards_ = lottery_fixed_cards;
    lottery_->Init(ios_, cfg);
    LotteryService::Install(lottery_.get());
  }
}

World::~World() {
  robot_mgr_.reset();  // kicks the robots still in rooms, which must exist then
  game_.reset();
  if (lottery_ != nullptr) {
    LotteryService::Install(nullptr);
    lottery_->ShutDown();
    lottery_.reset();
  }
  if (!robot_mids_.empty()) MessageProxy::Destroy();  // its queue runs on this world's loop
  ios_.poll();  // lets the closed timer queues free themselves
  AccountStore::Install(previous_store_);
  InstallGameRandom(previous_random_);
}

namespace {

void DeliverFrom(GameMgr& game, int src_type, int src_id, int cmd, const std::string& body) {
  common::head head;
  head.mutable_src()->set_type(src_type);
  head.mutable_src()->set_id(src_id);
  head.mutable_dst()->set_type(common::emEpType_GameServer);
  std::string head_block;
  head.SerializeToString(&head_block);
  vantor2::Stream packet(static_cast<int16_t>(cmd));
  packet.WriteBinary(head_block);
  packet.WriteBinary(body);
  packet.End();
  game.OnMessage(nullptr, packet.GetNativeStreamPtr());
}

}  // namespace

void World::Deliver(int player, int cmd, const std::string& body) {
  DeliverFrom(*game_, common::emEpType_Client, Mid(player), cmd, body);
  TableOwner();  // notes the rooms open now
}

void World::DeliverFromServer(bool gateway, int cmd, const std::string& body) {
  DeliverFrom(*game_, gateway ? common::emEpType_GateWay : common::emEpType_Hall,
              gateway ? kGatewayId : kHallId, cmd, body);
  TableOwner();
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
    elapsed_ms_ += step;
    ms -= step;
    game_->GetRoomMgr()->room_timer().FireDue();
    game_->GetRoomMgr()->timers().FireDue();
    if (lottery_ != nullptr) lottery_->timer_queue()->FireDue();
    if (robot_mgr_ != nullptr) MessageProxy::getInstance()->FireDue();
    ios_.poll();
    // Robots open, fill and close official rooms while no player looks: the money checks must
    // know every one of them, or the fees kept in its gold room look like gold lost to no one.
    if (robot_mgr_ != nullptr) NoteOfficialRooms();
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

PlayerInterface* World::PlayerOf(int player) { return game_->GetPlayer(Mid(player)); }

RoomInterface* World::RoomOfPlayer(int player) {
  PlayerInterface* joined = PlayerOf(player);
  return joined == nullptr ? nullptr : joined->GetRoomObject();
}

RoomInterface* World::Table() {
  TableOwner();
  return table_;
}

std::vector<int> World::OfficialRooms() const {
  const std::set<int>& rooms = game_->GetRoomMgr()->GetMyRooms(kOfficialClub);
  return std::vector<int>(rooms.begin(), rooms.end());
}

size_t World::RobotsOut() const {
  return robot_mgr_ == nullptr ? 0 : robot_mids_.size() - robot_mgr_->IdleIds().size();
}

void World::NoteOfficialRooms() {
  for (int number : OfficialRooms()) {
    RoomInterface* room = game_->GetRoomMgr()->GetRoomObject(number);
    if (room == nullptr) continue;
    room_money_[number] = room->GetPlayType().m_dezhou().m_gold_type() != 0 ? 0 : kOfficialClub;
    official_seen_.insert(number);
  }
}

int World::TableOwner() {
  table_ = nullptr;
  int owner = -1;
  NoteOfficialRooms();
  for (int player = 0; player < kPlayerCount; ++player) {
    for (int number : game_->GetRoomMgr()->GetMyRooms(Mid(player))) {
      RoomInterface* room = game_->GetRoomMgr()->GetRoomObject(number);
      if (room == nullptr) continue;
      const proto::CProtoPlayType& options = room->GetPlayType();
      room_money_[room->GetID()] =
          options.m_dezhou().m_gold_type() != 0 ? 0 : options.m_comm().m_club_id();
      if (table_ == nullptr || room->GetID() < table_->GetID()) {
        table_ = room;
        owner = player;
      }
    }
  }
  return owner;
}

}  // namespace dispatchfuzz
