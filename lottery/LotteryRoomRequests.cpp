// The lottery room's player requests: the button, opening and closing the view, and the bet
// with its checks and its booking into the pots.

#include <algorithm>
#include <optional>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/trans.h"
#include "lottery/LotteryMgr.h"
#include "lottery/LotteryRoom.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyAnswers.h"
#include "src/RefusalLine.h"

namespace {

// A null pointer, or a message of another type, comes back as null, so the caller has to test the
// result before using it.
template <typename Message>
const Message* As(google::protobuf::Message* msg) {
  return dynamic_cast<const Message*>(msg);
}

template <typename Repeated>
void AddBetInfo(Repeated* out, fund_type bet, int card_type) {
  proto_lottery::SubBetInfo* info = out->Add();
  info->set_bet(bet.str(1));
  info->set_card_type(card_type);
}

// The stakes by type of `mid` and of everybody, and everybody's total, into a reply.
template <typename Reply>
void AddStakes(Reply& reply, const Pots& pots, int mid) {
  // Walks every hand type number from HighCard to RoyalFlush, so these values must stay
  // consecutive. Asking the pots for mid 0 gives everybody's stakes. Types without a stake are
  // left out of the lists, while the total is always set, even at zero.
  for (int type = proto_lottery::HighCard; type <= proto_lottery::RoyalFlush; ++type) {
    fund_type own = pots.TypeStakes(type, mid);
    fund_type all = pots.TypeStakes(type, 0);
    if (own > 0) AddBetInfo(reply.mutable_user_bet_info(), own, type);
    if (all > 0) AddBetInfo(reply.mutable_all_bet_info(), all, type);
  }
  reply.set_total_bet(pots.TotalStakes(0).str(1));
}

}  // namespace

// Returns 0 whatever happens: a refusal reaches the client through the reply of the handler. Only
// the bet reads `msg`; the other commands work from `mid` alone.
int LotteryRoom::OnMessage(int mid, int cmd, google::protobuf::Message* msg) {
  switch (cmd) {
    case 2002:  // the client's connection closed
      OnLogout(mid);
      break;
    case proto_lottery::ReqLotteryButton:
      OnLotteryButton(mid);
      break;
    case proto_lottery::ReqOpenLottery:
      OnOpenLottery(mid);
      break;
    case proto_lottery::ReqCloseLottery:
      OnCloseLottery(mid);
      break;
    case proto_lottery::ReqEnterDealerList:
      OnEnterDealerList(mid);
      break;
    case proto_lottery::ReqLeaveDealerList:
      OnLeaveDealerList(mid);
      break;
    case proto_lottery::ReqDealerList:
      OnDealerList(mid);
      break;
    case proto_lottery::ReqUserBetting:
      // A body that is not a betting request is dropped here without a reply.
      if (const auto* request = As<proto_lottery::CProtoReqUserBetting>(msg)) {
        OnUserBetting(mid, *request);
      }
      break;
    default:
      break;  // accepted without effect (20, 1162, 6232, 6237)
  }
  return 0;
}

// Takes game_count_ as it stands at the call, which is right for bets and settlement inside a
// round. ParkBankerCover runs before the round starts and therefore adds one to its own copy.
LotteryChipPlace LotteryRoom::ChipPlace() const {
  LotteryChipPlace place;
  place.club_id = caff_id_;
  place.game_id = playtype_.m_comm().m_gameid();
  place.game_count = game_count_;
  place.room_id = room_id_;
  return place;
}

// Start of the state plus its length, less the wall clock. A state begun at 1000 with length 15
// has 5 left at 1010; at 1020 the result would be -5 and 0 is returned, so a late state change
// never shows a negative countdown.
int LotteryRoom::RemainingTime() {
  long left = static_cast<long>(game_state_time_) + Delay(game_state_) -
              static_cast<long>(mgr_.clock().WallNow());
  return left > 0 ? static_cast<int>(left) : 0;
}

void LotteryRoom::OnLotteryButton(int mid) {
  proto_lottery::CProtoRspLotteryButton reply;
  reply.set_error(0);
  reply.set_game_state(CastGameState());
  reply.set_time_len(RemainingTime());
  reply.set_state(wait_close_ ? 1 : 2);
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspLotteryButton, &reply);
}

