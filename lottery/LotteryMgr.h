#pragma once
// The lottery service of a play type 27 server: owns the lottery rooms (one per official club;
// the server creates the first official club's only), the millisecond timer queue every room
// timer runs on, the odds tables and the game settings. Event-loop thread only.

#include <boost/asio/io_service.hpp>
#include <map>
#include <memory>

#include "lottery/LotteryCardTypeDB.h"
#include "lottery/LotteryGameConfig.h"
#include "poker/RandomSource.h"
#include "src/LotteryService.h"
#include "src/RoomClock.h"
#include "vantor2/singleton.h"
#include "vantor2/timer2.h"

class Configure;
class DataLayer;
class LotteryRoom;

// One lottery timer: a room and the step to run. Contexts of one room and type are equal, so
// the queue keeps at most one such timer pending.
class LotteryContext : public vantor2::timer2::TimerContext {
 public:
  LotteryContext(Trigger_type trigger, int room_id, int timer_type)
      : TimerContext(std::move(trigger)), timer_type(timer_type), room_id(room_id) {}
  bool Equal(const vantor2::timer2::TimerContext* right) const override;
  std::size_t Hash() const override;

  int timer_type;
  int room_id;
};

class LotteryMgr : public LotteryService {
 public:
  // `clock`, `random` and a DataLayer given in `db` must outlive the service (by default it
  // takes the process's one at each use); `random` deals the cards (GameRandom(), the strong
  // source in the server).
  LotteryMgr(InstanceRef<DataLayer> db, RoomClock& clock, RandomSource& random = GameRandom());
  ~LotteryMgr() override;
  LotteryMgr(const LotteryMgr&) = delete;
  LotteryMgr& operator=(const LotteryMgr&) = delete;

  // Keeps the lottery values `cfg` (LotteryCfgReader::LoadCfg of the application file), creates the
  // timer queue on `ios` (which must outlive the service) and loads the tables and the game
  // settings. Creates no room. Once.
  void Init(boost::asio::io_service& ios, const LotteryCfgReader& cfg);
  // The same with the lottery values of the application configuration (ConfigMgr).
  void Init(boost::asio::io_service& ios) override;
  // Creates the room of the first official club: 0, or -1 without an official club. A club
  // that has its room gets no second one.
  int CreatLotteryRoom() override;
  // True when the configuration's lottery type is 1.
  bool IsLotteryServer() override { return cfg_.is_lottery_ == 1; }
  // The routed lottery commands (20, 1162, 5233, 6201, 6203, 6205, 6208, 6210, 6213, 6222,
  // 6232, 6235, 6237, 6240) and the client-closed notice 2002 from `mid`; `msg` is the request
  // parsed into its command's type (may be null) and stays the caller's. Answers 0.
  int OnMessage(int mid, int cmd, google::protobuf::Message* msg) override;
  int GetLotteryRoomCount() override { return static_cast<int>(rooms_.size()); }
  // Every room closes: an idle one at once, a running one when its round ends.
  void StopAll() override;
  void ShutDown() override;
  // A player's lottery chips (6235): answers 6236 to `mid` with his fund in the official club,
  // "0.0" when he is no member.
  void OnLotteryChip(int mid);
  // Rereads the settings and tables and hands the settings to every room (6240).
  void OnReloadLotteryCfg();
  // The profile card of `dst_mid` as `mid` sees it (5233 -> 5234): hidden cards show no
  // statistics to others; the statistics are the last seven days of lottery rounds.
  void OnPlayerInfo(int mid, int dst_mid);

  // ---- For the rooms ----
  // Arms the room's timer of `timer_type`; not armed when the delay is below 1 ms or the
  // room has one of that type pending (which keeps its deadline).
  void NewTimer(int room_id, int timer_type, long delay_ms);
  // Drops the room of `club_id`; a caller running inside the room holds its own reference.
  void RemoveLottery(int club_id);
  std::shared_ptr<LotteryRoom> FindLottery(int room_id) const;
  // The room of club `club_id`, or null.
  std::shared_ptr<LotteryRoom> GetClubRoom(int club_id) const;
  const LotteryCardTypeDB& GetCardTypeDB() const { return cardtype_db_; }
  const LotteryGameConfig& GetGameConfig() const { return lottery_game_config_; }
  const LotteryCfgReader& GetCfg() const { return cfg_; }
  // The DataLayer to use now; valid for the caller's statement, not to be kept.
  DataLayer& db();
  RoomClock& clock() { return clock_; }
  RandomSource& random() { return random_; }
  // The timer queue, for a test to fire due timers.
  vantor2::timer2::TimerQueue* timer_queue() { return timer_queue_; }

 private:
  void OnTimer(std::shared_ptr<vantor2::timer2::TimerContext> context);
  int GetOneRoomID() const;

  InstanceRef<DataLayer> db_;
  RoomClock& clock_;
  RandomSource& random_;
  vantor2::timer2::TimerQueue* timer_queue_ = nullptr;  // released through Destroy
  vantor2::timer2::TimerContext::Trigger_type event_alarm_handler_;
  std::map<int, std::shared_ptr<LotteryRoom>> rooms_;  // by club id
  LotteryCardTypeDB cardtype_db_;
  LotteryGameConfig lottery_game_config_;
  LotteryCfgReader cfg_;
};
