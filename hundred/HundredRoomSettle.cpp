// Settlement of a round: every area against the banker, the players' payouts less the
// service fee, the jackpot prizes of the strong hands, and the banker's result (a system
// banker's profit split into reservoir, jackpot, agents and system; its losses paid by the
// reservoir; a player banker's profit less his fee).
//
// Money moves charge first: a player banker's loss comes out of the cover he set aside at the
// round start, the pools pay the prizes (the jackpot's debit guarded) and take or pay a system
// banker's result as the round's records are written, and the members are paid last
// (HundredRoomPayout.cpp).
// Every round's movements add up to zero; SettleRound checks it.
//
// What the round books of its money (the pools' rows, fees, prizes, the system's gain) goes out
// once that money is known moved (BookRecord): at the end of the settlement, or when a pools'
// payment whose answer was lost is found made; never when it is found not made.

#include <glog/logging.h>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredPayouts.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/Player.h"
#include "src/PlayerCountries.h"

namespace {

constexpr int kFirstPrizeRanking = 18;  // four of a kind

// Where a round's system gain is recorded, as the room stood at its settlement.
struct SysGainPlace {
  int club_id;
  int game_count;
  int game_id;
  int room_id;
  int gold_type;
  std::string app_db;
};

// One record of the system's gain in `country`; nothing for 0.
void LogSysProfitByCountry(const SysGainPlace& place, const std::string& country,
                           decimal_double profit) {
  if (profit == decimal_double(0)) return;
  const std::string room = std::to_string(place.room_id);
  if (place.gold_type == GameRoom::emGt_Fund) {
    if (place.app_db.empty()) {
      FLOG(ERROR) << "no application log database, system gain not recorded:" << profit;
      return;
    }
    const std::string quoted_country = EscapeString(country);
    Tracer::getInstance()->WriteLog(Sprintf(
        "insert into `%s`.`gold_log`(`club_id`,`mid`,`change`,`after_gold`,`type`,`game_count`,"
        "`game_id`,`param`,`country`) values(%d, %d, %.1lf, %.1lf, %d, %d, %d, '%s', '%s');",
        place.app_db.c_str(), place.club_id, 0, profit.GetValue(), 0.0,
        Tracer::emHundredSysGain, place.game_count, place.game_id, room.c_str(),
        quoted_country.c_str()));
  } else if (place.gold_type == GameRoom::emGt_Gold) {
    const int whole = static_cast<int>(profit.GetValue());
    Player::insert_card_log_(place.club_id, 0, whole, 0, whole, place.game_count,
                             Tracer::emHundredSysGain, room, std::to_string(place.club_id));
  }
}

}  // namespace

void HundredRoom::SettleRound() {
  const HandStrengthHR* banker = nullptr;
  for (const HandStrengthHR& hand : hold_cards_hundred) {
    if (hand.getId() == emPos_Dealer) banker = &hand;
  }
  PokerData* banker_seat = GetPokerData(emPos_Dealer);
  if (banker == nullptr || banker_seat == nullptr) {
    FLOG(ERROR) << "roomid:" << GetID() << " no banker hand, round not settled";
    return;
  }
  for (const HandStrengthHR& hand : hold_cards_hundred) {
    PokerData* seat = GetPokerData(hand.getId());
    if (hand.getId() == emPos_Dealer || seat == nullptr) continue;
    DataOfHundred& area = seat->m_data_hr;
    // An area wins only with a strictly stronger hand; a tie is the banker's.
    if (CompareHR(hand, *banker) == 1) {
      area.state = 1;
      area.win_money = area.bet_money;
      lose_total_money += area.bet_money;
    } else {
      area.state = -1;
      win_total_money += area.bet_money;
    }
  }
  dealer_win_lose_money = win_total_money - lose_total_money;
  banker_seat->m_data_hr.win_money = dealer_win_lose_money;
  banker_seat->m_data_hr.state = dealer_win_lose_money > decimal_double(0) ? 1 : -1;

  // Rooms of one money type share the jackpot: its prizes come from the stored value.
  const bool jackpot_read = !JackpotHands().empty() && ReadJackpot(&game_config.priPool);
  const PoolLevels before{game_config.priPool, game_config.stoPool};
  pools_paid_ = false;
  pools_pending_ = false;
  round_records_ = std::make_shared<HundredRoundRecords>();

  CalBetAmount();
  if (jackpot_read) CalPrizeReward();
  CalDealAmount();
  LogLoserServiceFee(dealer_);
  // Unless the pools' payment waits to be found out, the round's money is known now.
  if (!pools_pending_) round_records_->Settle(true);
  PayMembers();
  CountBetStreaks();
  CheckRoundConserved(before);
}

