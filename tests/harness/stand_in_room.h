#pragma once
// A concrete room for tests of the framework and of the server core before (and beside) the
// game rooms: it keeps the framework's state, records what the framework and its callers ask of
// it (timers fired, messages offered, clean-ups, reports), and seats players directly.

#include <boost/asio/io_service.hpp>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/GameRoomBase.h"

namespace roomtest {

class StandInRoom : public GameRoomBase {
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

  // RoomInterface: the stand-in's own simple forms.
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  void CreateRoom(int robot_count, int mid, bool limit_free) override;
  // Releases every player, sweeps the timers, frees the room and raises GAME_OVER unless the
  // server stops.
  void ClearRoom(bool notify, bool stop_server) override;
  void RoomClean() override { steps.push_back("RoomClean"); }
  int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) override;
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;
  MaJiangSeatData* GetSeatData(int seat) override;
  MaJiangSeatData* GetSeatData(Seat* seat) override;
  int GetCreaterUID() override { return static_cast<int>(creater_mid_); }
  void OnConnectClose(PlayerInterface*) override { steps.push_back("OnConnectClose"); }
  void BroadDismissStatus(int type, int) override {
    steps.push_back("BroadDismissStatus " + std::to_string(type));
  }
  void GmDismiss() override { steps.push_back("GmDismiss"); }
  void DismissSucc_Outer(int, int type) override {
    steps.push_back("DismissSucc_Outer " + std::to_string(type));
  }

  const Cards_type& GetTableCards() override { return no_tiles_; }
  bool RequestCard(const Card&) override { return false; }
  bool Check(const std::string&) override { return true; }
  size_t GetHandHogSize() override { return 0; }
  PlayerInterface* GetDealer() override { return nullptr; }
  chips_type GetGold(PlayerInterface*) override { return 0; }
  std::string GetClubName() override { return club_name_; }
  void SetClubName(std::string& name) override { club_name_ = name; }
  std::set<int> GetMids() override { return {}; }
  void RobotTest(int) override {}
  bool IsCreateForOther() override { return false; }
  Card GetZhuaPai() override { return Card(-1); }
  void SetDebugCards(std::vector<int>&, std::vector<int>&, std::vector<int>&, std::vector<int>&,
                     std::vector<int>&, std::vector<int>) override {}
  int GetNeedCard() override { return 0; }
  score_value_type GetMinGold() override { return 0; }
  void SetCreaterPayer(int creater, int payer) override;
  void SetCreaterName(const std::string& name, const std::string& img) override;
  void SetClubID(int id) override { club_id_ = id; }
  int GetClubID() override { return club_id_; }
  void SetLeagueID(int id) override { league_id_ = id; }
  int GetLeagueID() override { return league_id_; }
  void SetLeagueName(std::string& name) override { league_name_ = name; }
  void SetLeagueExist(bool exist) override { league_exist_ = exist; }
  bool GetLeagueExist() override { return league_exist_; }
  std::string GetLeagueName() override { return league_name_; }
  int GetCardCostSum() override { return 0; }
  void SendAddChatMessage() override { steps.push_back("SendAddChatMessage"); }
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList*) override { return 0; }
  void AckScoreBoard(proto::CProtoReqAckScoreBoard*, bool) override {}
  void SetCostRate(int rate) override { cost_rate_ = rate; }
  int GetCostRate() override { return cost_rate_; }
  void SetClubAuto(std::string& sign) override { club_auto_ = sign; }
  std::string GetClubAuto() override { return club_auto_; }
  int GetBettingRound() override { return 0; }
  int GetJoinGamePlayers() override;
  void SetOfficialClubRoom(bool official) override { official_ = official; }
  int RobotSitDown(PlayerInterface*, int) override { return -1; }
  bool GetOfficialClubRoom() override { return official_; }
  bool IsOffiRobotGame() override { return false; }
  std::string GetRoomCfgKey() override { return room_cfg_key_; }
  int OffiRoomAddRobot() override { return 0; }
  std::string GetClubImg() override { return club_img_; }
  void SetClubImg(std::string img) override { club_img_ = std::move(img); }
  void PlayerImmediateSitDown(PlayerInterface*) override {}

  void set_room_cfg_key(std::string key) { room_cfg_key_ = std::move(key); }

 private:
  void OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx);

  Cards_type no_tiles_;
  std::string club_name_;
  std::string club_auto_;
  std::string club_img_;
  std::string league_name_;
  std::string room_cfg_key_;
  int club_id_ = 0;
  int league_id_ = 0;
  int cost_rate_ = 0;
  bool league_exist_ = false;
  bool official_ = false;
};

}  // namespace roomtest
