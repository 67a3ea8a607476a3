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

int HundredRoom::UpdataPlayerGoldNum(PlayerInterface* player, decimal_double change,
                                     decimal_double gold, int type) {
  std::string room = std::to_string(GetID());
  if (gold_type_ == emGt_Fund) {
    std::string agent = std::to_string(player->get_agent_id());
    return player->update_club_fund(change, GetClubID(), gold, GetCommPlayType()->m_gameid(),
                                    game_count_, type, room, agent) == 0
               ? 0
               : -1;
  }
  if (gold_type_ == emGt_Gold) {
    return player->ChangeCardCount(WholeUnits(change), type, room,
                                   std::to_string(GetClubID()))
               ? 0
               : -1;
  }
  return -1;
}

int HundredRoom::UpdataPlayerGoldNum(int mid, decimal_double change, decimal_double gold,
                                     int type) {
  if (PlayerInterface* member = GetPlayer(mid)) return UpdataPlayerGoldNum(member, change, gold, type);
  const std::string room = std::to_string(GetID());
  const AgentTexts texts(mid);
  if (gold_type_ == emGt_Fund) {
    return Player::update_club_fund_(mid, change, GetClubID(), gold, gold + change,
                                     GetCommPlayType()->m_gameid(), game_count_, type, room,
                                     texts.agent, texts.rate);
  }
  if (gold_type_ == emGt_Gold) {
    int card_count = 0;
    return Player::UpdateCardGold_(mid, WholeUnits(change), GetClubID(), WholeUnits(gold),
                                   card_count, game_count_, type, texts.agent, texts.rate)
               ? 0
               : -1;
  }
  return -1;
}

int HundredRoom::InsertPlayerGoldlog(PlayerInterface* player, decimal_double change,
                                     decimal_double cur_gold, decimal_double /*after_gold*/,
                                     int type) {
  std::string room = std::to_string(GetID());
  if (gold_type_ == emGt_Fund) {
    std::string agent = std::to_string(player->get_agent_id());
    player->insert_gold_log(change, GetClubID(), cur_gold, GetCommPlayType()->m_gameid(),
                            game_count_, type, room, agent);
  } else if (gold_type_ == emGt_Gold) {
    player->insert_card_log(WholeUnits(change), GetClubID(), WholeUnits(cur_gold), game_count_,
                            type, room, std::to_string(GetClubID()));
  }
  return 0;
}

int HundredRoom::InsertPlayerGoldlog(int mid, decimal_double change, decimal_double cur_gold,
                                     decimal_double after_gold, int type) {
  if (PlayerInterface* member = GetPlayer(mid)) {
    return InsertPlayerGoldlog(member, change, cur_gold, after_gold, type);
  }
  const std::string room = std::to_string(GetID());
  if (gold_type_ == emGt_Fund) {
    const AgentTexts texts(mid);
    Player::insert_gold_log_(mid, change, GetClubID(), after_gold, cur_gold,
                             GetCommPlayType()->m_gameid(), game_count_, type, room, texts.agent,
                             texts.rate);
  } else if (gold_type_ == emGt_Gold) {
    Player::insert_card_log_(GetClubID(), mid, WholeUnits(change), WholeUnits(after_gold),
                             WholeUnits(cur_gold), game_count_, type, room,
                             std::to_string(GetClubID()));
  }
  return 0;
}