void HundredRoom::CalBetAmount() {
  const bool gold = gold_type_ == emGt_Gold;
  for (int position = emPos_Spades; position <= AreaEnd(); ++position) {
    PokerData* seat = GetPokerData(position);
    if (seat == nullptr || seat->m_data_hr.state != 1) continue;
    // Even money: a winning stake comes back doubled.
    for (const auto& [mid, stake] : seat->m_data_hr.bet_player) {
      player_win_pos[mid][position] = stake + stake;
      player_win[mid] += stake + stake;
    }
  }

  for (auto& [mid, win] : player_win) {
    const decimal_double fee = HundredPlayerFee(win - ValueOr0(player_bet, mid), GetCostRate(), gold);
    if (fee > decimal_double(0)) {
      has_cost = true;
      win -= fee;
      player_max_cost[mid] = fee;
      if (gold) {
        const decimal_double fund = GetPlayerGoleNum(mid);
        InsertPlayerGoldlog(mid, -fee, fund + win, fund + win, Tracer::emRecordCost);
      } else {
        sendAddTaskValue(mid, 5, 1);
        const HundredFeeSplit split = SplitHundredFee(fee);
        one_game_loser_total_fee_ += split.losers_pool;
        LogServiceFeeOf(mid, split.booked, 0, dealer_);
      }
    }
  }

  for (const auto& [mid, stake] : player_bet) {
    const decimal_double net = ValueOr0(player_win, mid) - stake;
    if (dealer_ == emDlt_SysDealer) sys_round_nets_[mid] += net;
    if (net < decimal_double(0)) one_game_loser_lost_[mid] = {net, 0};
  }
}

std::map<int, int> HundredRoom::JackpotHands() {
  std::map<int, int> rankings;
  for (int position = emPos_Dealer; position <= AreaEnd(); ++position) {
    PokerData* seat = GetPokerData(position);
    if (seat == nullptr || seat->m_data_hr.Ranking < kFirstPrizeRanking) continue;
    if (position != emPos_Dealer && seat->m_data_hr.bet_player.empty()) continue;
    rankings[position] = seat->m_data_hr.Ranking;
  }
  return rankings;
}

void HundredRoom::CalPrizeReward() {
  const decimal_double pool = game_config.priPool;
  const bool gold = gold_type_ == emGt_Gold;
  const std::vector<HundredPrize> prizes = HundredJackpotPrizes(
      JackpotHands(), pool,
      HundredJackpotRates{game_config.fkPro, game_config.sfPro, game_config.rfPro}, gold);
  // Who wins what, before anything moves: the banker's prize is his, an area's is shared by
  // its stakes.
  struct Share {
    int mid;
    const HundredPrize* prize;
    decimal_double amount;
  };
  std::vector<Share> shares;
  decimal_double total = 0;
  for (const HundredPrize& prize : prizes) {
    total += prize.amount;
    if (prize.position == emPos_Dealer) {
      shares.push_back({DealerInfo.Playerid, &prize, prize.amount});
      continue;
    }
    const auto& stakes = GetPokerData(prize.position)->m_data_hr.bet_player;
    for (const auto& [mid, share] : ShareHundredPrize(prize.amount, stakes, gold)) {
      shares.push_back({mid, &prize, share});
    }
  }
  if (!(total > decimal_double(0))) return;
  // A member's share is paid with the rest of what the round owes him (PayMembers); the
  // system's prize stays with the system: it goes into the reservoir.
  const bool system_banker = dealer_ == emDlt_SysDealer;
  decimal_double system_award = 0;
  std::map<int, fund_type> members;
  for (const Share& share : shares) {
    if (system_banker && share.mid == DealerInfo.Playerid) {
      system_award += share.amount;
    } else {
      members[share.mid] += share.amount;
    }
  }
  bool named = false;
  if (!PayFromPools(total, system_award, members, &named)) {
    FLOG(ERROR) << "roomid:" << GetID() << " jackpot not debited:" << total << " pool:" << pool
                << (named ? "" : ", the fund records could not name it") << ", no prize paid";
    return;
  }
  prize_reward = total;
  BookRecord(PoolRecords(-total, pool, Tracer::emHundredPriChnage, emGA_PrizePool));
  game_config.priPool = pool - total;

  for (const Share& share : shares) {
    const int position = share.prize->position;
    PlayerInterface* member = GetPlayer(share.mid);
    player_prize_pos[share.mid][position] = share.amount;
    player_prize_reward[share.mid] += share.amount;
    if (position == emPos_Dealer) dealer_prize_reward = share.amount;
    const std::string fallback = position == emPos_Dealer ? DealerInfo.Name : "";
    InsterPrizeLog(share.mid, share.amount, share.prize->ranking,
                   member != nullptr ? member->GetLoginData().nickname() : fallback);
  }
  if (system_award > decimal_double(0)) {
    const decimal_double shown = DealerInfo.ClubFund;
    DealerInfo.ClubFund += system_award;
    InsertPlayerGoldlog(0, system_award, 0, 0, Tracer::emHundredPrizePoolReward);
    BookPlayerLog(0, emGA_PrizeAward, system_award, shown + system_award);
    AddToReservoir(system_award, true);  // moved with the jackpot's debit
  }
}

