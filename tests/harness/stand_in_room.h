#pragma once
// A concrete room for tests of the framework and of the server core before (and beside) the
// game rooms. It replaces only a room's game: it plays no hands, seats players directly and
// records what the framework and its callers ask of it (timers fired, messages offered,
// clean-ups, reports). Opening and clearing a session, the club, league and template data and
// everything else of the common room layer are GameRoom's own, so that tests of the room pool
// and the room manager meet the framework's behaviour, not a copy of it.

#include <boost/asio/io_service.hpp>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/GameRoom.h"

namespace roomtest {

class StandInRoom : public GameRoom {
 public:
  struct Fired {
    int type;
    int32_t seat_no;  // 0 for a room-wide timer
    bool operator==(const Fired& o) const { return type == o.type && seat_no == o.seat_no; }
  };
  struct Offered {
    uid_type mid;
    int cmd;
    std::string type;  // the parsed message's type; empty for none
  };

  StandInRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
              RoomTimer* room_timer);

  // Test hooks: run inside OnTimer and OnMessage after recording (OnMessage answers with the
  // hook's result, -1 without a hook).
  std::function<void(const RoomTimerContext&)> on_timer;
  std::function<int(PlayerInterface*, int, google::protobuf::Message*)> on_message;

  // What happened.
  std::vector<Fired> fired;
  std::shared_ptr<vantor2::timer2::TimerContext> last_fired_context;
  std::vector<Offered> offered;
  std::vector<std::string> steps;  // "CreateRoom", "ClearRoom", "RoomClean", ... in order

  // Puts the player on the seat with `chips` as his stack (marked seated and ready, in the
  // seated players), as a sit-down would; the player must be in the room. False for a hidden,
  // missing or taken seat.
  bool SeatPlayer(PlayerInterface* player, int seat_no, fund_type chips);
  // Takes the player off his seat; false when he holds none.
  bool StandUp(PlayerInterface* player);
  // The chips on every seat: what the room holds of the players' money.
  fund_type ChipsOnTable();

  // Exposed framework state.
  using GameRoomBase::CancelAllTimers;
  using GameRoomBase::GenerateDeskID;
  void set_game_state(GameState state) { game_state_ = state; }

  // The room's game: a session opens in state Wait with no hand to play.
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  void CreateRoom(int robot_count, int mid, bool limit_free) override;
  // Records the call; the clearing itself is GameRoom's.
  void ClearRoom(bool notify, bool stop_server) override;
  // Records the call and forgets the session as every room does.
  void RoomClean() override;
  // A player who leaves stands up first, as at every table.
  int32_t Leave(PlayerInterface* player) override;
  int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) override;
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;
  // Records the call; the notice itself is GameRoom's.
  void BroadDismissStatus(int type, int exp_seat) override;
  void GmDismiss() override { steps.push_back("GmDismiss"); }

  // No hand, no stakes, no seat by request: the stand-in seats players itself.
  score_value_type GetSeatHandStake(Seat*) override { return 0; }
  int OnReqPlayerSitUp(PlayerInterface* user, proto::CProtoReqPlayerSitUp*) override {
    return StandUp(user) ? 0 : -1;
  }
  int CheckPopScoreBoard(PlayerInterface*, fund_type*) override { return kPopWait; }
  int32_t SitDown(PlayerInterface* player, int seat) override {
    return SeatPlayer(player, seat, 0) ? 0 : -1;
  }

  void RobotTest(int) override {}
  Card GetZhuaPai() override { return Card(-1); }
  // Free rooms: the card-cost and buy-in tables are the game rooms' concern.
  int GetNeedCard() override { return 0; }
  score_value_type GetMinGold() override { return 0; }
  void SendAddChatMessage() override { steps.push_back("SendAddChatMessage"); }
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList*) override { return 0; }
  int GetJoinGamePlayers() override;
  int RobotSitDown(PlayerInterface*, int) override { return -1; }
  std::string GetRoomCfgKey() override { return room_cfg_key_; }
  int OffiRoomAddRobot() override { return 0; }
  void PlayerImmediateSitDown(PlayerInterface*) override {}

  void set_room_cfg_key(std::string key) { room_cfg_key_ = std::move(key); }

 private:
  void OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx);

  std::string room_cfg_key_;
};

}  // namespace roomtest
