/*
 * Runs a table's rounds as a chain of timers: each expiry enters a state, sends its notices and
 * arms the next step. StartNewGame clears the last round, has the banker's cover set aside, deals
 * and arms the first betting window; GameEnd writes the records, rotates the bankers and goes
 * straight into the next round. The chain rests when nobody can take the bank or the room closes.
 * Timers and player requests meet in game_state_, since either may start a round from Waiting, and
 * wait_close_ lets a running round finish before the room goes.
 */
#include "lottery/LotteryRoom.h"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <exception>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/lottery.pb.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "lottery/LotteryDeal.h"
#include "lottery/LotteryMgr.h"
#include "src/money/FundRecords.h"


LotteryRoom::LotteryRoom(LotteryMgr& mgr) : mgr_(mgr), generator_(mgr.random()) {
  // Delays are in seconds. Begin needs none because StartNewGame passes through it to Preflop
  // within one call.
  process_time_ = {{Begin, {0, false}},        {Preflop, {2, false}}, {Betting1, {2, true}},
                   {StopBetting1, {2, false}}, {Flop, {2, false}},    {Betting2, {2, true}},
                   {StopBetting2, {2, false}}, {Turn, {2, false}},    {Betting3, {2, true}},
                   {StopBetting3, {2, false}}, {River, {2, false}},   {SettleAccounts, {15, false}},
                   {End, {0, false}}};
}

// The club is the request's own (`m_club_id`), which the server core passed as club_id too.
void LotteryRoom::Init([[maybe_unused]] int club_id, const proto::CProtoReqCreateCsRoom& request,
                       int room_id, fund_type service_rate) {
  time_t now = mgr_.clock().WallNow();
  room_id_ = room_id;
  table_serial_ = FundRecords::NewTable();
  // The current second fills the upper 32 bits and the room id is added below it, so the same room
  // id at another second gives another desk: second 2 and room 7 make 8589934599.
  desk_id_ = (static_cast<int64_t>(static_cast<int32_t>(now)) << 32) + room_id;
  playtype_ = request.m_playtype();
  caff_id_ = playtype_.m_comm().m_club_id();
  assert(caff_id_ == club_id);
  player_service_rate_ = service_rate;
  gold_type_ = playtype_.m_dezhou().m_gold_type();
  // Needs the club, gold type and serial set above. LoadSysDealerInfo reads the first two as well,
  // and AllocateSysDealer draws from what it loaded, so this order has to stay.
  owed_ = LotteryOwed::Of(caff_id_, gold_type_, table_serial_);
  SetBettingDelay(playtype_.m_dezhou().interval());
  create_time_ = now;
  LoadSysDealerInfo();
  LogRoom(now);
  AllocateSysDealer();
  NewTimer(AutoBeginAtStart, 1000);
}

void LotteryRoom::ReloadConfig(const LotteryGameConfig& config) {
  FLOG(INFO) << "ReloadConfig";
  proto::CProtoDeZhouOption* options = playtype_.mutable_m_dezhou();
  options->set_max_bet_gold(Sprintf("%.1f", config.max_bet_gold.GetValue()));
  options->set_interval(config.interval);
  // A window already open keeps its length, because its closing timer was armed with the old
  // delay.
  SetBettingDelay(config.interval);
  FLOG(INFO) << "interval:" << config.interval << ",max_bet_gold:" << options->max_bet_gold();
}

void LotteryRoom::SetBettingDelay(int interval) {
  for (int state : {Betting1, Betting2, Betting3}) process_time_[state].delay = interval;
}

void LotteryRoom::NewTimer(int timer_type, long delay_ms) {
  mgr_.NewTimer(room_id_, timer_type, delay_ms);
}

void LotteryRoom::EnterState(int state) {
  game_state_ = state;
  game_state_time_ = mgr_.clock().WallNow();
}

