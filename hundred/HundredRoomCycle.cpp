// The round cycle: ready (62) -> start (59) -> betting (60, ticking with 47) -> results (61).

#include <algorithm>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/RoomListener.h"
#include "src/ServerCore.h"

namespace {

using Ranked = std::vector<std::pair<int, decimal_double>>;

// The comparison must stay strict, as the sort requires. Equal amounts keep the order in which
// they were collected, so ties are settled by the iteration order of the source map.
void SortLargestFirst(Ranked* list) {
  std::stable_sort(list->begin(), list->end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace

// A pending dismissal is dealt with here, before the new round has counted itself or taken a
// banker's cover.
void HundredRoom::CheckCanStartGame() {
  if (DismissIfPending()) return;
  StartNewGame();
}

// Sets up a round in a fixed order: settings first, since ChoseDealer reads the banker limits;
// then the banker and the chips, since the start notice carries both. Stakes are still refused
// during this step, because BetContext wants emGs_Betting.
void HundredRoom::StartNewGame() {
  // After the last round number the desk gets a new ID and counting restarts from 0, before
  // CountGame counts this round.
  if (game_count_ >= kLastRound) {
    GenerateDeskID();
    game_count_ = 0;
  }
  CountGame();
  // Reloading waits for a round start, so the change asked for through this flag does not alter
  // limits while stakes are on the table.
  if (ChangeConfig) {
    InitGameConfig();
    ChangeConfig = false;
  }
  room_state_ = emRoomState_Playing;
  game_state_ = Playing;
  game_stpe_ = emGs_Start;
  game_start_time_ = Now();
  ChoseDealer();
  loadBaseConfig();
  NotifyStartGame();
  ServerCore::Get().NotifyRoomPlayerCount(this);
  game_player_log(0, emGA_Start, "", 0, 0);
  NewTimer(kStartMs, RoomTimerContext::BP_START_TIME, nullptr);
  RaiseEvent(RoomListener::GAME_START, nullptr);
}

// Does more than send: it raises the banker's round count and, through GetLuckyStarTycoon,
// rebuilds showUserInfo and sets the table cap. A second call in one round would count that round
// twice.
void HundredRoom::NotifyStartGame() {
  proto_hundred::CProtoNotifyStartGameHR notice;
  notice.set_m_dealer(dealer_);
  notice.set_m_gamestep(game_stpe_);
  notice.set_m_gamestate(game_state_);
  notice.set_m_timelen(static_cast<int>(kStartMs / 1000));
  PokerData* banker_seat = GetPokerData(emPos_Dealer);
  // The round is counted as it starts. From 0 with banMaxCount 3, the starts give 1, 2 and 3;
  // after the third round 3 < 3 fails and the banker steps down.
  if (banker_seat != nullptr) notice.set_m_dealercount(++banker_seat->m_data_hr.DealerCount);
  for (int32_t chip : base_bets) notice.add_m_basescore(chip);
  GetLuckyStarTycoon(&notice);
  PackGameConfig(notice.mutable_m_gameconfig());
  BroadMessage(proto_hundred::NotifyStartGameHR, &notice, nullptr);
}

// Picks up to three richest members, then up to three with the largest net win, and adds the
// banker last. The same people go into showUserInfo, which decides in OnReqUserBetting whether a
// stake's answer is broadcast or sent to the bettor alone.
void HundredRoom::GetLuckyStarTycoon(proto_hundred::CProtoNotifyStartGameHR* msg) {
  showUserInfo.clear();
  Ranked funds;
  // The fund is bound by reference, so the loop also refreshes player_fund itself; the lucky
  // stars' funds are taken from there further down.
  for (auto& [mid, fund] : player_fund) {
    fund = GetPlayerGoleNum(mid);
    funds.emplace_back(mid, fund);
  }
  SortLargestFirst(&funds);
  Ranked winners;
  for (const auto& [mid, won] : player_win_money) {
    auto bet = last_bet.find(mid);
    // Winnings count after the stake is taken off: 150 won on a stake of 100 ranks as 50, and 80
    // won on 100 is left out. Both maps outlive GameClean.
    const decimal_double net = bet == last_bet.end() ? won : won - bet->second;
    if (net > decimal_double(0)) winners.emplace_back(mid, net);
  }
  SortLargestFirst(&winners);

  auto show = [&](int mid, int identity, int rank, decimal_double fund) {
    // at() throws for an absent member, so both loops check all_players_ before they call this.
    PlayerInterface* player = all_players_.at(mid);
    ShowPlayInfo info;
    info.Identity = identity;
    info.ClubFund = fund;
    info.Playerid = mid;
    info.Ranking = rank;
    info.Name = player->GetLoginData().nickname();
    info.FaceUlr = player->GetLoginData().img_url();
    showUserInfo[mid] = info;
    proto_hundred::CsubPlayersInfo* entry = msg->add_m_tableplayerinfo();
    entry->set_m_iidentity(identity);
    entry->set_m_iclubfund(Money(fund));
    entry->set_m_imid(mid);
    entry->set_m_irank(rank);
    entry->set_m_iname(info.Name);
    entry->set_m_iface(info.FaceUlr);
  };
  const int banker = DealerInfo.Playerid;
  int rank = 0;
  for (const auto& [mid, fund] : funds) {
    if (rank == 3) break;
    // The rank rises only when someone is shown, so the banker and absent members use up no place.
    if (mid == banker || all_players_.count(mid) == 0) continue;
    show(mid, ShowPlayInfo::kTycoon, ++rank, fund);
  }
  rank = 0;
  for (const auto& [mid, net] : winners) {
    if (rank == 3) break;
    // By now showUserInfo holds the richest members, so nobody is shown under both headings.
    if (all_players_.count(mid) == 0 || showUserInfo.count(mid) != 0 || mid == banker) continue;
    show(mid, ShowPlayInfo::kLuckyStar, ++rank, ValueOr0(player_fund, mid));  // read above
  }
  showUserInfo[banker] = DealerInfo;
  proto_hundred::CsubPlayersInfo* entry = msg->add_m_tableplayerinfo();
  entry->set_m_iidentity(DealerInfo.Identity);
  entry->set_m_iclubfund(Money(DealerInfo.ClubFund));
  entry->set_m_imid(banker);
  entry->set_m_irank(DealerInfo.Ranking);
  entry->set_m_iname(DealerInfo.Name);
  entry->set_m_iface(DealerInfo.FaceUlr);
  // The banker's fund caps the table's total stakes. ClearRoundTotals sets the cap to 0, so it has
  // to be set anew each round, after ChoseDealer has settled the fund.
  max_bet_ = DealerInfo.ClubFund;
}

// Opens betting by moving the step on, then arms the end of betting and the first tick. The length
// comes from the play type in seconds and becomes milliseconds for the timer.
void HundredRoom::StartTimeOut() {
  game_stpe_ = emGs_Betting;
  start_op_time = static_cast<int32_t>(Now());
  cur_op_time = m_pb_playtype_.m_dezhou().m_think_time();
  proto_hundred::CProtoNotifyUserBetting notice;
  notice.set_game_state(game_state_);
  notice.set_game_step(game_stpe_);
  notice.set_timelen(cur_op_time);
  BroadMessage(proto_hundred::NotifyUserBetting, &notice, nullptr);
  // 60 is armed first: when both fall due in the same millisecond, betting ends before the
  // last tick could re-arm itself.
  NewTimer(cur_op_time * 1000L, RoomTimerContext::BP_PLAYING_TIME, nullptr);
  NewTimer(kTickMs, RoomTimerContext::DZ_ONE_SECOND, nullptr);
}

// One tick: sends the current totals of the areas and arms the next tick only while betting is
// open and its time has not run out. Cancelling first keeps a single tick timer alive.
void HundredRoom::UpdatePlayerBet() {
  CancelTimer(RoomTimerContext::DZ_ONE_SECOND, nullptr);
  proto_hundred::CProtoNotifyUserBettingInfo notice;
  notice.set_m_totalbet(Money(bet_total_fund));
  for (int position = emPos_Spades; position <= AreaEnd(); ++position) {
    PokerData* area = GetPokerData(position);
    if (area == nullptr || GetSeatData(position) == nullptr) continue;
    proto_hundred::CsubBetInfo* entry = notice.add_m_allbetinfo();
    entry->set_position(position);
    entry->set_bet(Money(area->m_data_hr.bet_money));
  }
  BroadMessage(proto_hundred::NotifyUserBettingInfo, &notice, nullptr);
  if (game_state_ == Playing && game_stpe_ == emGs_Betting &&
      Now() - start_op_time <= cur_op_time) {
    NewTimer(kTickMs, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  }
}

void HundredRoom::PlayingTimeOut() { OnGameOver(true); }

// Stops all the round's timers, closes betting and only then deals, so no stake can be accepted
// once cards exist. Settlement needs the dealt hands, and the result packet and logs follow it.
// The timer for the next step is armed last, as the cancellations above would remove it.
void HundredRoom::OnGameOver(bool /*bEnd*/) {
  CancelTimer(RoomTimerContext::BP_START_TIME, nullptr);
  CancelTimer(RoomTimerContext::BP_READY_TIME, nullptr);
  CancelTimer(RoomTimerContext::BP_PLAYING_TIME, nullptr);
  CancelTimer(RoomTimerContext::DZ_ONE_SECOND, nullptr);
  CancelTimer(RoomTimerContext::BP_PREREADY_TIME, nullptr);
  game_stpe_ = emGs_GameEnd;
  game_state_ = Freezing;
  OnDealHole();
  SettleRound();
  GameOverPacket();
  LogGame(0);
  LogPlayerRoom();
  LogRoomBrief();
  NewTimer(kResultMs, RoomTimerContext::BP_PREREADY_TIME, nullptr);
}

// Clears the finished round, then prunes the queue and judges the banker. A banker who must go is
// only flagged here; his successor is chosen by ChoseDealer at the next start.
void HundredRoom::HandlerPreready() {
  game_state_ = Waiting;
  game_stpe_ = emGs_Wait;
  GameClean();
  CheckUpList();
  CheckDealerStepDown();
  SweepIdleMembers();
  NewTimer(kReadyMs, RoomTimerContext::BP_READY_TIME, nullptr);
}

// Returns early when the banker may stay; the other paths raise dealer_down_flag. With no banker
// of either kind yet, nothing happens.
void HundredRoom::CheckDealerStepDown() {
  PokerData* banker_seat = GetPokerData(emPos_Dealer);
  const int rounds = banker_seat == nullptr ? 0 : banker_seat->m_data_hr.DealerCount;
  const int banker = DealerInfo.Playerid;
  if (dealer_ == emDlt_PlyDealer) {
    MaJiangSeatData* seat = GetSeatData(emPos_Dealer);
    PlayerInterface* player = seat == nullptr ? nullptr : seat->player_;
    if (player == nullptr) {
      // The banker no longer holds the seat: he counts as stepped down.
      FLOG(ERROR) << "roomid:" << GetID() << " banker " << banker << " not on seat 1";
      dealer_down_flag = true;
      return;
    }
    // Both conditions must hold. With banDown 1000, a fund of exactly 1000 already ends his turn.
    if (DealerInfo.ClubFund > decimal_double(game_config.banDown) &&
        rounds < game_config.banMaxCount) {
      return;
    }
    // A forced step-down stands him up whatever his own request would be told.
    StandBankerUp(player);
  } else if (dealer_ == emDlt_SysDealer) {
    auto persona = m_sys_dealer_infos.find(banker);
    // A system banker is judged by his persona's score. The fallback banker from the configuration
    // has no persona and so steps down after each round.
    if (persona != m_sys_dealer_infos.end() && rounds < game_config.banMaxCount &&
        persona->second.score > decimal_double(game_config.banDown)) {
      return;
    }
    BroadDownDeal(banker);
  } else {
    return;
  }
  game_player_log(banker, emGA_DownDealer, "", 0, 0);
  dealer_down_flag = true;
}

// Collects the mids first and looks each up again before the kick, since kicking may change
// all_players_ while it is being walked. The banker is spared.
void HundredRoom::SweepIdleMembers() {
  std::vector<int> idle;
  for (const auto& [mid, member] : all_players_) {
    if (static_cast<int>(mid) == DealerInfo.Playerid) continue;
    // An accepted stake sets the count back to 0. A lost connection is enough by itself, whatever
    // the count.
    if (member->get_offline_count() > kIdleRounds || !member->GetConnectStatus()) {
      idle.push_back(static_cast<int>(mid));
    }
  }
  for (int mid : idle) {
    auto member = all_players_.find(mid);
    if (member != all_players_.end()) kickcallback_(member->second, true);
  }
}

// Empties what belongs to one round. The banker, the queue, player_win_money and last_bet are left
// alone, because the next round start still needs them.
void HundredRoom::GameClean() {
  has_cost = false;
  poker_card_generator_.Reset(1);
  ClearRoundTotals();
  game_stpe_ = emGs_Wait;
  game_state_ = Waiting;
  hold_cards_hundred.clear();
  player_bet.clear();
  player_win.clear();
  player_prize_reward.clear();
  player_win_pos.clear();
  player_prize_pos.clear();
  player_bet_pos.clear();
  player_max_cost.clear();
  sys_round_nets_.clear();
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    PokerData* cards = it->poker_data_.get();
    if (cards == nullptr) continue;
    cards->m_data_dz.clear(1);
    // The false matters: CheckDealerStepDown reads DealerCount after this, so it has to survive
    // between rounds. DealerClean passes true when the banker changes.
    cards->m_data_hr.clear(false);
    cards->holdpoker_.clear();
    cards->bppoker.clear();
  }
  one_game_loser_lost_.clear();
  one_game_loser_total_fee_ = 0;
}

// bet_total_fund must be reset together with the per-player and per-area stakes that GameClean
// clears, or the totals would no longer agree.
void HundredRoom::ClearRoundTotals() {
  max_bet_ = 0;
  start_op_time = 0;
  cur_op_time = 0;
  bet_total_fund = 0;
  win_total_money = 0;
  lose_total_money = 0;
  dealer_win_lose_money = 0;
  dealer_prize_reward = 0;
  prize_reward = 0;
  stoPool_money = 0;
  priPool_money = 0;
  sys_gain = 0;
  return_agent_money_ = 0;
}
