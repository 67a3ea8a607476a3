// The room's data: the per-play-type table, the creation-option check, construction and
// binding, opening a pooled room, the seat count and the reset at release.

#include "bigpinea/BigPineaRoom.h"

#include <cmath>
#include <cstdlib>

#include "Common/func_log.h"

namespace {
constexpr int kThinkTime = 15;  // seconds of an ordinary turn before its 5 s grace
constexpr int kClubTypeWithFixedFee = 1;
constexpr int kFixedFeeRate = 5;
constexpr int kMaxGameMinutes = 1440;
constexpr int kErrorOptions = -82;

// strtod reads "nan" and "inf" as numbers, and every ordered comparison with NaN is false, so the
// range tests alone would let a NaN through.
bool Finite(double v) { return std::isfinite(v); }
}  // namespace

std::map<int, BigPineaRoom::PlayDiffCfg> BigPineaRoom::s_play_cfgs_;

// Runs before Init, which looks the entry up and keeps a pointer to it. Entries of a std::map do
// not move when others are added, so that pointer stays valid as long as the entry is not erased.
void BigPineaRoom::InitGlobalPlayCfg() { s_play_cfgs_[kPlayType].max_players = 3; }

int32_t BigPineaRoom::CheckCreateOptions(const proto::CProtoPlayType& options) {
  const proto::CProtoCommonOption& comm = options.m_comm();
  const proto::CProtoDeZhouOption& dz = options.m_dezhou();
  const char* text = comm.m_basescore().c_str();
  char* end = nullptr;
  const double base = std::strtod(text, &end);
  const bool gold_room = dz.m_gold_type() == emGt_Gold;
  // When no number can be read, strtod leaves end at text. A base of 2.5 passes in an ordinary
  // room but fails in a gold room, since floor gives 2.
  if (end == text || !Finite(base) || base <= 0 || (gold_room && base != std::floor(base))) {
    FLOG(ERROR) << "base score:" << comm.m_basescore() << " gold_type:" << dz.m_gold_type();
    return kErrorOptions;
  }
  if (!Finite(dz.m_min_multiple()) || !Finite(dz.m_max_multiple()) ||
      dz.m_min_multiple() > dz.m_max_multiple()) {
    FLOG(ERROR) << "multiples:" << dz.m_min_multiple() << "-" << dz.m_max_multiple();
    return kErrorOptions;
  }
  if (comm.m_cost_rate() < 0 || comm.m_cost_rate() > 100) {
    FLOG(ERROR) << "cost_rate:" << comm.m_cost_rate();
    return kErrorOptions;
  }
  if (dz.m_game_time() < 1 || dz.m_game_time() > kMaxGameMinutes) {
    FLOG(ERROR) << "game_time:" << dz.m_game_time();
    return kErrorOptions;
  }
  return 0;
}

BigPineaRoom::BigPineaRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                           RoomTimer* room_timer)
    : GameRoom(roomid, cfg, ios, room_timer) {}

BigPineaRoom::~BigPineaRoom() {
  // The table is inherited, so it still exists here: this body runs before the base class is
  // destroyed.
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    it->data_.reset();
    it->poker_data_.reset();
  }
}

void BigPineaRoom::Init(KickCallBackFun& call, TaskSystem* /*task_system*/) {
  // The handler captures the plain room pointer, so it must not be called once the room is gone.
  event_alarm_handler_ = [this](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
    OnTimer(std::move(ctx));
  };
  table_->CreateSeatRecords();
  GameRoom::Init(call);
  auto cfg = s_play_cfgs_.find(roombasecfg_.type_id_);
  // Without an entry play_cfg_ stays null, and ResetPlayerMax then falls back to 3 by itself.
  if (cfg != s_play_cfgs_.end()) play_cfg_ = &cfg->second;
}

void BigPineaRoom::CreateRoom(int /*robot_count*/, int mid, bool limit_free) {
  last_use_time_ = static_cast<int>(Now());
  if (mid > 0) creater_mid_ = mid;
  // Points into m_pb_playtype_, not at a copy: the think time written below changes the room's own
  // options.
  room_options_ = m_pb_playtype_.mutable_m_dezhou();
  GenerateDeskID();
  ResetPlayerMax();
  game_count_ = 0;
  limit_free_ = limit_free;
  room_state_ = emRoomState_Wait;
  room_options_->set_m_think_time(kThinkTime);
  gold_type_ = room_options_->m_gold_type();
  proto::CProtoCommonOption* comm = GetCommPlayType();
  game_max_ = comm->m_roundcount();
  // Club type 1 pays the fixed 5 whatever its option says; the log line below prints the option's
  // rate, not the one chosen here.
  SetCostRate(comm->m_club_type() == kClubTypeWithFixedFee ? kFixedFeeRate : comm->m_cost_rate());
  FLOG(INFO) << "roomid:" << GetID() << ",creater_mid:" << creater_mid_
             << ",club_type:" << comm->m_club_type() << " ,cost_rate:" << comm->m_cost_rate();
  create_room_time_ = Now();
  baseScore = score_value_type(std::strtod(comm->m_basescore().c_str(), nullptr));
  FinishOpening();
}

void BigPineaRoom::ResetPlayerMax() {
  // The unsigned cast turns a negative count into a huge one, so -1 becomes 4294967295 and the
  // test for more than 9 catches it. Counts 2 to 9 are kept.
  const uint32_t asked = static_cast<uint32_t>(GetCommPlayType()->m_playercount());
  int count = static_cast<int>(asked);
  if (asked == 0 || asked > 9 || asked == 1) {
    count = play_cfg_ != nullptr ? play_cfg_->max_players : 3;
  }
  // The three counts must change together, as SeatCount reads roomcfg_ while the seats themselves
  // come from the table.
  table_->reset(count);
  roomcfg_.maxplayer = count;
  roombasecfg_.maxplayer = count;
}

void BigPineaRoom::RoomClean() {
  FLOG(INFO) << "enter DeZhouRoom::RoomClean()";
  ClearSessionData();
  dealer_ = 0;
  m_iCurrentRound = 0;
  seat_hs.clear();
  poker_card_generator_.Reset(1);
  // Set by OnDismissTimeout; left true, it would carry an expired lifetime into the pooled room's
  // next use.
  clear_room_time_out = false;
  all_fantasy = false;
  club_mid.clear();
  fantasy_count = 0;
  baseScore = 0;
  seatOptionTime.clear();
  fantasy_last_show.clear();
}

score_value_type BigPineaRoom::GetSeatHandStake(Seat* /*seat*/) { return 0; }
