// Starting a hand: the lines of a refused ready request, the start check, the seats' preparation,
// the dealer, the start notice and the deal of every street.

#include <cmath>
#include <vector>

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/money/FundRecords.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomListener.h"
#include "src/ServerCore.h"

// Prepares a hand and deals its streets. StartNewGame wipes the previous hand, lets NewGameReady
// settle who takes part, and only then chooses the dealer, counts the live seats, announces the
// hand and deals. A pending fantasy deal, held in fantasy_count and the seats' levels, outlives
// the wipe and changes who may play, how many cards are needed and when they are dealt.
// GenCardsWithLuck deals by the current street in m_iCurrentRound, and the start timer finally
// gives the turn to the first seat.
void BigPineaRoom::GameClean() {
  liveplayers_ = 0;
  activeplayer_ = 0;
  m_iCurrentRound = 0;
  all_fantasy = false;
  has_cost = false;
  poker_card_generator_.Reset(1);
  seat_hs.clear();
  round_mids.clear();
  seatOptionTime.clear();
  fantasy_last_show.clear();
  log_gold_bp_.Clear();
  log_game_detail_bp_.Clear();
  log_game_detail_text_bp_.Clear();
  if (fantasy_count < 0) fantasy_count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (it->poker_data_ == nullptr || it->data_ == nullptr) continue;
    PokerData* poker = it->poker_data_.get();
    poker->m_data_bp.clear(0);
    // With a fantasy deal pending this second clearing is skipped, so the seats keep what it would
    // wipe for the coming hand.
    if (fantasy_count < 1) poker->m_data_bp.clear(1);
    poker->m_data_dz.clear(1);
    poker->holdpoker_.clear();
    poker->bppoker.clear();
    it->data_->scores_ = 0;
    it->data_->win_chips_ = 0;
    if (it->data_->player_ != nullptr) it->data_->player_->get_player_record_one().clear();
  }
  // ChargeServiceFee adds to the total and SettleRound fills the losers' list, so both must start
  // each hand empty.
  one_game_loser_lost_.clear();
  one_game_loser_total_fee_ = 0;
}

namespace {
// Cards one pack holds: a hand starts only when its whole deal fits.
constexpr int kPackCards = 52;
// Five cards on the first street and three on each of four more make 17. Three ordinary seats need
// 51 of the 52 cards; a fourth would need 68.
constexpr int kOrdinaryDeal = 5 + 4 * 3;
}  // namespace

// Grows with the table: two live seats give 1 + ceil(0.8) = 2 seconds, three give 1 + ceil(1.2) =
// 3. liveplayers_ must already be set for the new hand.
long BigPineaRoom::StartDelayMs() const {
  return (1 + static_cast<long>(std::ceil(0.4 * liveplayers_))) * 1000;
}

void BigPineaRoom::LogReadyWithoutSeat(PlayerInterface* player) {
  REFUSAL_LOG_AS(player, "OnReady") << " OnReay roomid:" << GetID() << " IsValidSeat:" << 0;
}

// Only logs the repeated request; the seat's ready state is not touched.
void BigPineaRoom::LogReadyUnchanged(PlayerInterface* player, int requested) {
  REFUSAL_LOG_AS(player, "OnReady")
      << "ready already set to mid:" << player->GetUID() << " stat:" << requested;
}

void BigPineaRoom::CheckCanStartGame() {
  // Freezing counts as busy too: the last hand's result is still on show and its data must not be
  // wiped yet.
  if (game_state_ == Playing || game_state_ == Freezing) return;
  DismissOrStartHand();
}

// The player count comes first, so a table with too few players does not log a pack error.
bool BigPineaRoom::CanStartHand() { return GetActivityplayers() > 1 && DealFitsThePack(); }