void LotteryRoom::OnTimer(int timer_type) {
  switch (timer_type) {
    case AutoBeginAtStart:
      // A player who took the empty bank in the meantime has started the first round already.
      if (game_state_ != Waiting) return;
      NotifyUpDealer();
      StartNewGame();
      return;
    case Betting1:
    case Betting2:
    case Betting3:
      EnterState(timer_type);
      NotifyBetting();
      // Relies on consecutive enum values: Betting1 (3) arms StopBetting1 (4), which arms Flop (5)
      // the same way.
      NewTimer(timer_type + 1, Delay(timer_type) * 1000L);
      // Armed once a round: the tick renews itself through the later windows, so arming it in
      // Betting2 or Betting3 too would double the pool notices.
      if (timer_type == Betting1) NewTimer(Second, 1000);
      return;
    case StopBetting1:
    case StopBetting2:
    case StopBetting3:
      EnterState(timer_type);
      NotifyStopBetting();
      NewTimer(timer_type + 1, Delay(timer_type) * 1000L);
      return;
    case Flop:
    case Turn:
    case River:
      EnterState(timer_type);
      NotifyStreet();
      // Nothing left to bet on: settle on the cards shown (the street notice revealed the rest).
      NewTimer(timer_type != River && !enable_betting_cardtype_.empty() ? timer_type + 1
                                                                        : SettleAccounts,
               Delay(timer_type) * 1000L);
      return;
    case SettleAccounts:
      EnterState(timer_type);
      Settle();
      NewTimer(End, Delay(SettleAccounts) * 1000L);
      return;
    case End:
      EnterState(timer_type);
      GameEnd();
      return;
    case Second:
      NotifyUpdateBetPool();
      // States 3 to 10 include Flop and Turn, which keeps the tick alive between windows; the
      // first tick from River on is the last.
      if (game_state_ >= Betting1 && game_state_ <= StopBetting3) NewTimer(Second, 1000);
      return;
    default:
      FLOG(ERROR) << "room:" << room_id_ << " timer:" << timer_type << " error";
  }
}

int LotteryRoom::CastGameState() const {
  switch (game_state_) {
    case Waiting:
      return 1;
    case Betting1:
    case Betting2:
    case Betting3:
      return 3;
    case SettleAccounts:
    case End:
      return 4;
    default:
      // Only the states without a case above get here, so 2 covers the deal, the streets and the
      // closed windows; a value outside the round gives 0.
      return game_state_ >= Begin && game_state_ <= End ? 2 : 0;
  }
}

void LotteryRoom::StartNewGame() {
  GameClear();
  if (wait_close_) {
    CloseRoom();
    return;
  }
  // Must come before the empty check, as it can take bankers off the list.
  SetBankerCoverAside();
  if (dealers_.empty()) {
    FLOG(INFO) << "room:" << room_id_ << "dealers.size is zero";
    return;
  }
  time_t now = mgr_.clock().WallNow();
  LogRoom(now);
  game_state_ = Begin;
  game_state_time_ = game_time_ = now;
  // Counted after LogRoom, which puts the count back to 0 on the first round of a day, so that
  // round becomes number 1.
  ++game_count_;
  ++dealer_game_count_;
  Cards fixed;
  if (mgr_.GetCfg().use_debug_cards_ != 0) fixed = ParseDebugCards(mgr_.GetCfg().debug_cards_);
  // Follows the parsed cards, not the switch: a setting that parses to no cards leaves the round
  // marked as an ordinary deal.
  fixed_deal_ = !fixed.empty();
  DealRound(generator_, fixed, cards_);
  game_state_ = Preflop;
  NotifyPreflop();
  NewTimer(Betting1, Delay(Preflop) * 1000L);
  FLOG(INFO) << "StartNewGame,dealer_type:" << dealer_type_
             << ",dealer:" << dealers_.front()->GetID() << ",game_count:" << game_count_
             << ",dealer_game_count:" << dealer_game_count_;
}

void LotteryRoom::GameEnd() {
  // Both logs come before the bettors and the record are cleared.
  LogRecord();
  LogGame();
  bet_players_.clear();
  log_record_.Clear();
  // Has to happen before StartNewGame, whose GameClear empties leave_playerids_.
  for (const auto& [mid, unused] : leave_playerids_) view_players_.erase(mid);
  // Checked before the rotation, so a closing room announces no new banker.
  if (wait_close_) {
    CloseRoom();
    return;
  }
  RotateDealers();
  if (!dealers_.empty()) {
    StartNewGame();
  } else {
    game_state_ = Waiting;
  }
}

// Takes the banker off after his allowed number of rounds or when his chips run low. The sitting
// banker only has to hold the lower limit, but once anybody was taken off, each successor must
// reach the entry limit. With limits of 500 and 1000, a sitting banker with 600 stays, while a
// successor with 600 is dropped and the next one is tried.
void LotteryRoom::RotateDealers() {
  bool changed = false;
  const proto::CProtoDeZhouOption& options = playtype_.m_dezhou();
  if (!dealers_.empty() && dealer_game_count_ >= options.dealer_max_game_count()) {
    NotifyDownDealer(dealers_.front()->GetID());
    dealers_.pop_front();
    changed = true;
  }
  const double down = atof(options.down_dealer_gold().c_str());
  const double up = atof(options.up_dealer_gold().c_str());
  while (!dealers_.empty()) {
    double chips = dealers_.front()->GetChip(true).GetValue();
    if (changed ? chips >= up : chips >= down) break;
    NotifyDownDealer(dealers_.front()->GetID());
    dealers_.pop_front();
    changed = true;
  }
  // A persona joins after the loop, so neither limit is applied to it before its first round.
  if (dealers_.empty()) AllocateSysDealer();
  if (changed && !dealers_.empty()) NotifyUpDealer();
}