void HundredRoom::CalDealAmount() {
  if (GetPokerData(emPos_Dealer) == nullptr) return;
  if (dealer_ == emDlt_SysDealer) {
    SettleSystemBanker();
  } else if (dealer_ == emDlt_PlyDealer) {
    SettlePlayerBanker();
  }
  FLOG(INFO) << "dealer_:" << dealer_ << " dealer_id:" << DealerInfo.Playerid
             << " dealer_gold:" << DealerInfo.ClubFund
             << " dealer_win_lose_money:" << dealer_win_lose_money
             << " priPool_money:" << priPool_money << " stoPool_money:" << stoPool_money
             << " sys_gain:" << sys_gain;
}

void HundredRoom::SettleSystemBanker() {
  const decimal_double net = dealer_win_lose_money;
  const HundredProfitSplit split = SystemBankerPools();
  // The pools take or pay his result with the round's records (PayFromPools), with the
  // jackpot's prizes when there were any; when the records cannot name it, a loss is paid now
  // and a win reaches the pools once the records stop claiming it as stakes.
  bool named = false;
  const bool stored = pools_paid_ || (split.jackpot == decimal_double(0) &&
                                      split.reservoir == decimal_double(0)) ||
                      PayFromPools(0, 0, {}, &named);
  if (net > decimal_double(0)) {
    stoPool_money = split.reservoir;
    priPool_money = split.jackpot;
    return_agent_money_ = split.agents;
    sys_gain = split.system;
    ++sys_dealer_win_count;
    sys_dealer_lose_count = 0;
    one_game_loser_total_fee_ += return_agent_money_;
  } else if (net < decimal_double(0)) {
    stoPool_money = split.reservoir;
    sys_dealer_win_count = 0;
    ++sys_dealer_lose_count;
    one_game_loser_lost_[0] = {net, 0};
  } else {
    stoPool_money = 0;
  }
  if (priPool_money > decimal_double(0)) {
    const HundredRoundRecords::Record records = PoolRecords(
        priPool_money, game_config.priPool, Tracer::emHundredPriChnage, emGA_PrizePool);
    const decimal_double into_jackpot = priPool_money;
    const int gold_type = gold_type_;
    const int room = GetID();
    if (stored) {
      BookRecord(records);
    } else {
      // Booked once it is made.
      PayAfterRecords([into_jackpot, gold_type, room, records] {
        if (UpdatePrizePool(into_jackpot, gold_type) != 0) {
          FLOG_AS(ERROR, "SettleSystemBanker")
              << "roomid:" << room << " jackpot not credited:" << into_jackpot;
          return;
        }
        records();
      });
    }
    game_config.priPool += priPool_money;
  }
  if (!player_bet.empty()) AddToReservoir(stoPool_money, stored);
  if (sys_gain > decimal_double(0)) {
    BookPlayerLog(0, emGA_SysNetProfit, sys_gain, 0);
    DivideSysProfitByCountry();
    dealer_win_lose_money -= sys_gain;
  }
  BookPlayerLog(0, emGA_Settlement, dealer_win_lose_money, 0);
  DealerInfo.ClubFund += stoPool_money + sys_gain;
  UpdataSysDealerScore(stoPool_money, DealerInfo.Playerid);
}

void HundredRoom::SettlePlayerBanker() {
  const int mid = DealerInfo.Playerid;
  const decimal_double net = dealer_win_lose_money;
  const bool gold = gold_type_ == emGt_Gold;
  if (net < decimal_double(0)) one_game_loser_lost_[mid] = {net, 0};
  const decimal_double fee = HundredBankerFee(net, GetCostRate(), gold);
  if (fee > decimal_double(0)) {
    has_cost = true;
    dealer_win_lose_money -= fee;
    player_max_cost[mid] = fee;
    if (gold) {
      const decimal_double fund = GetPlayerGoleNum(mid);
      InsertPlayerGoldlog(mid, -fee, fund + dealer_win_lose_money, fund + dealer_win_lose_money,
                          Tracer::emRecordCost);
    } else {
      sendAddTaskValue(mid, 5, 1);
      const HundredFeeSplit split = SplitHundredFee(fee);
      one_game_loser_total_fee_ += split.losers_pool;
      LogServiceFeeOf(mid, split.booked, 0, dealer_);
    }
  }
}

