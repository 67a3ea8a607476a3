/*
 * Owns the lottery rooms and connects them to commands, settings and timers. A room arms a timer
 * through NewTimer under its room id; when it is due, the queue calls event_alarm_handler_, and
 * OnTimer looks the room up again, so a timer whose room has gone does nothing. Rooms are shared
 * pointers keyed by club id, and a reference is held wherever a running room may remove itself.
 * Init has to come before NewTimer, since it creates the queue.
 */
#include "lottery/LotteryMgr.h"

#include <glog/logging.h>

#include <exception>
#include <functional>

#include "Common/GwConnector.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "Common/lottery.pb.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "lottery/LotteryRoom.h"
#include "src/ConfigMgr.h"
#include "src/RefusalLine.h"
#include "vantor2/configure.h"

namespace {

// The players' service fee rate of the lottery room, in percent.
constexpr double kServiceRate = 5.0;

}  // namespace

bool LotteryContext::Equal(const vantor2::timer2::TimerContext* right) const {
  // The cast also gives null for a null `right`, so both a null and a foreign context compare
  // unequal.
  const auto* other = dynamic_cast<const LotteryContext*>(right);
  if (other == nullptr) {
    FLOG_AS(ERROR, "LotteryContext::Equal") << "right:" << right;
    return false;
  }
  return other->room_id == room_id && other->timer_type == timer_type;
}

std::size_t LotteryContext::Hash() const {
  // Uses the same two fields as Equal, so equal contexts hash alike. The shift leaves the low
  // eight bits to the type: room 100000 with type 3 gives 25600000 ^ 3 = 25600003.
  return std::hash<int64_t>()((static_cast<int64_t>(room_id) << 8) ^ timer_type);
}

LotteryMgr::LotteryMgr(InstanceRef<DataLayer> db, RoomClock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {
  // The handler captures `this` and is copied into each timer context, so the queue must not fire
  // after this object is gone; the destructor therefore runs ShutDown.
  event_alarm_handler_ = [this](std::shared_ptr<vantor2::timer2::TimerContext> context) {
    OnTimer(std::move(context));
  };
}

LotteryMgr::~LotteryMgr() { ShutDown(); }

DataLayer& LotteryMgr::db() { return *db_; }

// May run more than once, as the destructor calls it again: the map is then already empty and the
// null pointer skips Destroy.
void LotteryMgr::ShutDown() {
  rooms_.clear();
  if (timer_queue_ != nullptr) timer_queue_->Destroy();
  timer_queue_ = nullptr;
}

void LotteryMgr::Init(boost::asio::io_service& ios, const LotteryCfgReader& cfg) {
  cfg_ = cfg;
  RoomClock* clock = &clock_;
  timer_queue_ = new vantor2::timer2::TimerQueue(ios, [clock] { return clock->SteadyNow(); });
  CHECK(timer_queue_ != nullptr);
  cardtype_db_.Load(*db_);
  // The result is not needed here: after a failed load the settings keep the defaults of the
  // struct.
  lottery_game_config_.Load(*db_);
}

void LotteryMgr::Init(boost::asio::io_service& ios) {
  LotteryCfgReader cfg;
  const Configure* app = ConfigMgr::getInstance()->GetAppCfg();
  // Without an application configuration the values stay at their defaults, so is_lottery_ is 0
  // and IsLotteryServer answers false.
  if (app != nullptr) cfg.LoadCfg(*app);
  Init(ios, cfg);
}

int LotteryMgr::OnMessage(int mid, int cmd, google::protobuf::Message* msg) {
  switch (cmd) {
    case proto_lottery::ReqLotteryChip:
      OnLotteryChip(mid);
      return 0;
    case proto_lottery::NotifyReloadLotteryConfig:
      OnReloadLotteryCfg();
      return 0;
    case proto_dezhou::ReqPlayerInfo:
      // A null message or one of another type fails the cast; the request is then dropped without
      // a reply and the answer is still 0.
      if (const auto* request = dynamic_cast<const proto_dezhou::CProtoReqPlayerInfo*>(msg)) {
        OnPlayerInfo(mid, request->dst_mid());
      }
      return 0;
    default:
      break;
  }
  std::map<int, std::shared_ptr<LotteryRoom>> rooms = rooms_;  // a room may close meanwhile
  for (auto& [club_id, room] : rooms) room->OnMessage(mid, cmd, msg);
  return 0;
}

int LotteryMgr::GetOneRoomID() const { return RandInt(100000, 999999); }

int LotteryMgr::CreatLotteryRoom() {
  int club_id = cardtype_db_.GetOfficialClubID(*db_);
  if (club_id == 0) {
    FLOG(ERROR) << "GetOfficialClubID failed!";
    return -1;
  }
  if (rooms_.count(club_id) != 0) return 0;
  const LotteryGameConfig& config = lottery_game_config_;
  proto::CProtoReqCreateCsRoom request;
  proto::CProtoPlayType* playtype = request.mutable_m_playtype();
  proto::CProtoCommonOption* comm = playtype->mutable_m_comm();
  comm->set_create_for_other(true);
  comm->set_m_club_id(club_id);
  comm->set_m_club_type(1);
  comm->set_m_playercount(60);
  comm->set_m_aa(false);
  comm->set_m_basescore(Trans::FTOS(0));
  comm->set_m_cost_rate(static_cast<int>(kServiceRate));
  comm->set_m_gameid(27);
  comm->set_m_roundcount(0);
  proto::CProtoDeZhouOption* dezhou = playtype->mutable_m_dezhou();
  dezhou->set_m_gold_type(0);
  dezhou->set_m_small_blind(Trans::FTOS(0));
  dezhou->set_m_game_time(0);
  dezhou->set_m_max_multiple(0);
  dezhou->set_m_min_multiple(0);
  dezhou->set_m_room_name("Lottery");
  // The three amounts travel as text with one decimal, so the default 1000 becomes "1000.0".
  dezhou->set_up_dealer_gold(Sprintf("%.1f", config.up_dealer_gold.GetValue()));
  dezhou->set_down_dealer_gold(Sprintf("%.1f", config.down_dealer_gold.GetValue()));
  dezhou->set_max_bet_gold(Sprintf("%.1f", config.max_bet_gold.GetValue()));
  dezhou->set_dealer_max_game_count(config.dealer_max_game);
  dezhou->set_interval(config.interval);
  dezhou->set_dealer_interval(config.dealer_interval);
  dezhou->set_allow_qz(true);

  auto room = std::make_shared<LotteryRoom>(*this);
  // Registered before Init runs, so code called from Init can already reach the room through
  // GetClubRoom.
  rooms_[club_id] = room;
  room->Init(club_id, request, GetOneRoomID(), kServiceRate);
  FLOG(INFO) << "Create Lottery Room, RoomID:" << room->GetID() << ",club_id:" << room->GetCaffID()
             << ",service_rate:" << Sprintf("%.1f", kServiceRate);
  return 0;
}

void LotteryMgr::StopAll() {
  std::map<int, std::shared_ptr<LotteryRoom>> rooms = rooms_;  // keeps closing rooms alive
  // A closing room may call RemoveLottery, which erases from rooms_; walking the copy keeps this
  // loop's iterator valid.
  for (auto& [club_id, room] : rooms) room->WaitClose();
}

void LotteryMgr::OnReloadLotteryCfg() {
  FLOG(INFO) << "OnReloadLotteryCfg";
  lottery_game_config_.Load(*db_);
  cardtype_db_.Load(*db_);
  // When the load failed, the rooms are handed the settings already in force.
  for (auto& [club_id, room] : rooms_) room->ReloadConfig(lottery_game_config_);
}

void LotteryMgr::OnLotteryChip(int mid) {
  int club_id = cardtype_db_.GetOfficialClubID(*db_);
  // No return here: the player gets his reply even without an official club.
  if (club_id == 0) FLOG(ERROR) << "GetOfficialClubID failed!";
  std::string sql = Sprintf(
      "select `club_fund` from `club_members` where `club_id`=%d and `mid`=%d;", club_id, mid);
  fund_type chip = 0;
  std::shared_ptr<IQueryResult> rows = db_->Query(sql);
  if (rows == nullptr) {
    FLOG(ERROR) << "sql:" << sql;
  } else if (rows->RowCount() == 1) {
    chip = rows->GetItemDouble(0, "club_fund");
  } else {
    REFUSAL_LOG(mid) << "sql:" << sql;  // not a member: he holds no chips here
  }
  proto_lottery::CProtoRspLotteryChip reply;
  reply.set_chip(Sprintf("%.1f", chip.GetValue()));
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspLotteryChip, &reply);
}

