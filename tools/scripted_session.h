#pragma once
// The scripted client sessions a local run plays through the stand-in gateway
// (`vantor-stand-in --session NAME`, scripts/run), one per game, for a person to follow.

#include <ostream>
#include <string>
#include <vector>

namespace standin {

class StandInGateway;

// The players of config/example-data.sql that the sessions use: a club whose creator C and
// members A and B hold 1000.0 each.
constexpr int kExampleClub = 5001;
constexpr int kExampleCreator = 10001;
constexpr int kExampleA = 10002;
constexpr int kExampleB = 10004;

// The names of the sessions, in the order scripts/test plays them.
std::vector<std::string> ScriptedSessionNames();

// Waits for a game server to register at `gateway`, then plays the session `name` with the
// example players, writing every request and reply to `out`. True when the session went as
// scripted; false for an unknown name.
bool PlayScriptedSession(StandInGateway& gateway, const std::string& name, std::ostream& out);

}  // namespace standin
