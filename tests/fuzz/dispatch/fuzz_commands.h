#pragma once
// The commands the fuzzed clients and servers send: every command of the server's command
// table, the rooms' own commands that the table does not hold (their requests reach the room
// with no message at all) and the servers' notices that carry no message.

#include <vector>

namespace dispatchfuzz {

// In a fixed order; a command byte of the input picks from it by position.
const std::vector<int>& AcceptedCommands();

}  // namespace dispatchfuzz
