#pragma once
// The hand-type lottery as the server core sees it. The lottery's manager lives in its own
// folder; the server program installs it here on a lottery server, and the core reaches it only
// through this interface (Current() null: not a lottery server).

#include <boost/asio/io_service.hpp>

#include "src/Installed.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class LotteryService : public Installed<LotteryService> {
 public:
  virtual ~LotteryService() = default;

  // Loads the lottery settings and tables and creates the lottery's timer queue on `ios`.
  virtual void Init(boost::asio::io_service& ios) = 0;
  // True when the application configuration makes this a lottery server.
  virtual bool IsLotteryServer() = 0;
  // The lottery's command dispatch for the sender `mid`; `msg` may be null and stays the
  // caller's. Answers 0.
  virtual int OnMessage(int mid, int cmd, google::protobuf::Message* msg) = 0;
  virtual int GetLotteryRoomCount() = 0;
  // Every lottery room closes, at once when no round runs, otherwise when its round ends.
  virtual void StopAll() = 0;
  // Opens the single lottery room of the official club: 0, or -1 without an official club.
  virtual int CreatLotteryRoom() = 0;
  // Drops the rooms and releases the timer queue while the event loop still exists; the
  // server's tear-down, after which nothing else is called.
  virtual void ShutDown() = 0;
};