// The player is loaded afresh on every opening and becomes a viewer only after the reply has gone
// out, so the full state of the room is sent to him before AddViewer and the notices that follow.
void LotteryRoom::OnOpenLottery(int mid) {
  leave_playerids_.erase(mid);
  auto player = std::make_shared<LotteryPlayer>();
  player->Load(mgr_.db(), mid, caff_id_);
  proto_lottery::CProtoRspOpenLottery reply;
  reply.set_err(0);
  reply.set_mid(mid);
  // A banker whose fund is parked for the round sees the cover here; his own chips were debited by
  // that amount.
  reply.set_chip(ShownChips(player).str(1));
  FillBetInfo(reply, mid);
  reply.set_game_state(CastGameState());
  reply.set_time_len(RemainingTime());
  *reply.mutable_playtype() = playtype_;
  reply.set_dealer_game_count(dealer_game_count_);
  FillCards(reply);
  if (!dealers_.empty()) *reply.mutable_dealer() = DealerInfo(dealers_.front());
  for (int type : enable_betting_cardtype_) reply.add_enable_card_type(type);
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspOpenLottery, &reply);
  AddViewer(player);
  NotifyTopThree(mid);
  NotifyDealerNum();
}

// Removes the viewer only. His entry in bet_players_ stays, because settlement looks him up there
// to pay his stakes back or his winnings out.
void LotteryRoom::OnCloseLottery(int mid) { view_players_.erase(mid); }

// Bettors come first, so a player with stakes keeps the object his earlier bets were booked with,
// even if he has reopened the view and a newer one was loaded. Null when he is neither bettor,
// viewer nor in the banker queue.
LotteryPlayerPtr LotteryRoom::FindPlayer(int mid) const {
  auto bettor = bet_players_.find(mid);
  if (bettor != bet_players_.end()) return bettor->second;
  auto viewer = view_players_.find(mid);
  if (viewer != view_players_.end()) return viewer->second;
  for (const LotteryPlayerPtr& dealer : dealers_) {
    if (dealer->GetID() == mid) return dealer;
  }
  return nullptr;
}

void LotteryRoom::FillBetInfo(proto_lottery::CProtoRspOpenLottery& reply, int mid) const {
  AddStakes(reply, pots_, mid);
  reply.set_user_total_bet(pots_.TotalStakes(mid).str(1));
}

// Check, look up, book, answer: each step runs only while err is still 0, and a refusal carries
// nothing but the error code. Money moves only in BookBet, so a refusal by the earlier checks
// leaves funds and pots untouched.
void LotteryRoom::OnUserBetting(int mid, const proto_lottery::CProtoReqUserBetting& request) {
  const fund_type bet = Trans::STOF(request.bet());
  const int card_type = request.card_type();
  proto_lottery::CProtoRspUserBetting reply;
  int err = CheckUserBetting(mid, bet, card_type);
  LotteryPlayerPtr player = err == 0 ? FindPlayer(mid) : nullptr;
  if (err == 0 && player == nullptr) err = proto::ERROR_LOAD_DATA_FAILED;
  if (err == 0) err = BookBet(player, bet, card_type);
  if (err != 0) {
    reply.set_err(err);
    GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspUserBetting, &reply);
    return;
  }
  reply.set_err(0);
  reply.set_mid(mid);
  reply.set_rest_chip(player->GetChip(false).str(1));  // what the booked debit left
  reply.mutable_cur_bet_info()->set_bet(bet.str(1));
  reply.mutable_cur_bet_info()->set_card_type(card_type);
  AddStakes(reply, pots_, mid);
  player->SendToClient(proto_lottery::RspUserBetting, &reply);
  // Settlement finds the bettors of the pots through this map and skips a mid it cannot find, so
  // everyone with a booked pot has to be entered here.
  bet_players_[mid] = player;
}

// Changes nothing. The test for an empty dealers_ has to stay first, since the banker comparison
// below and BankerStake both use front().
int LotteryRoom::CheckUserBetting(int mid, fund_type bet, int card_type) {
  if (dealers_.empty()) {
    REFUSAL_LOG(mid) << "mid:" << mid << "betting error. room:" << room_id_
                     << " gamestate:" << game_state_ << " dealers is 0";
    return proto::ERROR_REQ_PARAM_ERROR;
  }
  // A stake below 1 is answered with the same code as a bet outside the betting time.
  if (!process_time_[game_state_].enable_betting || bet < 1) {
    REFUSAL_LOG(mid) << "mid:" << mid << "betting error. room:" << room_id_
                     << " gamestate:" << game_state_;
    return proto::ERROR_NOT_BETTING_TIME;
  }
  if (dealers_.front()->GetID() == mid) return proto::ERROR_DEALER_NO_BETTING;
  if (std::find(enable_betting_cardtype_.begin(), enable_betting_cardtype_.end(), card_type) ==
      enable_betting_cardtype_.end()) {
    return proto::ERROR_NOT_BETTING_CARDTYPE;
  }
  LotteryPlayerPtr player = FindPlayer(mid);
  if (player == nullptr) {
    REFUSAL_LOG(mid) << "mid:" << mid << "not exist. room:" << room_id_;
    return proto::ERROR_REQ_PARAM_ERROR;
  }
  // Real money never rides on a deal somebody knew in advance.
  if (fixed_deal_ && player->IsReal()) {
    REFUSAL_LOG(mid) << "mid:" << mid
                     << " bet refused, the round was dealt from fixed cards. room:" << room_id_;
    return proto::ERROR_NOT_BETTING_TIME;
  }
  // An empty optional means the chips could not be read, which gets a server error and is kept
  // apart from a balance that is too small.
  const std::optional<fund_type> chips = player->ReadChip();
  if (!chips) {
    REFUSAL_LOG(mid) << "mid:" << mid << " chips not read. room:" << room_id_;
    return proto::ERROR_SERVER_ERROR;
  }
  if (*chips < bet) return ChipsRefusal(mid, proto::ERROR_CHIP_NOT_ENOUGH);
  return CheckUserBetChip(mid, bet, card_type);
}

