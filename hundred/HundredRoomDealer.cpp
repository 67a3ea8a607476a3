// The banker queue: players and personas queue for seat 1; at every round start the next able
// entry takes the seat once the banker has stepped down, and a persona always waits in the
// queue so that a system banker can take over.

#include <algorithm>
#include <cassert>

#include "Common/func_log.h"
#include "hundred/HundredRoom.h"
#include "poker/RandomSource.h"
#include "src/ConfigMgr.h"
#include "src/money/MoneyAnswers.h"
#include "src/Player.h"
#include "src/RefusalLine.h"

// Writes the banker first with rank 0, then the queue in order from rank 1. An entry that is
// neither a present player nor a persona is skipped without using up a rank: of three entries with
// the middle one gone, the others get 1 and 2. With purge set, such entries are also erased from
// UpDealerList, so building a reply can change the queue.
void HundredRoom::PackUpList(
    google::protobuf::RepeatedPtrField<proto_hundred::CsubPlayersInfo>* list,
    int banker_identity, bool purge) {
  proto_hundred::CsubPlayersInfo* banker = list->Add();
  banker->set_m_iidentity(banker_identity);
  banker->set_m_imid(DealerInfo.Playerid);
  banker->set_m_iclubfund(Money(DealerInfo.ClubFund));
  banker->set_m_iname(DealerInfo.Name);
  banker->set_m_irank(0);
  int rank = 0;
  for (auto it = UpDealerList.begin(); it != UpDealerList.end();) {
    const int mid = *it;
    PlayerInterface* player = GetPlayer(mid);
    auto persona = m_sys_dealer_infos.find(mid);
    if (player == nullptr && persona == m_sys_dealer_infos.end()) {
      // erase returns the entry after the removed one, so the loop must not step on again in this
      // branch.
      it = purge ? UpDealerList.erase(it) : std::next(it);
      continue;
    }
    proto_hundred::CsubPlayersInfo* entry = list->Add();
    entry->set_m_iidentity(0);
    entry->set_m_irank(++rank);
    entry->set_m_imid(mid);
    if (player != nullptr) {
      entry->set_m_iclubfund(Money(GetPlayerGoleNum(player)));
      entry->set_m_iname(player->GetLoginData().nickname());
    } else {
      entry->set_m_iclubfund(Money(persona->second.score));
      entry->set_m_iname(persona->second.name);
    }
    ++it;
  }
}

void HundredRoom::OnReqGetUpDealList(PlayerInterface* player) {
  proto_hundred::CProtoRspGetUpDealList reply;
  PackUpList(reply.mutable_m_uplist(), DealerInfo.Identity, true);
  player->SendProto(proto_hundred::RspGetUpDealList, &reply);
}

// Joining only puts the player at the back of the queue; no money is held. His balance is
// therefore checked again at cleaning and when he is about to take the seat. The sitting banker is
// refused before his balance matters.
void HundredRoom::OnReqApplyUpDeal(PlayerInterface* player) {
  const int mid = static_cast<int>(player->GetUID());
  proto_hundred::CProtoRspApplyUpDeal reply;
  reply.set_mid(mid);
  const std::optional<decimal_double> balance = ReadPlayerGoleNum(player);
  if (dealer_ == emDlt_PlyDealer && DealerInfo.Playerid == mid) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << mid
                        << " dealer uid:" << DealerInfo.Playerid;
    reply.set_err(proto::ERROR_ALREADY_IN_DEALER_LIST);
  } else if (!balance) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << mid << " gold_number not read";
    reply.set_err(proto::ERROR_SERVER_ERROR);
  } else if (*balance < decimal_double(game_config.banUp)) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << mid << " gold_number:" << *balance
                        << " banup:" << game_config.banUp;
    reply.set_err(MoneyAnswers::Refused(MoneyAccount::OfRecord(GetClubID(), mid, gold_type_),
                                        proto::ERROR_LESS_MIN_UP_GOLD));
  } else if (std::find(UpDealerList.begin(), UpDealerList.end(), mid) != UpDealerList.end()) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << mid << " already in UpDealerList";
    reply.set_err(proto::ERROR_ALREADY_IN_DEALER_LIST);
  } else {
    UpDealerList.push_back(mid);
    reply.set_err(0);
    PackUpList(reply.mutable_m_uplist(), DealerInfo.Identity, true);
  }
  player->SendProto(proto_hundred::RspApplyUpDeal, &reply);
}

// Serves those still waiting in the queue. The sitting banker is refused here at any step of the
// round.
void HundredRoom::OnReqApplyDownDeal(PlayerInterface* player) {
  const int mid = static_cast<int>(player->GetUID());
  proto_hundred::CProtoRspApplyDownDeal reply;
  reply.set_mid(mid);
  if (mid == DealerInfo.Playerid) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " mid:" << mid
                        << " Dealer.mid:" << DealerInfo.Playerid;
    reply.set_err(proto::ERROR_BETTING_STATE);
  } else {
    auto queued = std::find(UpDealerList.begin(), UpDealerList.end(), mid);
    if (queued == UpDealerList.end()) return;
    UpDealerList.erase(queued);
    reply.set_err(0);
    PackUpList(reply.mutable_m_uplist(), ShowPlayInfo::kBanker, true);
  }
  player->SendProto(proto_hundred::RspApplyDownDeal, &reply);
}

