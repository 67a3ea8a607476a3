// Room cards (gold) and the small account flags beside them.
#include "Common/UserRight.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/money/AccountRecords.h"
#include "src/money/FundRecords.h"
#include "src/Player.h"
#include "src/money/SettledChanges.h"

// Reads the stored gold again on each call; when that read fails, the count last known is
// returned.
int Player::GetCardCount() {
  reload_player_gold();
  return card_count_;
}

// card_count_ is handed over by reference for the change to fill in. The client is notified only
// after a change that went through.
bool Player::ChangeCardCount(int delta, int type, const std::string& param,
                             const std::string& param2) {
  if (!ChangeCardCount_(uid_, delta, card_count_, type, param, param2)) return false;
  SyncCardCount();
  return true;
}

// Moves gold for a room and tells the client the new count. kRefused can also mean that a buy-in's
// record could not be written, in which case no gold was touched.
MoneyOutcome Player::UpdateCardGold(int change, int club_id, int game_card, int game_count,
                                    int type, std::string& param) {
  const int mid = static_cast<int>(uid_);
  CardChange c = CardChange::Full(club_id, mid, change, game_card, game_count, type, param,
                                  std::to_string(agent_id_));
  // The id must be set before booking.Write, since the buy-in's record and the debit are matched
  // by it.
  c.id = MoneyChanges::NewId();
  // A buy-in's record names the debit before the gold moves, and claims it once it moved.
  TableFundBooking booking(club_id, mid, 1, TableSerial());
  const bool buy_in = type == 3;
  if (buy_in && !booking.Write(game_card, c.id)) return MoneyOutcome::kRefused;
  int card_count = 0;
  const MoneyOutcome outcome = AccountStore::Get().ChangeCards(c, &card_count);
  if (buy_in) {
    // Paid back (a refund, type 4) if it turns out taken for a seat that was never given.
    CardChange refund = c;
    // A buy-in with a change of -200 gets a refund of +200. The copy of c keeps the club, player
    // and agent.
    refund.change = -change;
    refund.game_card = 0;
    refund.type = 4;
    booking.Settle(outcome, FundRecords::CreditOf(refund));
  }
  // Checked only after Settle, so that a buy-in's booking learns of every outcome, not just of
  // success. The local card_count is not used further: SyncCardCount reads the stored gold again.
  if (outcome != MoneyOutcome::kApplied) return outcome;
  SyncCardCount();
  return MoneyOutcome::kApplied;
}

// The gold must have moved before this call, because the count logged as the one after the change
// is read here. The last argument is ignored; the agent's id is logged in its place.
int Player::insert_card_log(int change, int club_id, int game_card, int game_count, int type,
                            const std::string& param, const std::string&) {
  return insert_card_log_(club_id, static_cast<int>(uid_), change, GetCardCount(), game_card,
                          game_count, type, param, std::to_string(agent_id_));
}

void Player::SyncCardCount() {
  proto::CProtoNotifyFortune notice;
  notice.set_m_diamondnum(0);
  notice.set_m_card1(GetCardCount());
  notice.set_m_card2(0);
  notice.set_m_card3(0);
  SendProto(proto::NotifyFortune, &notice);
}

void Player::ChangeScore(int) {}

bool Player::HasRight(int right) { return UserRight::HasRight(user_type_, right); }

void Player::SendNotice(int type, const std::string& desc) {
  proto::CProtoNotifyNotice notice;
  notice.set_type(type);
  // Expects desc in GBK: protobuf text fields must hold UTF-8, so the conversion happens here and
  // callers must not convert first.
  notice.set_msg(GBKToUTF8(desc));
  SendProto(proto::NotifyNotice, &notice);
}

// The row is changed first and black_ follows only when a row was reported changed, so a failed
// update leaves the flag as it was.
bool Player::SetBlack(bool value) {
  const int changed = DataLayer::getInstance()->Exec(
      Sprintf("UPDATE `user` SET `status` = %d WHERE `Id` = %d;", value ? 1 : 0, uid_));
  if (changed <= 0) return false;
  black_ = value;
  return true;
}

// The time is stored before the cards are given, so no cards go out without a stored time.
// last_share_time_ moves only when both steps worked.
bool Player::GetFreeDiamond(int diamond_num, time_t& now_time) {
  const int changed = DataLayer::getInstance()->Exec(
      Sprintf("UPDATE  `user` SET `last_share` = %lld WHERE `Id`=%d;",
              static_cast<long long>(now_time), uid_));
  if (changed <= 0) return false;
  if (!ChangeCardCount(diamond_num, 5, "", "")) return false;
  last_share_time_ = now_time;
  FLOG(INFO) << "mid:" << uid_ << ",diamond_num:" << diamond_num;
  return true;
}

// A positive score lowers the counters faster than a negative one raises them. From 300 each, a
// score of 50 and a total of 30 leave day 250, round 100 (50 * 4) and table 240 (30 * 2); a score
// of -50 and a total of -30 give 350, 350 and 330. No counter falls below 0: a day of 20 less 50
// becomes 0.
void Player::LowerLoss(LossCounters* c, int score, int total_score) {
  c->day = std::max(0, c->day - score);
  c->round = std::max(0, c->round - (score > 0 ? score * 4 : score));
  c->table = std::max(0, c->table - (total_score > 0 ? total_score * 2 : total_score));
}

void Player::ResetLoseValue(int iScore, int iTotalScore) { LowerLoss(&dn_, iScore, iTotalScore); }

void Player::ResetLoseValueZJH(int iScore, int iTotalScore) {
  LowerLoss(&zjh_, iScore, iTotalScore);
}

bool Player::ChangeCardCount_(uid_type mid, int delta, int& card_count, int type,
                              const std::string& param, const std::string& param2) {
  return SettledChanges::ChangeCards(
      CardChange::Short(static_cast<int>(mid), delta, type, param, param2), &card_count);
}

// Unlike UpdateCardGold, this takes the change's id from the caller, writes no buy-in booking and
// sends no notice; those are left to the caller.
MoneyOutcome Player::UpdateCardGold_(int mid, int change, int club_id, int game_card,
                                     int& card_count, int game_count, int type,
                                     const std::string& param, const std::string& param2,
                                     const std::string& change_id) {
  CardChange c = CardChange::Full(club_id, mid, change, game_card, game_count, type, param, param2);
  c.id = change_id;
  return AccountStore::Get().ChangeCards(c, &card_count);
}

// Only writes the log: it moves no gold and reads no count, so after_card must already be the
// count once the change was made.
int Player::insert_card_log_(int club_id, int mid, int change, int after_card, int game_card,
                             int game_count, int type, const std::string& param,
                             const std::string& param2) {
  WriteCardLog(CardChange::Full(club_id, mid, change, game_card, game_count, type, param, param2),
               after_card);
  return 0;
}
