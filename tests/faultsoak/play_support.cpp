/*
 * Helpers that work on the gateway's record of packets per member. Positions in that record serve
 * as bookmarks: AwaitFrom searches from one the caller took, while Unseen keeps its own for each
 * member. Neither removes packets, so MostReceived can still count the whole session at its end.
 */
#include "faultsoak/play_support.h"

#include <algorithm>

#include "Common/game_client.pb.h"

namespace faultsoak {

void LogInAll(standin::StandInGateway& gateway, const std::vector<int>& members) {
  for (int mid : members) {
    proto::CProtoRspLogin login;  // the gateway reports a log-in with the player's id
    login.set_m_errorcode(0);
    login.set_m_seed(0);
    login.set_m_id(mid);
    login.set_remain_game(false);
    gateway.SendAs(100, mid, proto::RspLogin, &login);
  }
  // As the scripted sessions do, the requests wait a moment for the log-ins to be taken in.
  gateway.WaitFor([] { return false; }, std::chrono::milliseconds(500));
}

int AwaitFrom(standin::StandInGateway& gateway, int mid, int cmd, size_t from) {
  int found = -1;
  gateway.WaitFor(
      [&] {
        const std::vector<standin::Delivery> packets = gateway.ForPlayer(mid);
        // The index counts from the start of the member's record, not from `from`, so callers can
        // use it on ForPlayer directly.
        for (size_t i = from; i < packets.size(); ++i) {
          if (packets[i].cmd == cmd) {
            found = static_cast<int>(i);
            return true;
          }
        }
        return false;
      },
      kAnswerWait);
  return found;
}

std::vector<standin::Delivery> Unseen::Take(int mid) {
  std::vector<standin::Delivery> packets = gateway_.ForPlayer(mid);
  // A member's first call starts at 0. With 3 seen and 5 recorded, the call returns the packets at
  // 3 and 4 and stores 5.
  size_t& seen = seen_[mid];
  const size_t from = std::min(seen, packets.size());
  seen = packets.size();
  return std::vector<standin::Delivery>(packets.begin() + from, packets.end());
}

size_t MostReceived(standin::StandInGateway& gateway, const std::vector<int>& members, int cmd) {
  size_t most = 0;
  for (int mid : members) {
    size_t count = 0;
    for (const standin::Delivery& packet : gateway.ForPlayer(mid)) count += packet.cmd == cmd;
    most = std::max(most, count);
  }
  return most;
}

bool Chance(std::mt19937& rng, int percent) {
  // Draws 0 to 99: 20 percent holds for 0 to 19, 0 never and 100 always.
  return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
}

}  // namespace faultsoak
