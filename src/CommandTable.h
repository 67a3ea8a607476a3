#pragma once
// The command table of the dispatch: for every command whose body the server parses, one
// prototype of the command's message class, created once and reused for every packet of that
// command (parsing replaces its whole content). A command the table does not hold, or holds
// with no class, has its body left unread.
//
// Event-loop thread only: the prototypes are shared by every packet.

#include <vector>

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class CommandTable {
 public:
  // True when `cmd` is in the table; `prototype` is then its message (owned by the table, alive
  // for the process) or null for a command without a body.
  static bool Find(int cmd, google::protobuf::Message** prototype);
  // The commands of the table in the order it is built.
  static const std::vector<int>& Commands();
  // Notices that only other servers may send (registration answer, card purchases, club room
  // dismissal, league reset, configuration changes, relayed buy-in decisions, the lottery's
  // reload); a client's packet of one of them is refused.
  static bool IsServerOnly(int cmd);
  // Commands the lottery manager answers on a lottery server.
  static bool IsLotteryCommand(int cmd);
};
