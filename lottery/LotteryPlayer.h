#pragma once
// A person the lottery room deals with: a real player who opened the lottery view, or a system
// banker persona (a row of lottery_sys_dealer_player) whose chips live only in memory. A real
// player's chips are his club fund in the room's club, kept behind the account store
// (src/money/AccountStore.h): every reload reads it afresh and every change is one guarded update
// with its gold_log record and a fund notice to the player. The room holds players through
// shared pointers in several maps at once; an object lives while any of them refers to it.
// Event-loop thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class DataLayer;

// Where a chip change happens: the room's club, game id, round number and id.
struct LotteryChipPlace {
  int club_id = 0;
  int game_id = 0;
  int game_count = 0;
  int room_id = 0;
};

class LotteryPlayer {
 public:
  static constexpr int32_t REAL_PLAYER_TYPE = 1;
  static constexpr int32_t ROBOT_TYPE = 0;

  virtual ~LotteryPlayer() = default;

  // Makes this object real player `mid` of club `caff_id`: name, image, address and agent from
  // the `user` row (left empty or 0 without one), then the chips. `db` is only used here.
  void Load(DataLayer& db, int32_t mid, int32_t caff_id);
  // Makes this object real player `mid` of club `caff_id` without reading his profile.
  void SetRealPlayer(int32_t mid, int32_t caff_id, const std::string& name);
  // Makes this object the persona `mid` of club `caff_id` holding `score` chips.
  void SetSysDealerInfo(int32_t mid, int32_t caff_id, const std::string& name,
                        const std::string& icon, int64_t score);

  // The chips: a real player's fund read afresh when `reload` (0 when it could not be read),
  // else the chips as last read or changed (a persona's chips are always the held ones).
  fund_type GetChip(bool reload);
  // The chips read afresh as GetChip(true) reads them, but none when a real player's fund could
  // not be read: a decision on them answers "try again", never a lack.
  std::optional<fund_type> ReadChip();
  // Adds `change` (negative: a debit) to the chips, for the occasion `type` (a Tracer card-log
  // type) at `place`. A persona's chips change in memory. A real player's fund changes only
  // when it covers a debit and the update succeeds; then the gold_log record goes out, and the
  // fund notice (1392) is sent either way. The change is made under `change_id` (a new id when
  // empty); what became of it (AccountStore::ChangeClubFund; a persona's, and a change of 0,
  // kApplied). GetChip(false) then holds the chips after it: the fund the update left, without
  // a reading of its own; read afresh after a change of 0 or one not applied.
  MoneyOutcome AddChip(fund_type change, const LotteryChipPlace& place, int type,
                       const std::string& change_id = std::string());
  // The fund change AddChip makes for a real player (without an id).
  FundChange ChangeOf(fund_type change, const LotteryChipPlace& place, int type) const;
  // A real player's fund is `fund` after a change made elsewhere (FundRecords): held, and told
  // to him as AddChip tells it.
  void Changed(fund_type fund, const LotteryChipPlace& place);
  // Tells real player `mid` his fund in `club_id` is `fund` after a change made without his
  // object (the fund notice Changed sends).
  static void TellFund(int mid, int club_id, fund_type fund);
  // Sends to a real player through the gateway connector; a persona gets nothing (0).
  int SendToClient(int cmd, const google::protobuf::Message* msg) const;

  int32_t GetID() const { return id_; }
  int32_t GetPlayerType() const { return player_type_; }
  bool IsReal() const { return player_type_ == REAL_PLAYER_TYPE; }
  int32_t GetCaffID() const { return caff_id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetIcon() const { return icon_; }
  const std::string& GetIP() const { return ip_; }
  // The agent of a real player; 0 for a persona.
  int32_t get_agent_id() const { return IsReal() ? agent_id_ : 0; }
  // "1.0" for a real player, "0.0" for a persona.
  std::string get_agent_profit_rate() const { return IsReal() ? "1.0" : "0.0"; }

  // The result and the service fee of the last settlement.
  void SetScore(fund_type score) { last_score_ = score; }
  fund_type GetScore() const { return last_score_; }
  void SetFee(fund_type fee) { last_fee_ = fee; }
  fund_type GetFee() const { return last_fee_; }

 private:
  int32_t player_type_ = ROBOT_TYPE;
  int32_t id_ = 0;
  int32_t caff_id_ = 0;
  int32_t agent_id_ = 0;
  fund_type gold_;
  fund_type last_score_;
  fund_type last_fee_;
  std::string name_;
  std::string icon_;
  std::string ip_;
};

using LotteryPlayerPtr = std::shared_ptr<LotteryPlayer>;