// Decides by one of two rules. With a fantasy deal pending, a seat must be ready and seated, but
// any positive stack will do; otherwise it needs the minimum, and only an applicant must be ready.
// With a minimum of 100, a ready seat holding 40 plays in the first case and not in the second.
bool BigPineaRoom::CanPlay(Seat* seat) {
  if (!IsValidSeat(seat) || PayingOut(seat)) return false;
  const MaJiangSeatData* data = seat->data_.get();
  const fund_type chips = data->final_score_ + data->add_score_;
  const bool seated = data->seat_state_ == SeatData::emStatus_SitDown ||
                      data->seat_state_ == SeatData::emStatus_TuoGuan;
  const bool ready = data->status_.test(SeatData::emStatus_Ready);
  if (fantasy_count >= 1) return ready && chips > fund_type(0) && seated;
  return chips >= GetMinBubi() &&
         (seated || (ready && data->seat_state_ == SeatData::emStatus_Applying));
}

int BigPineaRoom::GetActivityplayers() {
  int count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) count += CanPlay(*it) ? 1 : 0;
  return count;
}

bool BigPineaRoom::DealFitsThePack() {
  int cards = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!CanPlay(*it)) continue;
    const int fantasy = fantasy_count >= 1 ? it->poker_data_->m_data_bp.fantasy : 0;
    // Levels 1, 2 and 3 take 14, 15 and 16 cards, and level 4 takes 14 again. One seat at level 3
    // beside two ordinary ones needs 16 + 34 = 50 and fits.
    cards += fantasy > 0 ? (fantasy == 4 ? 14 : 13 + fantasy) : kOrdinaryDeal;
  }
  if (cards <= kPackCards) return true;
  FLOG_AS(ERROR, "CheckCanStartGame") << "roomid:" << GetID() << " the deal needs " << cards
                                      << " cards, one pack holds " << kPackCards;
  return false;
}

void BigPineaRoom::StartNewGame() {
  CancelTimer(RoomTimerContext::DISMISS_TIMEOUT_TIMER, nullptr);
  GameClean();
  OnLoadScoreBoard();
  NewGameReady();
  game_state_ = Playing;
  betting_round_ = BettingRound::Playing;
  CountGame();
  game_start_time_ = Now();
  // The first dealer is the seat that has sat longest. Later the deal moves to the next seat, and
  // the false flag lets fantasy seats have it too.
  dealer_ = dealer_ < 1 ? GetDealerSeat() : GetNextValidSeat(dealer_, false);
  // Counted after NewGameReady, because CanPlay reads the Ready flags set there.
  liveplayers_ = GetActivityplayers();
  // GameClean has put this back to 0, so the first deal runs as street 1.
  ++m_iCurrentRound;
  activeplayer_ = dealer_;
  NotifyStartGame();
  SendRoundCount(nullptr);
  OnDealHole();
  if (liveplayers_ == fantasy_count) all_fantasy = true;
  // Fantasy seats are passed over for the first turn as long as an ordinary seat is in the hand.
  start_seat = GetNextValidSeat(dealer_, true);
  activeplayer_ = start_seat;
  room_state_ = emRoomState_Playing;
  ServerCore::Get().NotifyRoomPlayerCount(this);
  if (gold_type_ == emGt_Fund) RaiseEvent(RoomListener::GAME_START, nullptr);
  NewTimer(StartDelayMs(), RoomTimerContext::BP_START_TIME, nullptr);
}

void BigPineaRoom::NewGameReady() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    PlayerInterface* player = data->player_;
    const bool ready = data->status_.test(SeatData::emStatus_Ready);
    if (fantasy_count >= 1 && !ready) continue;
    // Applies to a seat that sits but is not ready yet. Once the flag is set below, an agreed
    // application is not added again at the next start while the flag holds.
    if (!ready && data->seat_state_ == SeatData::emStatus_SitDown && player->get_carry_cost() &&
        !dz.load_score) {
      PlayerInterface::PlayerStatInfo* info = player->getStatInfo(player->get_apply_time());
      if (info != nullptr && (info->state == PlayerInterface::Create_Agree ||
                              info->state == PlayerInterface::Auto_Agree)) {
        dz.bubi += info->gold;
        player->get_player_record_one().bubi += info->gold;
      }
    }
    const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    // A carry record for this room takes precedence: 200 brought and 100 replenished give 300.
    // Without one the seat's own sum is used.
    player->set_bubi(carry != nullptr ? carry->carry_bet + carry->replenishment : dz.bubi);
    dz.start_factor = data->final_score_;
    player->get_player_record_one().start_score = data->final_score_;
    // Only a seat that can play this hand takes part: a seat without chips is never dealt in.
    const bool plays = CanPlay(*it) && data->seat_state_ != SeatData::emStatus_LeaveDesk &&
                       data->seat_state_ != SeatData::emStatus_Guanzhan;
    // Writes the flag both ways: a seat still marked from the last hand loses it here if it can't
    // play.
    data->status_.set(SeatData::emStatus_Ready, plays);
    if (!plays) continue;
    round_mids.insert(static_cast<int>(player->GetUID()));
    mids_.insert(static_cast<int>(player->GetUID()));
    // Reduces the count to at most one for the new hand: 3 becomes 1, and 0 stays 0.
    player->set_delay_count(player->get_delay_count() > 0 ? 1 : 0);
  }
}

