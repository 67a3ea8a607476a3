// The players' money in the room's currency: changing it with its gold or card record, and
// writing a record of a change made elsewhere. Members go through their player object;
// anybody else (a player who left, the system as id 0) through the static account operations.

#include <cmath>
#include <string>

#include "Common/func_log.h"
#include "hundred/HundredRoom.h"
#include "src/Player.h"

namespace {

// A gold amount as the whole units gold moves in (amounts of gold rooms are whole already;
// a stray tenth is cut alike for members and absent players).
int WholeUnits(decimal_double amount) {
  const double value = amount.GetValue();
  return static_cast<int>(value < 0 ? std::ceil(value - 0.000001) : std::floor(value + 0.000001));
}

// The agent texts of a player known only by id: his agent and its profit rate; "0" for the
// system (id 0).
struct AgentTexts {
  std::string agent = "0";
  std::string rate = "0";

  explicit AgentTexts(int mid) {
    if (mid == 0) return;
    const int agent_id = Player::get_agent_id(mid);
    agent = std::to_string(agent_id);
    rate = Player::get_agent_profit_rate(mid, agent_id);
  }
};

}  // namespace

HundredRoom::MoneyMove HundredRoom::MoveOf(int mid, decimal_double change, decimal_double gold,
                                           int type) {
  PlayerInterface* member = GetPlayer(mid);
  if (member == nullptr) return AbsentMoveOf(PlaceOfMoves(), mid, change, gold, type);
  MoneyMove move;
  move.member = member;
  const std::string room = std::to_string(GetID());
  if (gold_type_ == emGt_Fund) {
    // A member's record counts what he holds after the change.
    move.fund = FundChange::Of(mid, change, GetClubID(), gold, gold, GetCommPlayType()->m_gameid(),
                               game_count_, type, room, std::to_string(member->get_agent_id()),
                               member->get_agent_profit_rate());
  } else {
    // A member's change carries the short card record.
    move.cards =
        CardChange::Short(mid, WholeUnits(change), type, room, std::to_string(GetClubID()));
  }
  return move;
}

HundredRoom::MovePlace HundredRoom::PlaceOfMoves() {
  return MovePlace{gold_type_, GetClubID(), GetCommPlayType()->m_gameid(), game_count_, GetID()};
}

HundredRoom::MoneyMove HundredRoom::AbsentMoveOf(const MovePlace& place, int mid,
                                                 decimal_double change, decimal_double gold,
                                                 int type) {
  MoneyMove move;
  const AgentTexts texts(mid);
  if (place.gold_type == emGt_Fund) {
    // His record counts what he held before the change.
    move.fund = FundChange::Of(mid, change, place.club_id, gold, gold + change, place.game_id,
                               place.game_count, type, std::to_string(place.room_id),
                               texts.agent, texts.rate);
  } else {
    // His change carries the full card record.
    move.cards = CardChange::Full(place.club_id, mid, WholeUnits(change), WholeUnits(gold),
                                  place.game_count, type, texts.agent, texts.rate);
  }
  return move;
}

decimal_double HundredRoom::AbsentBalance(const MovePlace& place, int mid) {
  if (place.gold_type == emGt_Fund) return Player::get_create_fund(mid, place.club_id);
  if (place.gold_type == emGt_Gold) return decimal_double(Player::GetCardCount(mid));
  return 0;
}

FundRecords::Credit HundredRoom::CreditOf(const MoneyMove& move,
                                          std::shared_ptr<fund_type> after) const {
  return CreditOf(gold_type_, move, std::move(after));
}

FundRecords::Credit HundredRoom::CreditOf(int gold_type, const MoneyMove& move,
                                          std::shared_ptr<fund_type> after) {
  return gold_type == emGt_Fund ? FundRecords::CreditOf(move.fund, std::move(after))
                                : FundRecords::CreditOf(move.cards);
}

void HundredRoom::TellMoney(const MoneyMove& move, fund_type fund) {
  if (move.member == nullptr || IsRobot(move.member)) return;
  if (gold_type_ == emGt_Fund) {
    Player::NotifyClubFund(move.member, GetClubID(), fund, GetCommPlayType()->m_gameid());
  } else {
    move.member->SyncCardCount();
  }
}

MoneyOutcome HundredRoom::UpdataPlayerGoldNum(int mid, decimal_double change, decimal_double gold,
                                              int type, const std::string& change_id) {
  MoneyMove move = MoveOf(mid, change, gold, type);
  PlayerInterface* member = move.member;
  if (member != nullptr && IsRobot(member)) {
    // A robot's money is its own (Robot): it moves at once or not at all.
    std::string room = std::to_string(GetID());
    std::string agent = "0";
    const bool moved =
        gold_type_ == emGt_Fund
            ? member->update_club_fund(change, GetClubID(), gold, GetCommPlayType()->m_gameid(),
                                       game_count_, type, room, agent) == MoneyOutcome::kApplied
            : member->ChangeCardCount(WholeUnits(change), type, room, std::to_string(GetClubID()));
    return moved ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
  }
  if (gold_type_ != emGt_Fund && gold_type_ != emGt_Gold) return MoneyOutcome::kRefused;
  const auto after = std::make_shared<fund_type>(0);
  const MoneyOutcome outcome = CreditOf(move, after)(change_id);
  if (outcome == MoneyOutcome::kApplied) TellMoney(move, *after);
  return outcome;
}

int HundredRoom::InsertPlayerGoldlog(int mid, decimal_double change, decimal_double cur_gold,
                                     decimal_double after_gold, int type) {
  BookRecord(RecordOf(mid, change, cur_gold, after_gold, type));
  return 0;
}

HundredRoundRecords::Record HundredRoom::RecordOf(int mid, decimal_double change,
                                                  decimal_double cur_gold,
                                                  decimal_double after_gold, int type) {
  const MovePlace place = PlaceOfMoves();
  const std::string room = std::to_string(place.room_id);
  PlayerInterface* member = GetPlayer(mid);
  if (member != nullptr && place.gold_type == emGt_Gold) {
    // His count as his player holds it, and his agent.
    const int count = member->GetCardCount();
    const std::string agent = std::to_string(member->get_agent_id());
    return [place, room, mid, change, cur_gold, type, count, agent] {
      Player::insert_card_log_(place.club_id, mid, WholeUnits(change), count,
                               WholeUnits(cur_gold), place.game_count, type, room, agent);
    };
  }
  const AgentTexts texts(mid);
  return [place, room, mid, change, cur_gold, after_gold, type, texts] {
    if (place.gold_type == emGt_Fund) {
      Player::insert_gold_log_(mid, change, place.club_id, after_gold, cur_gold, place.game_id,
                               place.game_count, type, room, texts.agent, texts.rate);
    } else if (place.gold_type == emGt_Gold) {
      Player::insert_card_log_(place.club_id, mid, WholeUnits(change), WholeUnits(after_gold),
                               WholeUnits(cur_gold), place.game_count, type, room,
                               std::to_string(place.club_id));
    }
  };
}