void LotteryRoom::WaitClose() {
  wait_close_ = true;
  if (game_state_ != Waiting) return;  // the running round closes the room when it ends
  GameClear();
  CloseRoom();
}

// RemoveLottery comes last because the manager owns the room and may let it go there; callers
// return without touching a member afterwards.
void LotteryRoom::CloseRoom() {
  FLOG(INFO) << "stop_lottery:" << caff_id_;
  BroadMessage(proto_lottery::NotifyStopLottery, proto_lottery::CProtoNotifyStopLottery(),
               e_broadcast_view_players);
  game_state_ = Waiting;
  mgr_.RemoveLottery(caff_id_);
}

// Leaves game_state_ to the callers. The bettors and log_record_ are emptied in GameEnd instead,
// and top_three_ and last_card_type_ stay, so the last result can still be shown.
void LotteryRoom::GameClear() {
  cards_.clear();
  valid_cards_.clear();
  show_center_cards_.clear();
  pots_.Clear();
  round_odds_.clear();
  leave_playerids_.clear();
  enable_betting_cardtype_.clear();
  current_card_type_ = 0;
  game_state_time_ = 0;
  for (int type = proto_lottery::HighCard; type <= proto_lottery::RoyalFlush; ++type) {
    update_bet_pool_[type] = false;
  }
}

void LotteryRoom::AddViewer(const LotteryPlayerPtr& player) {
  view_players_[player->GetID()] = player;
}

void LotteryRoom::AddDealer(const LotteryPlayerPtr& player) { dealers_.push_back(player); }

// Fills the map and the id list together, so an id drawn from the list is found in the map. No
// rows is not an error here; AllocateSysDealer reports the empty list.
int LotteryRoom::LoadSysDealerInfo() {
  m_sys_dealer_infos.clear();
  sys_dealer_mids.clear();
  std::string sql = Sprintf(
      "SELECT * FROM `%s`.`lottery_sys_dealer_player` WHERE `game_type` = %d ORDER BY `mid`;",
      mgr_.GetCfg().game_db_.c_str(), gold_type_);
  std::shared_ptr<IQueryResult> rows = mgr_.db().Query(sql);
  if (rows == nullptr) {
    FLOG(ERROR) << "LoadSysDealerInfo failed Sql:" << sql;
    return -1;
  }
  try {
    for (size_t i = 0; i < rows->RowCount(); ++i) {
      auto persona = std::make_shared<LotteryPlayer>();
      int mid = static_cast<int>(rows->GetItemLong(i, "mid"));
      persona->SetSysDealerInfo(mid, caff_id_, rows->GetItemString(i, "name"),
                                rows->GetItemString(i, "icon"), rows->GetItemLong(i, "score"));
      m_sys_dealer_infos[mid] = persona;
      sys_dealer_mids.push_back(mid);
    }
  } catch (const std::exception& e) {
    FLOG(ERROR) << "LoadSysDealerInfo failed Sql:" << sql << ",error:" << e.what();
    return -1;
  }
  FLOG(INFO) << "m_sys_dealer_infos:" << m_sys_dealer_infos.size()
             << " sys_dealer_mids:" << sys_dealer_mids.size();
  return 0;
}

int LotteryRoom::AllocateSysDealer() {
  if (sys_dealer_mids.empty()) {
    FLOG(ERROR) << "Without System Dealer in sys_dealer_mids";
    return -1;
  }
  // Drawn with replacement: the same persona may serve round after round.
  int mid = sys_dealer_mids[RandInt(0, static_cast<int>(sys_dealer_mids.size()) - 1)];
  auto found = m_sys_dealer_infos.find(mid);
  if (found == m_sys_dealer_infos.end()) {
    FLOG(ERROR) << "Without System Dealer in m_sys_dealer_infos";
    return -1;
  }
  // Queues the shared object itself, not a copy, so changes to a persona carry over to its next
  // turn on the bank.
  AddDealer(found->second);
  return 0;
}