// A present player's balance is read and a persona's score is taken from memory. Empty can mean an
// unread balance or an unknown mid, so CheckUpList tests separately whether the mid is known.
std::optional<decimal_double> HundredRoom::QueueBalance(int mid) {
  if (PlayerInterface* player = GetPlayer(mid)) return ReadPlayerGoleNum(player);
  auto persona = m_sys_dealer_infos.find(mid);
  if (persona != m_sys_dealer_infos.end()) return persona->second.score;
  return std::nullopt;
}

// Drops entries that are gone or hold less than banUp. Personas are held to the same limit, so one
// queued with 1500 is dropped once a reload raises banUp to 2000.
void HundredRoom::CheckUpList() {
  const decimal_double least(game_config.banUp);
  for (auto it = UpDealerList.begin(); it != UpDealerList.end();) {
    const int mid = *it;
    const bool known = GetPlayer(mid) != nullptr || IsPersona(mid);
    // A balance that could not be read is no short one: he keeps his place.
    const std::optional<decimal_double> balance = QueueBalance(mid);
    if (!known || (balance && *balance < least)) {
      it = UpDealerList.erase(it);
    } else {
      ++it;
    }
  }
}

bool HundredRoom::CheckSysDealerUpList() {
  return std::any_of(UpDealerList.begin(), UpDealerList.end(),
                     [this](int mid) { return IsPersona(mid); });
}

// Makes sure the round has a banker whose money is in place. A player who stays on sets his cover
// aside again for each round; if he fails, dealer_down_flag sends control into the loop and a
// successor is sought at once.
void HundredRoom::ChoseDealer() {
  CheckUpList();
  if (dealer_ == emDlt_PlyDealer && !dealer_down_flag) SetBankerCoverAside();
  // The loop ends because each failed player has already left the queue, and a system banker, who
  // needs no cover, is installed when a persona's turn comes or nobody is left.
  while (dealer_down_flag) {
    InstallNextBanker();
    // Cleared before the cover is tried, since SetBankerCoverAside raises the flag again on
    // failure; clearing it afterwards would hide that.
    dealer_down_flag = false;
    // A player who cannot set his cover aside steps down at once, and the next one is tried.
    if (dealer_ == emDlt_PlyDealer) SetBankerCoverAside();
  }
  // The notice goes out after the loop, so clients hear only of the banker who finally holds the
  // seat and not of those who failed on the way.
  if (change_dealer_flag || game_count_ == 1) {
    if (game_count_ == 1 && dealer_ == 0) SetDealer(nullptr);  // the session's first banker
    proto_hundred::CProtoNotifyUpDeal notice;
    notice.set_m_userid(DealerInfo.Playerid);
    notice.set_m_nike(DealerInfo.Name);
    notice.set_m_fund(Money(DealerInfo.ClubFund));
    notice.set_m_pos(emPos_Dealer);
    notice.set_m_dealer_flag(dealer_);
    PackUpList(notice.mutable_m_uplist(), ShowPlayInfo::kBanker, false);
    BroadMessage(proto_hundred::NotifyUpDeal, &notice, nullptr);
    change_dealer_flag = false;
  }
  assert(dealer_ == emDlt_SysDealer || dealer_ == emDlt_PlyDealer);  // every round has a banker
}

// Seats the first able entry, keeping those passed over in their places. If none is able, a system
// banker takes over. Afterwards it makes sure a persona is queued again.
void HundredRoom::InstallNextBanker() {
  const decimal_double least(game_config.banUp);
  auto next = UpDealerList.begin();
  for (; next != UpDealerList.end(); ++next) {
    PlayerInterface* player = GetPlayer(*next);
    // One whose balance could not be read is passed over this time, keeping his place.
    const std::optional<decimal_double> balance =
        player == nullptr ? std::nullopt : ReadPlayerGoleNum(player);
    // A persona is taken without a look at its score, because SetDealer tops up a low one.
    if ((balance && *balance >= least) || IsPersona(*next)) break;
  }
  if (next == UpDealerList.end()) {
    SetDealer(nullptr);
  } else {
    // The player is looked up before the erase, which makes the iterator unusable. For a persona
    // the result is null, and that is how SetDealer knows to install a system banker.
    PlayerInterface* player = GetPlayer(*next);
    UpDealerList.erase(next);
    SetDealer(player);  // a system banker when null; clears seat 1's record first
    if (player != nullptr) SitDown(player, emPos_Dealer);
  }
  change_dealer_flag = true;
  if (!CheckSysDealerUpList()) {
    // With 1 the persona stays on top of the pile, so the later ChoseSysDealerMid(0) in SetDealer
    // draws the same one that was shown waiting.
    const int mid = ChoseSysDealerMid(1);
    auto persona = m_sys_dealer_infos.find(mid);
    if (persona != m_sys_dealer_infos.end()) {
      // The fresh score starts from banUp, so the next CheckUpList does not drop the new entry
      // unless the limit has been raised.
      persona->second.score = DrawPersonaScore();
      UpDealerList.push_back(mid);
    }
  }
}

