#pragma once
// The delayed-message queue. A robot answers a room's notice with a request of its own but
// "thinks" first: the proxy holds the request for the given whole number of seconds and then
// hands it to the room dispatch exactly as if the robot's client had sent it, provided the
// robot is in a room at that moment. The hand-over runs inside the dispatch guard, as a
// client's request does: a handler that throws costs that message only.
//
//   MessageProxy* proxy = MessageProxy::getInstance();
//   proxy->Init(ios);                                   // once, first thing at start-up
//   proxy->SetDispatch(room_dispatch);                  // by the server core
//   proxy->PushMessage(robot, cmd, request, 3);         // replayed 3 s later
//   proxy->ForgetPlayer(robot);                         // before the robot is reused or freed
//
// The proxy keeps plain pointers to the senders; a sender's queued messages die when it is
// forgotten, so no message ever reaches a freed player. Event-loop thread only.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "vantor2/singleton.h"
#include "vantor2/timer_wrapper.h"

class PlayerInterface;
namespace google::protobuf {
class Message;
}

class MessageProxy : public Singleton<MessageProxy> {
 public:
  using Clock = vantor2::timer_wapper::TimerQueue::Clock;
  using NowFunction = vantor2::timer_wapper::TimerQueue::NowFunction;
  // Hands a due request from `player` to the room he is in (the server core's room dispatch).
  using Dispatch = std::function<void(int cmd, PlayerInterface* player,
                                      const std::shared_ptr<google::protobuf::Message>& message)>;

  MessageProxy() = default;
  // Closes the queue; messages still queued are dropped.
  ~MessageProxy();
  MessageProxy(const MessageProxy&) = delete;
  MessageProxy& operator=(const MessageProxy&) = delete;

  // Creates the second-resolution queue on `ios`, reading the time through `now`. 0; -1 when
  // the proxy already has a queue.
  int32_t Init(boost::asio::io_service& ios, NowFunction now = &Clock::now);

  // Installs the hand-over to the room dispatch; until then due messages are dropped.
  void SetDispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }

  // Queues `message` as command `cmd` from `player`, due `delay` seconds from now (counted
  // from the current whole second). Messages due in the same second are handed over in the
  // order they were queued. A delay below 1 second, a null player or a proxy without a
  // queue drops the message. `player` is not owned and must stay valid until it is
  // forgotten (ForgetPlayer) or its messages have been handed over.
  void PushMessage(PlayerInterface* player, int cmd,
                   std::shared_ptr<google::protobuf::Message> message, time_t delay);

  // Drops every message still queued from `player`. Called before a player object is freed,
  // and when a robot goes back to its pool.
  void ForgetPlayer(const PlayerInterface* player);

  // Messages still queued from `player`.
  int Pending(const PlayerInterface* player) const;

  // Hands over every message that is due now; the queue's alarm does this on the event
  // loop, tests call it after moving their clock.
  void FireDue();

 private:
  // The liveness of one sender's queued messages: they hold it weakly, and forgetting the
  // sender drops it.
  struct Sender {
    int pending = 0;
  };
  class DelayMessageContext;

  void OnTimer(std::shared_ptr<vantor2::timer_wapper::Context> context);
  // The sender's entry has one message fewer queued; the entry goes with its last one.
  void Settle(const PlayerInterface* player, Sender& sender);

  vantor2::timer_wapper::TimerQueue* timer_queue_ = nullptr;  // released through Destroy
  Dispatch dispatch_;
  std::map<const PlayerInterface*, std::shared_ptr<Sender>> senders_;
};
