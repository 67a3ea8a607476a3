// Stakes on the four areas during the betting step (command 5803).

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "hundred/HundredBetCheck.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyAnswers.h"
#include "src/RefusalLine.h"

HundredBetContext HundredRoom::BetContext(PlayerInterface* player, fund_type fund) {
  const int mid = static_cast<int>(player->GetUID());
  HundredBetContext ctx;
  ctx.betting_open = game_state_ == Playing && game_stpe_ == emGs_Betting;
  for (int area = emPos_Spades; area <= emPos_Diamonds; ++area) {
    if (GetPokerData(area) != nullptr) ctx.areas.insert(area);
  }
  const auto streaks = player_bet_count.find(mid);
  if (streaks != player_bet_count.end()) ctx.streaks = streaks->second;
  ctx.fund = fund;
  ctx.is_player_banker = dealer_ == emDlt_PlyDealer && DealerInfo.Playerid == mid;
  ctx.table_total = bet_total_fund;
  ctx.table_cap = max_bet_;
  const auto total = player_bet.find(mid);
  ctx.player_total = total == player_bet.end() ? fund_type(0) : total->second;
  ctx.player_cap = game_config.bet_max_;
  ctx.whole_units = gold_type_ == emGt_Gold;
  return ctx;
}

void HundredRoom::OnReqUserBetting(PlayerInterface* player,
                                   proto_hundred::CProtoReqUserBetting* msg) {
  const int mid = static_cast<int>(player->GetUID());
  // A banker's cover counts as his: he is told he may not stake, not that he lacks money.
  const std::optional<fund_type> read = ReadMemberBalance(player);
  proto_hundred::CProtoRspUserBetting rsp;
  rsp.set_err(0);
  rsp.set_m_reqmid(mid);
  rsp.set_m_totalbet(Money(bet_total_fund));
  if (!read) {
    // A balance nobody read judges no stake: he is told to try again, and no amount of his.
    REFUSAL_LOG(player) << "roomid:" << GetID() << " mid:" << mid << " balance not read";
    rsp.set_err(proto::ERROR_SERVER_ERROR);
    rsp.set_m_reqfund("");
    player->SendProto(proto_hundred::RspUserBetting, &rsp);
    return;
  }
  const fund_type fund = *read;
  rsp.set_m_reqfund(Money(fund));

  const HundredBetContext ctx = BetContext(player, fund);
  const HundredBetCheck check = CheckHundredBet(*msg, ctx);
  // A balance read as short, or a stake not taken, while the stores could not tell is no lack.
  const MoneyAccount account = MoneyAccount::OfRecord(GetClubID(), mid, gold_type_);
  if (check.err != 0) {
    REFUSAL_LOG(player) << "roomid:" << GetID() << " mid:" << mid << " err:" << check.err << " "
                        << check.why;
    rsp.set_err(check.err == proto::ERROR_BET_FUND_LACK ? MoneyAnswers::Refused(account, check.err)
                                                        : check.err);
    player->SendProto(proto_hundred::RspUserBetting, &rsp);
    return;
  }

  // The stake's debit is named in the player's fund record before it is made, so that a stop
  // in between gives back exactly what was taken at the next start; a debit that fails puts the
  // record back, one whose answer was lost is found out, and given back if it was taken. The
  // record keeps what earlier rounds still owe him.
  const fund_type round_total = ctx.player_total + check.sum;
  const std::string debit = MoneyChanges::NewId();
  TableFundBooking record(GetClubID(), mid, gold_type_, TableSerial());
  if (!FoundOut(mid) || !record.Write(ValueOr0(unpaid_, mid) + round_total, debit)) {
    FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " fund record not written";
    rsp.set_err(MoneyAnswers::Refused(account, proto::ERROR_BET_FUND_LACK));
    player->SendProto(proto_hundred::RspUserBetting, &rsp);
    return;
  }
  const MoneyOutcome taken =
      UpdataPlayerGoldNum(mid, -check.sum, fund, Tracer::emHundredBetting, debit);
  record.Settle(taken, CreditOf(MoveOf(mid, check.sum, fund - check.sum, Tracer::emCreateReturn)));
  if (taken != MoneyOutcome::kApplied) {
    FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " stake not taken:" << check.sum
                << " fund:" << fund << " outcome:" << ToString(taken);
    rsp.set_err(MoneyAnswers::Refused(account, proto::ERROR_BET_FUND_LACK));
    player->SendProto(proto_hundred::RspUserBetting, &rsp);
    return;
  }

  for (const HundredStake& stake : check.stakes) {
    auto* cur = rsp.add_m_curbetinfo();
    cur->set_position(stake.position);
    cur->set_bet(Money(stake.amount));
    player_bet_pos[mid][stake.position] += stake.amount;
    DataOfHundred& area = GetPokerData(stake.position)->m_data_hr;
    area.bet_money += stake.amount;
    area.bet_player[mid] += stake.amount;
  }
  bet_total_fund += check.sum;
  player_bet[mid] = round_total;
  player->set_offline_count(0);
  game_player_log(mid, emGA_Betting, check.note, -check.sum, fund);

  rsp.set_m_reqfund(Money(fund - check.sum));
  rsp.set_m_totalbet(Money(bet_total_fund));
  for (int area = emPos_Spades; area <= AreaEnd(); ++area) {
    PokerData* data = GetPokerData(area);
    if (data == nullptr) continue;
    auto* all = rsp.add_m_allbetinfo();
    all->set_position(area);
    all->set_bet(Money(data->m_data_hr.bet_money));
    const auto own = data->m_data_hr.bet_player.find(mid);
    if (own != data->m_data_hr.bet_player.end()) {
      auto* mine = rsp.add_m_userallbetinfo();
      mine->set_position(area);
      mine->set_bet(Money(own->second));
    }
  }
  rsp.set_m_usertotalbet(Money(round_total));
  if (showUserInfo.count(mid) != 0) {
    BroadMessage(proto_hundred::RspUserBetting, &rsp, nullptr);
  } else {
    player->SendProto(proto_hundred::RspUserBetting, &rsp);
  }
}