void LotteryMgr::NewTimer(int room_id, int timer_type, long delay_ms) {
  // The context carries the room's id and no pointer, so a pending timer does not keep a closed
  // room alive.
  timer_queue_->NewTimer(
      std::make_shared<LotteryContext>(event_alarm_handler_, room_id, timer_type), delay_ms);
}

void LotteryMgr::RemoveLottery(int club_id) {
  // This may drop the last reference and destroy the room. An id without a room erases nothing.
  rooms_.erase(club_id);
  FLOG(INFO) << "LotteryMgr RemoveLottery Success";
}

std::shared_ptr<LotteryRoom> LotteryMgr::FindLottery(int room_id) const {
  // The map is keyed by club id, so a room id needs a scan.
  for (const auto& [club_id, room] : rooms_) {
    if (room->GetID() == room_id) return room;
  }
  return nullptr;
}

std::shared_ptr<LotteryRoom> LotteryMgr::GetClubRoom(int club_id) const {
  auto found = rooms_.find(club_id);
  return found == rooms_.end() ? nullptr : found->second;
}

void LotteryMgr::OnTimer(std::shared_ptr<vantor2::timer2::TimerContext> context) {
  auto* lottery = dynamic_cast<LotteryContext*>(context.get());
  if (lottery == nullptr) return;
  std::shared_ptr<LotteryRoom> room = FindLottery(lottery->room_id);  // held through the step
  if (room == nullptr) return;
  // Stops a standard exception of one room's step here, before it can travel through the timer
  // queue into the event loop.
  try {
    room->OnTimer(lottery->timer_type);
  } catch (const std::exception& e) {
    FLOG(ERROR) << "LotteryMgr.OnTimer exception:" << e.what();
  }
}