// Replaces the banker's record in full. The old banker's entries in showUserInfo and Redis are
// removed first, because DealerClean wipes the Playerid they are found by.
void HundredRoom::SetDealer(PlayerInterface* player) {
  showUserInfo.erase(DealerInfo.Playerid);
  if (DealerInfo.Playerid != 0) Player::DelRedisPlayerDealer(DealerInfo.Playerid);
  DealerClean();
  DealerInfo.Identity = ShowPlayInfo::kBanker;
  if (player != nullptr) {
    dealer_ = emDlt_PlyDealer;
    DealerInfo.FaceUlr = player->GetLoginData().img_url();
    DealerInfo.Playerid = static_cast<int>(player->GetUID());
    DealerInfo.Name = player->GetLoginData().nickname();
    DealerInfo.ClubFund = GetPlayerGoleNum(player);
  } else {
    dealer_ = emDlt_SysDealer;
    const int mid = ChoseSysDealerMid(0);
    auto persona = m_sys_dealer_infos.find(mid);
    if (persona != m_sys_dealer_infos.end()) {
      // Any top-up must come before ClubFund is copied, as that amount becomes the table's cap.
      RandomSysDealerUpScore(mid);
      DealerInfo.FaceUlr = persona->second.icon;
      DealerInfo.Playerid = mid;
      DealerInfo.Name = persona->second.name;
      DealerInfo.ClubFund = persona->second.score;
    } else {
      // With no persona to draw, the banker's id and name come from the configuration and his fund
      // from sysDealCarry.
      DealerInfo.FaceUlr.clear();
      DealerInfo.Playerid = ConfigMgr::getInstance()->GetOfficialClubHundredSysDealerId();
      DealerInfo.Name = ConfigMgr::getInstance()->GetOfficialClubHundredSysDealerName();
      DealerInfo.ClubFund = decimal_double(game_config.sysDealCarry);
    }
    player_enter_gold[DealerInfo.Playerid] = DealerInfo.ClubFund;
  }
  if (DealerInfo.Playerid != 0) Player::SetRedisPlayerDealer(DealerInfo.Playerid);
  game_player_log(DealerInfo.Playerid, emGA_UpDealer, "", 0, 0);
  showUserInfo[DealerInfo.Playerid] = DealerInfo;
}

void HundredRoom::DealerClean() {
  // dealer_ still tells the outgoing banker's kind here, so this must run before SetDealer assigns
  // the new one. A player's own entry in player_enter_gold is left alone.
  if (dealer_ == emDlt_SysDealer) player_enter_gold.erase(DealerInfo.Playerid);
  DealerInfo.Clear();
  PokerData* banker_seat = GetPokerData(emPos_Dealer);
  if (banker_seat != nullptr) banker_seat->m_data_hr.clear(true);
}

// Deals personas from a shuffled pile, so each listed one gets a turn before the pile is refilled
// from the map. A keep of 0 removes the drawn one; another value only looks at it. The answer is 0
// when there are no personas.
int32_t HundredRoom::ChoseSysDealerMid(int keep) {
  if (sys_dealer_mids.empty()) {
    for (const auto& [mid, persona] : m_sys_dealer_infos) sys_dealer_mids.push_back(mid);
    ShuffleWith(sys_dealer_mids, GameRandom());
  }
  if (sys_dealer_mids.empty()) return 0;
  const int32_t mid = sys_dealer_mids.back();
  if (keep == 0) sys_dealer_mids.pop_back();
  return mid;
}

// Gives banUp plus a random extra. With banUp 1000 the span is 2001, so if Uniform draws below its
// argument the score lies from 1000 to 3000.
decimal_double HundredRoom::DrawPersonaScore() {
  const uint32_t span = static_cast<uint32_t>(2 * game_config.banUp) + 1;
  return decimal_double(game_config.banUp + static_cast<int>(GameRandom().Uniform(span)));
}

// A score still at or above banUp is kept, so a persona carries its earlier balance into a new
// turn; only a lower one is drawn afresh.
void HundredRoom::RandomSysDealerUpScore(int mid) {
  auto persona = m_sys_dealer_infos.find(mid);
  if (persona == m_sys_dealer_infos.end()) return;
  if (persona->second.score < decimal_double(game_config.banUp)) {
    persona->second.score = DrawPersonaScore();
  }
}

// A negative delta lowers the score, which CheckDealerStepDown later compares with banDown. An
// unknown mid, such as the configured fallback banker's, is ignored.
void HundredRoom::UpdataSysDealerScore(decimal_double delta, int mid) {
  auto persona = m_sys_dealer_infos.find(mid);
  if (persona != m_sys_dealer_infos.end()) persona->second.score += delta;
}