// The comparison is strict, so of two seats with the same time the one met first wins. If no seat
// sat down before now, the first valid seat deals; without a valid seat the result is 0.
int BigPineaRoom::GetDealerSeat() {
  const time_t now = Now();
  int first = 0;
  int earliest = 0;
  time_t earliest_time = now;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    if (first == 0) first = it->no_;
    if (it->data_->sitdown_time_ < earliest_time) {
      earliest_time = it->data_->sitdown_time_;
      earliest = it->no_;
    }
  }
  return earliest != 0 ? earliest : first;
}

// Walks the seats in a circle numbered from 1. With six seats and a start at 5 it tries 6, then 1,
// and comes to 5 itself last. It returns 0 when no seat qualifies.
int BigPineaRoom::GetNextValidSeat(int iSeatNo, bool flag) {
  const int seats = SeatCount();
  // Fantasy seats are skipped only if an ordinary one exists; at an all-fantasy table the search
  // would otherwise find nobody.
  const bool skip_fantasy = flag && GetNotFantasyPlayers() > 0;
  for (int step = 1; step <= seats; ++step) {
    const int no = (iSeatNo - 1 + step) % seats + 1;
    Seat* seat = GetSeat(no);
    if (!NewIsValidSeat(seat)) continue;
    const DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
    if (bp.handler_finish || (skip_fantasy && bp.fantasy > 0)) continue;
    return no;
  }
  return 0;
}

int BigPineaRoom::GetNotFantasyPlayers() {
  int count = 0;
  for (int no = 1; no <= SeatCount(); ++no) {
    Seat* seat = GetSeat(no);
    if (NewIsValidSeat(seat) && seat->poker_data_->m_data_bp.fantasy == 0) ++count;
  }
  return count;
}

// One pass over the seats fills the gold log, the fund records and the start notice, so all three
// show the same stacks before the hand.
void BigPineaRoom::NotifyStartGame() {
  proto_bigpinea::CProtoNotifyStartGameBP notice;
  std::vector<AccountStore::TableFund> funds;  // written together in one round trip
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* player = data->player_;
    const int mid = static_cast<int>(player->GetUID());
    auto* gold = log_gold_bp_.add_item();
    gold->set_mid(mid);
    gold->set_gold(data->final_score_.str(1));
    funds.push_back(HoldingOf(*data));
    auto* info = notice.add_m_info();
    info->set_m_iseatno(it->no_);
    info->set_m_iscore(data->final_score_.str(1));
    info->set_m_state(data->seat_state_);
    info->set_m_fantasy(it->poker_data_->m_data_bp.fantasy);
    player->get_player_record_one().base_score = baseScore;
    sendAddTaskValue(mid, 2, 1);
  }
  FundRecords::StoreAll(funds);
  notice.set_m_idealer(dealer_);
  notice.set_m_basescore(baseScore.str(1));
  notice.set_m_fantasy(fantasy_count > 0 ? 1 : 0);
  BroadMessage(proto_bigpinea::NotifyStartGameBP, &notice, nullptr);
  // Built after the loop has filled log_gold_bp_; an empty statement is not written.
  const std::string sql = RoomGoldStatement(PlayLogDb(), log_gold_bp_, desk_guid_);
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}

