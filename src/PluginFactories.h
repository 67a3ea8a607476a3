#pragma once
// The plug-ins that the server core creates but that live in plugin/: the limit-free activity,
// the bankruptcy adapter and the playing-time tracer. The server program registers their makers
// at start-up; the core makes them through here and owns what it makes.

#include <boost/asio/io_service.hpp>
#include <functional>
#include <memory>

#include "src/RoomListener.h"

namespace vantor2 {
class TcpHanlderWrapper;
}  // namespace vantor2

// The limit-free activity as the server core uses it.
class ActivitiesInterface {
 public:
  virtual ~ActivitiesInterface() = default;
  // Computes the free-period state, arms its periodic check and listens for configuration
  // reloads; 0 on success.
  virtual int Init() = 0;
  // True when players of `user_type` create rooms free of room cards now.
  virtual bool IsPlayerLimitFree(int user_type) = 0;
  // Answers command 94 with the free-period state to the client `mid`.
  virtual void OnReqLimitFree(int mid) = 0;
};

class PluginFactories {
 public:
  using ActivitiesMaker =
      std::function<std::unique_ptr<ActivitiesInterface>(boost::asio::io_service& ios)>;
  using BankruptcyMaker = std::function<std::unique_ptr<RoomListener>()>;
  using PlayingTimeMaker =
      std::function<std::unique_ptr<RoomListener>(vantor2::TcpHanlderWrapper* link)>;

  // Registers the makers (replacing earlier ones).
  static void Register(ActivitiesMaker activities, BankruptcyMaker bankruptcy,
                       PlayingTimeMaker playing_time);

  // A new plug-in, owned by the caller; null when no maker is registered or it made none.
  static std::unique_ptr<ActivitiesInterface> MakeActivities(boost::asio::io_service& ios);
  static std::unique_ptr<RoomListener> MakeBankruptcyAdapter();
  // `link` (may be null) is kept by the tracer, not owned.
  static std::unique_ptr<RoomListener> MakePlayingTimeTracer(vantor2::TcpHanlderWrapper* link);
};
