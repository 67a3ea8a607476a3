// The round's result notices: the cards (5806) with the win/lose history, the banker's result
// (5807), each member's own result (5808) and the jackpot award (5826).

#include <map>

#include "Common/hundred.pb.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"

namespace {

// Reports a settled round to the clients and completes some of its figures on the way.
// GameOverPacket sends the cards, the banker's result, each member's result and the award, in that
// order, from the states and sums SettleRound left in the room. Two steps also change shared state
// that the play-log rows read later: the banker's notice adds his prize to dealer_win_lose_money,
// and the members' notices rebuild player_win_money. The sequence therefore belongs after the
// settlement and before those rows.
constexpr int kNextStartSeconds = 15;
constexpr size_t kHistoryRounds = 20;
// The same threshold as the settlement's JackpotHands uses; the two have to change together.
constexpr int kFirstPrizeRanking = 18;

}  // namespace

// To be run once a round: a second run would add the banker's prize to his result again and store
// the round twice in the history.
void HundredRoom::GameOverPacket() {
  PacketShowCards();
  GameOverDealerInfo();
  GameOverPlayerInfo();
  GameOverPrizeAwerd();
}

// The deal is collected twice in one pass, as the clients' message and as text for the log, where
// an area reads "pos:2|", its card names, then "|".
void HundredRoom::PacketShowCards() {
  proto_hundred::CProtoNotifyEndShowCardHR msg;
  msg.set_m_nextstarttime(kNextStartSeconds);
  std::map<int, int32_t> states;
  std::string deal;
  for (int no = emPos_Dealer; no <= AreaEnd(); ++no) {
    PokerData* seat = GetPokerData(no);
    if (seat == nullptr) continue;
    const DataOfHundred& data = seat->m_data_hr;
    auto* cards = msg.add_m_postcards();
    cards->set_m_position(no);
    cards->set_m_ranking(data.Ranking);
    cards->set_m_state(data.state);
    deal += "pos:" + std::to_string(no) + "|";
    for (const CardPtr& card : data.holeCards) {
      cards->add_m_cards(card->getName());
      deal += card->getName();
    }
    deal += "|";
    states[no] = data.state;
  }
  // The newest round goes to the front and the oldest falls off the back, so the 21st round pushes
  // out the first. OnReqHistoryList sends the list in this order.
  win_lose_history.push_front(states);
  while (win_lose_history.size() > kHistoryRounds) win_lose_history.pop_back();
  game_player_log(0, emGA_Deal, deal, 0, 0);
  BroadMessage(proto_hundred::NotifyEndShowCardHR, &msg, nullptr);
}

void HundredRoom::GameOverDealerInfo() {
  if (GetPokerData(emPos_Dealer) == nullptr) return;
  // A player banker's fund is read from his own account, a system banker's is the ClubFund kept by
  // the room.
  const decimal_double fund = dealer_ == emDlt_PlyDealer ? GetPlayerGoleNum(DealerInfo.Playerid)
                                                         : DealerInfo.ClubFund;
  // The banker's result of the round includes its jackpot share.
  dealer_win_lose_money += dealer_prize_reward;
  proto_hundred::CProtoNotifyDealerScore msg;
  msg.set_m_dealermid(DealerInfo.Playerid);
  msg.set_m_dealerfund(Money(fund));
  // Won and lost totals are before deductions, so they need not add up to m_winbet. With 500 won,
  // 300 lost, a prize of 50 and a player banker's fee of 10, the notice says 550, 300 and 240.
  msg.set_m_dealerwinbet(Money(win_total_money + dealer_prize_reward));
  msg.set_m_dealerlosebet(Money(lose_total_money));
  msg.set_m_winbet(Money(dealer_win_lose_money));
  msg.set_m_prizepool(Money(game_config.priPool));
  // Starts after the banker's own hand, as the list tells who won each area against him. A tied
  // area is true here too, because the settlement gives it state -1.
  for (int no = emPos_Spades; no <= AreaEnd(); ++no) {
    PokerData* seat = GetPokerData(no);
    if (seat == nullptr) continue;
    auto* item = msg.add_m_iter();
    item->set_m_iposition(no);
    item->set_m_istatus(seat->m_data_hr.state == -1);  // the banker beat the area
  }
  // Task progress is for a player banker. The second task needs a result above 0 after the fee and
  // with the prize.
  if (dealer_ == emDlt_PlyDealer) {
    sendAddTaskValue(DealerInfo.Playerid, 2, 1);
    if (dealer_win_lose_money > decimal_double(0)) sendAddTaskValue(DealerInfo.Playerid, 3, 1);
  }
  BroadMessage(proto_hundred::NotifyDealerScore, &msg, nullptr);
}

// The net amount is payout plus prize less all stakes: 195 back on a stake of 100 shows 95, and a
// lost 100 shows -100. Maps without this mid count as 0 or leave their list empty, so it also
// works for someone who has left the room.
void HundredRoom::FillRoundResult(int mid, bool self, decimal_double fund,
                                  proto_hundred::CsubCalScoreHR* result) {
  result->set_m_mid(mid);
  result->set_m_winmoney(Money(ValueOr0(player_win, mid) + ValueOr0(player_prize_reward, mid) -
                               ValueOr0(player_bet, mid)));
  result->set_m_iself(self ? 1 : 0);
  result->set_m_goldnum(Money(fund));
  const auto stakes = player_bet_pos.find(mid);
  if (stakes != player_bet_pos.end()) {
    for (const auto& [position, stake] : stakes->second) {
      auto* item = result->add_m_winbet();
      item->set_m_iposition(position);
      // In this list m_iwinbet carries the stake on the area, whether it won or lost; in the prize
      // list below the same field carries the prize share.
      item->set_m_iwinbet(Money(stake));
    }
  }
  const auto prizes = player_prize_pos.find(mid);
  if (prizes != player_prize_pos.end()) {
    for (const auto& [position, share] : prizes->second) {
      auto* item = result->add_m_winprize();
      item->set_m_iposition(position);
      item->set_m_iwinbet(Money(share));
    }
  }
}

