#pragma once
// Scripted clients of many hold'em tables at once, played through the stand-in gateway as its
// client handler. Table t belongs to the club members first_mid + t * (seats + 1) onwards: the
// first is its creator, who opens a club fund room (blinds 1 and 2, no approval of buy-ins, no
// insurance) and hosts it without playing (so every fee the table takes reaches his club fund);
// the other `seats` join it and buy in, and once every seat is taken the creator starts the
// room. From then on each player checks or calls the moment the turn is his, so every hand
// runs to its showdown.
//
// Between StartMeasuring and Measured the clients count the hands settled (the creator's
// copy of each hand's result, 5210), note when each settled, and time each action's round
// trip: from a call sent to the room's notice of it (5205) arriving back at the caller.
//
// The handler runs on the stand-in's thread; every public method may be called from any
// other thread.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/stand_in_gateway.h"

class TableClients {
 public:
  struct Layout {
    int tables = 1;
    int seats = 6;  // players at each table, its creator not counted
    int first_mid = 600000;
    int club = 0;
    int buy_in = 10000;  // chips each player takes to his seat, whole units of the club fund
  };
  using Clock = std::chrono::steady_clock;
  struct Figures {
    double seconds = 0;                      // the length of the measurement
    int64_t hands = 0;                       // hands settled
    std::vector<Clock::time_point> settled;  // when each of them settled, in order
    std::vector<double> round_trips;         // microseconds, one per action answered
    int idle_tables = 0;                     // tables that settled no hand
  };

  // `gateway` (not owned) must outlive the clients.
  TableClients(standin::StandInGateway* gateway, const Layout& layout);
  // Stops being the gateway's client handler.
  ~TableClients();
  TableClients(const TableClients&) = delete;
  TableClients& operator=(const TableClients&) = delete;

  // Becomes the gateway's client handler and sends every table's creation, evenly spread
  // over `spread` (all at once when zero; the call returns when the last is sent); the
  // tables fill and start as the answers come.
  void Open(std::chrono::milliseconds spread = std::chrono::milliseconds(0));
  // Tables whose start was sent.
  int Started() const;
  // Hands settled since Open.
  int64_t Hands() const;
  // The first refusal any request met, or the first table that could not be seated; ""
  // while there is none.
  std::string Failure() const;

  // Starts a measurement afresh.
  void StartMeasuring();
  // The figures since StartMeasuring.
  Figures Measured() const;

 private:
  struct Table {
    int room_id = 0;
    int seated = 0;
    bool started = false;
    int64_t hands = 0;  // in the running measurement
  };

  // On the stand-in's thread: `delivery` as the client `mid` receives it.
  void OnPacket(const standin::Delivery& delivery, int mid, Clock::time_point arrival);
  // The rest hold mu_.
  void BuyIn(int mid);
  void Send(int mid, int cmd, const google::protobuf::MessageLite* message);
  void Fail(const std::string& why);
  int TableOf(int mid) const { return (mid - layout_.first_mid) / (layout_.seats + 1); }
  int CreatorOf(int table) const { return layout_.first_mid + table * (layout_.seats + 1); }

  standin::StandInGateway* gateway_;
  const Layout layout_;

  mutable std::mutex mu_;
  std::vector<Table> tables_;
  std::unordered_map<int, Clock::time_point> pending_;  // a call sent, by player
  int started_ = 0;
  int64_t hands_ = 0;
  std::string failure_;
  bool measuring_ = false;
  Clock::time_point measure_from_;
  std::vector<double> round_trips_;
  std::vector<Clock::time_point> settled_;
};