void BigPineaRoom::OnDealHole() {
  // The cards must be dealt before the replay opens, as its callback reads them from
  // handler_cards.
  GenCardsWithLuck(true);
  OpenReplay(&log_game_detail_bp_, dealer_, [](Seat* seat) -> const Cards& {
    return seat->poker_data_->m_data_bp.handler_cards;
  });
}

// True for exactly one fantasy seat beside two ordinary ones; any other mix gets its fantasy cards
// at once.
bool BigPineaRoom::FantasyDealDeferred() {
  return fantasy_count == 1 && GetNotFantasyPlayers() == 2;
}

// Deals the current street and then tells everyone in the room. first_flag is for the opening
// deal: it gives each seat a fresh hand strength, which later streets go on filling.
void BigPineaRoom::GenCardsWithLuck(bool first_flag) {
  std::set<int> dealt;
  std::map<int, int> counts;
  // Street 4 lifts the delay, and the held-back fantasy seat is then dealt like the rest.
  const bool deferred = FantasyDealDeferred() && m_iCurrentRound != 4;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    PlayerInterface* player = it->data_->player_;
    DataOfBigPinea& bp = it->poker_data_->m_data_bp;
    if (first_flag) {
      HandStrengthBp& hand = seat_hs[it->no_] = HandStrengthBp();
      hand.setId(it->no_);
    }
    if (bp.fantasy > 0 && deferred) {
      // Beside two ordinary seats a fantasy seat receives its whole deal on street 4.
      if (m_iCurrentRound == 1) {
        // No cards are drawn yet, but he is listed as dealt so that he gets his own view, and the
        // others see his card count.
        dealt.insert(static_cast<int>(player->GetUID()));
        counts[it->no_] = bp.handler_count;
      }
      continue;
    }
    // A fantasy hand comes in one deal, so a seat that already holds all its cards gets nothing on
    // later streets.
    if (bp.fantasy > 0 && bp.handler_count == static_cast<int>(bp.handler_cards.size())) continue;
    if (bp.handler_finish) continue;
    Cards cards;
    poker_card_generator_.GenRandGroup(cards, bp.handler_count);
    counts[it->no_] = bp.handler_count;
    bp.handler_cards.insert(bp.handler_cards.end(), cards.begin(), cards.end());
    auto hs = seat_hs.find(it->no_);
    if (hs != seat_hs.end()) {
      dealt.insert(static_cast<int>(player->GetUID()));
      // Set after the new cards are appended, so the hand strength works on the cards of all
      // streets so far.
      hs->second.SetHandCard(&bp.handler_cards);
    }
    player->set_normal_game(true);
    proto_bigpinea::CProtoCardBP names;
    for (const CardPtr& card : cards) names.add_cards(card->getName());
    LogAction(1, it->no_, nullptr, nullptr, &names);
  }
  for (const auto& [mid, player] : all_players_) {
    proto_bigpinea::CProtoRspShowCardBP msg;
    // Players who were dealt in see their own cards. Onlookers and seats passed over get only
    // seat, status and street, with status 0 for those not in the hand.
    if (dealt.count(static_cast<int>(mid)) != 0) {
      PackShowCard(player, &msg, kOwnView);
    } else {
      Seat* seat = GetSeat(player->GetSeat());
      msg.set_m_seatno(player->GetSeat());
      msg.set_m_status(NewIsValidSeat(seat) ? seat->data_->seat_state_ : 0);
      msg.set_m_factor(0);
      msg.set_m_curround(m_iCurrentRound);
    }
    // The others learn how many cards each seat received, never which ones.
    for (const auto& [no, count] : counts) {
      auto* item = msg.add_m_otherhandcount();
      item->set_m_seatno(no);
      item->set_m_handcount(count);
    }
    player->SendProto(proto_bigpinea::RspShowCardBP, &msg);
    OnReqCardReader(player);
  }
}

// activeplayer_ was set to start_seat by StartNewGame, so the first turn goes there once the start
// delay has run out.
void BigPineaRoom::OnStartTimeout(Seat*) {
  CancelTimer(RoomTimerContext::BP_START_TIME, nullptr);
  SendPlayerOp(activeplayer_);
}
