/*
 * Builds the command list once, on the first call, from the command table followed by six appended
 * numbers, and returns that same list on later calls.
 */
#include "fuzz_commands.h"

#include "Common/bigpinea.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/hundred.pb.h"
#include "src/CommandTable.h"

namespace dispatchfuzz {

const std::vector<int>& AcceptedCommands() {
  static const std::vector<int> commands = [] {
    std::vector<int> all = CommandTable::Commands();
    for (int room_only : {static_cast<int>(proto_dezhou::ReqShowRemainCard),
                          static_cast<int>(proto_dezhou::ReqAddDelayTime),
                          static_cast<int>(proto_bigpinea::ReqCardReader),
                          static_cast<int>(proto_hundred::ReqPrizeHistoryList),
                          // server notices without a body: the hundred-player and robot
                          // settings changed
                          1301, 1302}) {
      all.push_back(room_only);
    }
    // Position matters: a number not in the list is taken modulo its size, so growing or
    // reordering it changes what such inputs send.
    return all;
  }();
  return commands;
}

}  // namespace dispatchfuzz
