#pragma once
// A concrete GameRoom for tests of the common poker-room layer (dismissal, clearing, chat,
// sitting down, buy-ins, settings, fee records, robot rooms) before and beside the game rooms.
// It plays no hands; it seats and stands players up as the hold'em room does (a stand-up pays
// the chips and the pending top-up back, type 4), keeps departed players' records in
// cache_seat, and records what the common layer asks of it.

#include <boost/asio/io_service.hpp>
#include <string>
#include <vector>

#include "src/GameRoom.h"

namespace roomtest {

class StandInGameRoom : public GameRoom {
 public:
  StandInGameRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                  RoomTimer* room_timer);

  // What CheckPopScoreBoard answers, and the amount it hands back with kPopSeatNow.
  int pop_result = kPopApply;
  fund_type pop_gold = 0;
  // The steps the common layer asked for, in order: "GameClean", "RoomClean", "FinalReport",
  // "LogRoomBrief", "LogGame", "CheckCanStartGame", "SitDown <mid>", "SitUp <mid>".
  std::vector<std::string> steps;

  // Opens a session as the room manager does: number, options, creator.
  void Open(int32_t roomid, const proto::CProtoPlayType& options, uid_type creator);
  // A hand as the game rooms run it: state Playing, the players' bets of the hand on their
  // seats' hold'em records, `games` the session's game count.
  void set_game_state(GameState state) { game_state_ = state; }
  // A game of the session starts as the game rooms start theirs (counted), and runs until
  // set_game_state(Waiting).
  void StartGame() {
    CountGame();
    game_state_ = Playing;
  }
  void set_room_state(RoomState state) { room_state_ = state; }
  void set_game_count(int games) { game_count_ = games; }
  void set_card_cost_sum(int cards) { card_cost_sum_ = cards; }
  void set_gold_type(int gold_type) { gold_type_ = gold_type; }
  // A bet of the running hand: it leaves the seat's chips for the pot.
  void Bet(PlayerInterface* player, fund_type amount);
  // The losers of a hand and the losers' half of its fees, as a settlement fills them.
  void SetHandLosers(const std::map<int, std::pair<decimal_double, decimal_double>>& losers,
                     fund_type total_fee) {
    one_game_loser_lost_ = losers;
    one_game_loser_total_fee_ = total_fee;
  }
  void set_last_dealer(int seat) { last_dealer_id_ = seat; }
  // A player who left with `chips`, `winnings` of them won, as a stand-up records him.
  void RecordDeparture(int mid, fund_type chips, fund_type winnings) {
    leave_fond_mids_[mid] = chips;
    leave_win_fond_mids[mid] = winnings;
  }
  const Offi_Robot_Game_Cfg& robot_game() const { return offi_robot_game_cfg_; }
  const std::map<int, SeatDZ>& departed() const { return cache_seat; }
  size_t blacklisted() const { return blacklisk_.size(); }
  // Chips on the seats, pending top-ups and the running hand's stakes: what the room holds of
  // the players' money.
  fund_type ChipsOnTable();

  // GameRoom.
  using GameRoom::CheckReturnDiamond;
  using GameRoom::Init;
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  void CreateRoom(int robot_count, int mid, bool limit_free) override;
  int32_t Enter(PlayerInterface* player) override;
  int32_t Leave(PlayerInterface* player) override;
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;
  void RoomClean() override;
  void GameClean() override { steps.push_back("GameClean"); }
  void OnGameOver(bool) override { steps.push_back("OnGameOver"); }
  void FinalReport(bool) override { steps.push_back("FinalReport"); }
  void LogRoomBrief() override { steps.push_back("LogRoomBrief"); }
  void LogGame(int) override { steps.push_back("LogGame"); }
  void CheckCanStartGame() override { steps.push_back("CheckCanStartGame"); }
  score_value_type GetSeatHandStake(Seat* seat) override;
  int OnReqPlayerSitUp(PlayerInterface* user, proto::CProtoReqPlayerSitUp*) override;
  int CheckPopScoreBoard(PlayerInterface*, fund_type* gold) override;
  int32_t SitDown(PlayerInterface* player, int seat) override;
  int32_t SitUp(PlayerInterface* player, int type) override;
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) override;

  void OnConnectClose(PlayerInterface*) override {}
  void GmDismiss() override { DismissSucc(); }
  Card GetZhuaPai() override { return Card(-1); }
};

}  // namespace roomtest