// Needs the round's stakes and payouts still in place, and leaves player_win_money and player_fund
// filled for this round.
void HundredRoom::GameOverPlayerInfo() {
  player_win_money.clear();
  player_fund.clear();
  // Saved before the notices are built, so the last bets they show are those of the round just
  // ended.
  last_bet = player_bet;
  last_post_bet = player_bet_pos;
  // Each fund shown is read once for all the notices: the members' own, then those of the
  // shown players who are not members any more.
  for (const auto& [uid, member] : all_players_) {
    player_fund[static_cast<int>(uid)] = GetPlayerGoleNum(member);
  }
  // A separate copy, so funds looked up for people who have left do not get into player_fund.
  std::map<int, decimal_double> shown_funds = player_fund;
  auto shown_fund = [&](int mid) {
    auto found = shown_funds.find(mid);
    if (found == shown_funds.end()) found = shown_funds.emplace(mid, GetPlayerGoleNum(mid)).first;
    return found->second;
  };
  for (const auto& [uid, member] : all_players_) {
    const int mid = static_cast<int>(uid);
    const decimal_double fund = player_fund[mid];
    const bool staked = player_bet.count(mid) != 0;
    // Rounds sat out count towards the idle sweep; the banker is never idle.
    if (!staked && mid != DealerInfo.Playerid) member->add_offline_count(1);

    proto_hundred::CProtoNotifyCalScoreHR msg;
    msg.set_m_mid(mid);
    const auto last = last_bet.find(mid);
    if (last != last_bet.end()) msg.set_m_lasttotalbet(Money(last->second));
    const auto areas = last_post_bet.find(mid);
    if (areas != last_post_bet.end()) {
      for (const auto& [position, stake] : areas->second) {
        auto* bet = msg.add_m_betinfo();
        bet->set_position(position);
        bet->set_bet(Money(stake));
      }
    }
    // The shown players are listed without the banker, the receiver himself and anyone who staked
    // nothing. The receiver's own result comes last, marked as his, if he staked; a member who sat
    // out still gets the others' results.
    for (const auto& [shown_mid, shown] : showUserInfo) {
      if (shown.Identity == ShowPlayInfo::kBanker || shown_mid == mid ||
          player_bet.count(shown_mid) == 0) {
        continue;
      }
      FillRoundResult(shown_mid, false, shown_fund(shown_mid), msg.add_m_playerwininfo());
    }
    if (staked) {
      const decimal_double win = ValueOr0(player_win, mid) + ValueOr0(player_prize_reward, mid);
      sendAddTaskValue(mid, 2, 1);
      // Compared with all his stakes together: 100 on each of two areas with one winning brings
      // back 200 at most against 200 staked, which is not a win.
      if (win > player_bet[mid]) sendAddTaskValue(mid, 3, 1);
      // Stored with the stake still inside; LogPlayerRoom subtracts it.
      player_win_money[mid] = win;
      FillRoundResult(mid, true, fund, msg.add_m_playerwininfo());
    }
    member->SendProto(proto_hundred::NotifyCalScoreHR, &msg);
  }
}

void HundredRoom::GameOverPrizeAwerd() {
  // prize_reward is set once the pools have paid, so a round whose jackpot debit failed sends no
  // award notice.
  if (!(prize_reward > decimal_double(0))) return;
  proto_hundred::CProtoNotifyPrizeAward msg;
  msg.set_m_totalaward(Money(prize_reward));
  msg.set_ranking(0);
  for (int no = emPos_Dealer; no <= AreaEnd(); ++no) {
    PokerData* seat = GetPokerData(no);
    // Shows one hand, the first to reach the threshold with the banker's looked at first, while
    // the total and the list below cover all the prizes of the round.
    if (seat == nullptr || seat->m_data_hr.Ranking < kFirstPrizeRanking) continue;
    msg.set_ranking(seat->m_data_hr.Ranking);
    for (const CardPtr& card : seat->m_data_hr.holeCards) msg.add_cards(card->getName());
    break;
  }
  for (const auto& [mid, award] : player_prize_reward) {
    auto* item = msg.add_m_awardlist();
    item->set_m_iprizewinner(mid);
    item->set_m_iprizeaward(Money(award));
    item->set_m_iprizename(WinnerName(mid));
  }
  BroadMessage(proto_hundred::NotifyPrizeAward, &msg, nullptr);
}

// A member's nickname comes first, then a persona's name. A winner who is neither, such as one who
// has left, gets an empty name.
std::string HundredRoom::WinnerName(int mid) {
  if (PlayerInterface* member = GetPlayer(mid)) return member->GetLoginData().nickname();
  const auto persona = m_sys_dealer_infos.find(mid);
  return persona == m_sys_dealer_infos.end() ? "" : persona->second.name;
}