int LotteryRoom::ChipsRefusal(int mid, int lack) const {
  return MoneyAnswers::Refused(MoneyAccount::Fund(mid, caff_id_), lack);
}

// Two limits: the bettor's stakes of the whole round over all types, and the banker's ability to
// pay this one type. With a cap of 100 and 80 already staked, a bet of 20 passes and 21 is
// refused.
int LotteryRoom::CheckUserBetChip(int mid, fund_type bet, int card_type) {
  const fund_type cap = Trans::STOF(playtype_.m_dezhou().max_bet_gold());
  if (pots_.TotalStakes(mid) + bet > cap) return proto::ERROR_CHIP_OVER_LIMIT;
  // The newest odds, which BookBet also uses for the pot, so the payout checked here is the payout
  // booked. round_odds_ must not be empty.
  const LotteryOdds& odds = round_odds_.back();
  auto found = odds.find(card_type);
  // What the banker would owe on this type, every booked pot counted as settlement pays it.
  fund_type pay = WinOf(bet, found == odds.end() ? 0 : found->second) + pots_.TypePay(card_type);
  // One type at most wins a round, so each type is held against the banker's stake on its own,
  // without counting on the stakes lost on other types. With a cover of 500 and 460 already owed
  // on the type, a bet that would win 50 makes 510 and is refused; one that would win 40 makes
  // exactly 500 and passes.
  if (BankerStake() < pay) return proto::ERROR_DEALER_CHIP_NOT_ENOUGH;
  return 0;
}

// Charge before grant: the bettor's fund record names the stake's debit first (so that a crash
// before settlement refunds exactly what was taken at the next start), then it is debited; a
// failed debit puts the record back and books nothing, one whose answer was lost books nothing
// either and is given back if it turns out taken.
int LotteryRoom::BookBet(const LotteryPlayerPtr& player, fund_type bet, int card_type) {
  const int mid = player->GetID();
  const std::string debit = MoneyChanges::NewId();
  TableFundBooking record(caff_id_, mid, gold_type_, table_serial_);
  // The amount written is the whole claim, not an increment: with 5 unpaid from before, 30 already
  // staked and a new bet of 10, the record holds 45. A persona has no record, so the write is
  // skipped for it.
  if (player->IsReal() && !record.Write(Unpaid(mid) + pots_.TotalStakes(mid) + bet, debit)) {
    FLOG(ERROR) << "mid:" << mid << " bet refused, the stake record was not stored. room:"
                << room_id_;
    return ChipsRefusal(mid, proto::ERROR_LOAD_DATA_FAILED);
  }
  // Carries the id already written in the record, which ties this debit to the stake recorded for
  // it.
  const MoneyOutcome taken = player->AddChip(-bet, ChipPlace(), Tracer::emLotteryBetting, debit);
  if (player->IsReal()) {
    record.Settle(
        taken, FundRecords::CreditOf(player->ChangeOf(bet, ChipPlace(), Tracer::emCreateReturn)));
  }
  if (taken != MoneyOutcome::kApplied) return ChipsRefusal(mid, proto::ERROR_CHIP_NOT_ENOUGH);
  const LotteryOdds& odds = round_odds_.back();
  auto found = odds.find(card_type);
  // Each pot keeps its own odds and the index of the window they came from. Settlement pays by the
  // pot's odds, so odds added later in the round leave this bet as it was.
  pots_.Book(round_odds_.size() - 1, card_type, mid, bet, found == odds.end() ? 0 : found->second);
  update_bet_pool_[card_type] = true;
  return 0;
}
