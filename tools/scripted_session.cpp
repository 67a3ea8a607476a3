/*
 * Plays a game's scripted session, chosen by name from a fixed table, on the caller's gateway with
 * the example club and players. The table serves both the list of names and the lookup, so a new
 * row reaches both. Each row also reduces its game's own result type to one bool.
 */
#include "tools/scripted_session.h"

#include "tools/bigpinea_session.h"
#include "tools/holdem_session.h"
#include "tools/hundred_session.h"

namespace standin {

namespace {

struct NamedSession {
  const char* name;
  // A plain function pointer, so a row's lambda can capture nothing and gets the gateway and the
  // output as arguments.
  bool (*play)(StandInGateway& gateway, std::ostream& out);
};

// One line per game.
const NamedSession kSessions[] = {
    {"holdem", [](StandInGateway& gateway, std::ostream& out) {
       return PlayHoldemSession(gateway, {kExampleClub, kExampleCreator, kExampleA, kExampleB}, out)
           .ok();
     }},
    {"hundred", [](StandInGateway& gateway, std::ostream& out) {
       return PlayHundredSession(gateway, {kExampleClub, kExampleCreator, kExampleA, kExampleB},
                                 out)
           .passed;
     }},
    {"bigpinea", [](StandInGateway& gateway, std::ostream& out) {
       return PlayBigPineaGame(gateway, {kExampleClub, kExampleCreator, kExampleA, kExampleB}, 2,
                               out)
           .left;
     }},
};

}  // namespace

std::vector<std::string> ScriptedSessionNames() {
  std::vector<std::string> names;
  for (const NamedSession& session : kSessions) names.push_back(session.name);
  return names;
}

bool PlayScriptedSession(StandInGateway& gateway, const std::string& name, std::ostream& out) {
  for (const NamedSession& session : kSessions) {
    if (name == session.name) return session.play(gateway, out);
  }
  out << "no session named " << name << std::endl;
  return false;
}

}  // namespace standin