void HundredRoom::AddToReservoir(decimal_double change, bool stored) {
  const HundredRoundRecords::Record records =
      PoolRecords(change, game_config.stoPool, Tracer::emHundredStoChange, emGA_StoPool);
  game_config.stoPool += change;
  if (change == decimal_double(0) || stored) {
    BookRecord(records);
    return;
  }
  const int gold_type = gold_type_;
  const int room = GetID();
  // Booked once it is made.
  const auto store = [change, gold_type, room, records] {
    if (UpdateStorePool(change, gold_type) != 0) {
      FLOG_AS(ERROR, "AddToReservoir")
          << "roomid:" << room << " reservoir not changed by:" << change;
      return;
    }
    records();
  };
  // A loss the records could not name is paid now: the winners are paid all the same, later if
  // need be. A gain reaches it once the round's records stop claiming it as stakes.
  if (change < decimal_double(0)) {
    store();
    return;
  }
  PayAfterRecords(store);
}

void HundredRoom::CountBetStreaks() {
  for (auto it = player_bet_count.begin(); it != player_bet_count.end();) {
    const auto staked = player_bet_pos.find(it->first);
    if (staked == player_bet_pos.end()) {
      it = player_bet_count.erase(it);
      continue;
    }
    for (auto area = it->second.begin(); area != it->second.end();) {
      area = staked->second.count(area->first) == 0 ? it->second.erase(area) : std::next(area);
    }
    ++it;
  }
  for (const auto& [mid, areas] : player_bet_pos) {
    for (const auto& [area, stake] : areas) ++player_bet_count[mid][area];
  }
}

void HundredRoom::CheckRoundConserved(const PoolLevels& before) {
  decimal_double sum = 0;
  std::map<int, decimal_double> changes;
  for (const auto& [mid, stake] : player_bet) changes[mid] -= stake;
  for (const auto& [mid, win] : player_win) changes[mid] += win;
  for (const auto& [mid, award] : player_prize_reward) changes[mid] += award;
  for (const auto& [mid, change] : changes) {
    // A system banker's prize is counted where it went, in the reservoir.
    if (!(dealer_ == emDlt_SysDealer && mid == DealerInfo.Playerid)) sum += change;
  }
  if (dealer_ == emDlt_PlyDealer) sum += dealer_win_lose_money;
  for (const auto& [mid, fee] : player_max_cost) sum += fee;
  sum += (game_config.priPool - before.jackpot) + (game_config.stoPool - before.reservoir);
  sum += return_agent_money_ + sys_gain;
  if (sum != decimal_double(0)) {
    FLOG(ERROR) << "roomid:" << GetID() << " round " << game_count_
                << " does not add up, difference:" << sum;
  }
  DCHECK(sum == decimal_double(0)) << "round money not conserved";
}

void HundredRoom::DivideSysProfitByCountry() {
  if (sys_round_nets_.empty() || !(sys_gain > decimal_double(0))) return;
  const SysGainPlace place{GetClubID(),
                           game_count_,
                           GetCommPlayType()->m_gameid(),
                           GetID(),
                           gold_type_,
                           PlayTypeCfgReader::getInstance()->GetAppLogDbByType()};
  std::vector<int> mids;
  for (const auto& [mid, net] : sys_round_nets_) mids.push_back(mid);
  BookRecord([place, mids, nets = sys_round_nets_, gain = sys_gain] {
    PlayerCountries::ReadAside(mids, [place, nets, gain](
                                         const PlayerCountries::Countries& countries) {
      std::map<std::string, fund_type> by_country;
      for (const auto& [mid, net] : nets) by_country[countries.at(mid)] += net;
      for (const auto& [country, share] : SplitHundredGainByCountry(by_country, gain)) {
        LogSysProfitByCountry(place, country, share);
      }
    });
  });
}

bool HundredRoom::ReadJackpot(decimal_double* pool) {
  const std::string sql =
      Sprintf("SELECT `jackpot` FROM `%s`.`texas_100_game_config` WHERE `type` = %d LIMIT 1;",
              g_game_db.c_str(), gold_type_);
  auto rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG(ERROR) << "jackpot not read, no prize paid this round, sql:" << sql;
    return false;
  }
  *pool = decimal_double(rows->GetItemDouble(0, "jackpot"));
  return true;
}

void HundredRoom::InsterPrizeLog(int mid, decimal_double award, int ranking,
                                 const std::string& name) {
  const std::string& db = PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(roomcfg_.type_id_);
  const std::string quoted_name = EscapeString(name);
  BookRecord([sql = Sprintf("INSERT INTO `%s`.`texas_hundred_prize_log`(`mid`, `prize_ranking`, "
                            "`prize_reward`, `prize_name`, `room_type`) VALUE(%d, %d, %.1lf, "
                            "'%s', %d);",
                            db.c_str(), mid, ranking, award.GetValue(), quoted_name.c_str(),
                            gold_type_)] { Tracer::getInstance()->WriteLog(sql); });
}
