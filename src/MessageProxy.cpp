/*
 * Holds requests back in a timer queue and replays them through the installed dispatch when they
 * fall due. A queued context has only a weak reference to its player's Sender entry, which
 * `senders_` owns, so erasing the entry silences the messages still queued without touching the
 * queue. PushMessage raises the entry's count and OnTimer lowers it. Init has to run before the
 * first PushMessage.
 */
#include "src/MessageProxy.h"

#include <cassert>

#include "Common/func_log.h"
#include "src/DispatchGuard.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"

// One queued message: what to hand over, from whom, and the sender's liveness.
class MessageProxy::DelayMessageContext : public vantor2::timer_wapper::Context {
 public:
  DelayMessageContext(std::shared_ptr<google::protobuf::Message> stream, int cmd,
                      PlayerInterface* player, std::weak_ptr<Sender> sender)
      : stream_(std::move(stream)), cmd_(cmd), player_(player), sender_(std::move(sender)) {}

  std::shared_ptr<google::protobuf::Message> stream_;
  int cmd_;
  PlayerInterface* player_;  // not owned; valid while sender_ is alive
  std::weak_ptr<Sender> sender_;
};

MessageProxy::~MessageProxy() {
  if (timer_queue_ != nullptr) timer_queue_->Destroy();
  timer_queue_ = nullptr;
}

int32_t MessageProxy::Init(boost::asio::io_service& ios, NowFunction now) {
  if (timer_queue_ != nullptr) {
    FLOG(ERROR) << "ASSERT(timer_queue_ != nullptr)";
    return -1;
  }
  timer_queue_ = new vantor2::timer_wapper::TimerQueue(ios, std::move(now));
  return 0;
}

void MessageProxy::PushMessage(PlayerInterface* player, int cmd,
                               std::shared_ptr<google::protobuf::Message> message, time_t delay) {
  if (timer_queue_ == nullptr || player == nullptr) {
    FLOG(ERROR) << "message dropped, cmd:=" << cmd << ", queue:=" << (timer_queue_ != nullptr)
                << ", player:=" << (player != nullptr);
    return;
  }
  std::shared_ptr<Sender>& sender = senders_[player];
  if (sender == nullptr) sender = std::make_shared<Sender>();
  auto context = std::make_shared<DelayMessageContext>(std::move(message), cmd, player, sender);
  if (timer_queue_->NewTimer(delay, std::move(context),
                             [this](std::shared_ptr<vantor2::timer_wapper::Context> fired) {
                               OnTimer(std::move(fired));
                             }) == 0) {
    // Counted only once the queue has taken the message, since OnTimer settles one per timer: two
    // messages make 2, the first to fire leaves 1, the second 0.
    ++sender->pending;
  } else if (sender->pending == 0) {
    // With earlier messages queued the entry must stay, or they would be dropped too. `sender`
    // refers into the map and dangles after the erase.
    senders_.erase(player);  // refused: a delay below one second
  }
}

// The timers still run out, but their lock() then fails. A later message from the same address
// gets a new Sender, so the old ones stay dead.
void MessageProxy::ForgetPlayer(const PlayerInterface* player) { senders_.erase(player); }

int MessageProxy::Pending(const PlayerInterface* player) const {
  auto it = senders_.find(player);
  return it == senders_.end() ? 0 : it->second->pending;
}

void MessageProxy::FireDue() {
  if (timer_queue_ != nullptr) timer_queue_->FireDue();
}

void MessageProxy::Settle(const PlayerInterface* player, Sender& sender) {
  assert(sender.pending > 0);
  // The erase drops the map's hold on `sender`, so the caller needs a reference of its own, as
  // OnTimer has.
  if (--sender.pending == 0) senders_.erase(player);
}

void MessageProxy::OnTimer(std::shared_ptr<vantor2::timer_wapper::Context> context) {
  auto* delayed = dynamic_cast<DelayMessageContext*>(context.get());
  if (delayed == nullptr) return;
  std::shared_ptr<Sender> sender = delayed->sender_.lock();
  if (sender == nullptr) return;  // the sender was forgotten: its messages died with it
  PlayerInterface* player = delayed->player_;
  // Settled before the hand-over, so that a handler that queues another message or forgets this
  // player finds the count and the map in order.
  Settle(player, *sender);
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) return;  // left its room meanwhile
  if (!dispatch_) {
    FLOG(ERROR) << "no room dispatch, cmd:=" << delayed->cmd_ << ", mid:=" << player->GetUID();
    return;
  }
  const GuardedRequest request{delayed->cmd_, static_cast<int>(player->GetUID()), room->GetID()};
  DispatchGuard::Run(request, [&] { dispatch_(delayed->cmd_, player, delayed->stream_); });
}
