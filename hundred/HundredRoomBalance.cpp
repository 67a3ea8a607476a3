// A member's balance in the room's money, and the room's per-step log.

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/helper.h"
#include "Common/utf8_text.h"
#include "hundred/HundredRoom.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"
#include "src/TextLimits.h"

// Balances are read from the source that gold_type_ selects: the club fund, the player's card
// count, or a plain 0 for other types. The Read methods keep a failed card count as nullopt, while
// the Get and Member methods flatten it to 0. The Member variants also add the banker's cover. The
// log methods share one INSERT builder, which mixes the caller's amounts with the room's current
// state, and differ in whether the write is immediate or goes through BookRecord.
std::optional<decimal_double> HundredRoom::ReadPlayerGoleNum(PlayerInterface* player) {
  if (gold_type_ == emGt_Fund) return player->ReadClubFund(GetClubID());
  if (gold_type_ != emGt_Gold) return decimal_double(0);
  const std::optional<int> gold = player->ReadCardCount();
  if (!gold) return std::nullopt;
  return decimal_double(*gold);
}

decimal_double HundredRoom::GetPlayerGoleNum(PlayerInterface* player) {
  return ReadPlayerGoleNum(player).value_or(0);
}

decimal_double HundredRoom::GetPlayerGoleNum(int mid) {
  PlayerInterface* member = GetPlayer(mid);
  if (member != nullptr) return GetPlayerGoleNum(member);
  return AbsentBalance(PlaceOfMoves(), mid);
}

// After a failed read the sum is the cover alone: a banker with a cover of 500 shows 500, not an
// unknown balance.
decimal_double HundredRoom::MemberBalance(PlayerInterface* player) {
  return GetPlayerGoleNum(player) + CoverOf(player);
}

std::optional<decimal_double> HundredRoom::ReadMemberBalance(PlayerInterface* player) {
  const std::optional<decimal_double> fund = ReadPlayerGoleNum(player);
  if (!fund) return std::nullopt;
  return *fund + CoverOf(player);
}

// Both tests must hold, so a Playerid match counts for nothing unless the dealer type is
// emDlt_PlyDealer.
decimal_double HundredRoom::CoverOf(PlayerInterface* player) const {
  const bool banking = dealer_ == emDlt_PlyDealer &&
                       static_cast<int>(player->GetUID()) == DealerInfo.Playerid;
  return banking ? banker_cover_ : decimal_double(0);
}

void HundredRoom::game_player_log(int mid, int type, const std::string& info,
                                  decimal_double change, decimal_double after) {
  Tracer::getInstance()->WriteLog(PlayerLogStatement(mid, type, info, change, after));
}

void HundredRoom::BookPlayerLog(int mid, int type, decimal_double change, decimal_double after) {
  // The SQL is built during the capture, so game_count_ and the dealer are those of the booking,
  // whenever the lambda runs.
  BookRecord([sql = PlayerLogStatement(mid, type, "", change, after)] {
    Tracer::getInstance()->WriteLog(sql);
  });
}

std::string HundredRoom::PlayerLogStatement(int mid, int type, const std::string& info,
                                            decimal_double change, decimal_double after) {
  const std::string& db = PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(roomcfg_.type_id_);
  // A bet's note quotes the stakes as the player wrote them, as many as he sent: it is cut to
  // its column rather than losing the row.
  const std::string noted = EscapeString(CutToLength(info, text_limits::kStepInfo));
  // The note fills one column at most; for other types it is dropped. Cutting came before
  // escaping, so no escape sequence is split.
  const std::string betinfo = type == emGA_Betting ? noted : "";
  const std::string cardinfo = type == emGA_Deal ? noted : "";
  const std::string base_score =
      EscapeString(ConfigMgr::getInstance()->GetOfficialClubHundredRoomBase());
  const std::string room_name = EscapeString(m_pb_playtype_.m_dezhou().m_room_name());
  // Arguments must follow the column order. Amounts keep one decimal, so 12.34 is logged as 12.3.
  return Sprintf(
      "INSERT INTO `%s`.`texas_hundred_player_log`(`desk_guid`, `room_type`, `club_id`, "
      "`roomid`, `room_name`, `base_score`, `mid`, `type`, `betinfo`, `cardinfo`, `game_id`, "
      "`game_count`, `change_money`, `aftor_money`, `dealer_type`, `dealer_mid`) VALUE(%lld, "
      "%d, %d, %d, '%s', '%s', %d, %d, '%s', '%s', %d, %d, %.1lf, %.1lf, %d, %d );",
      db.c_str(), static_cast<long long>(GetDeskID()), gold_type_, GetClubID(), GetID(),
      room_name.c_str(), base_score.c_str(), mid, type, betinfo.c_str(), cardinfo.c_str(),
      GetCommPlayType()->m_gameid(), game_count_, change.GetValue(), after.GetValue(), dealer_,
      DealerInfo.Playerid);
}
