/*
 * Plays one scripted round, or part of one, at a hundred room and collects what the players were
 * shown. PlayHundredSession waits for a server, builds a HundredGame and chains its steps with &&,
 * so the first step that fails ends the play. The steps send through a ScriptedClient, which also
 * prints the packets, and then read the messages they need back from the gateway. All of them fill
 * the same HundredOutcome, and they lean on the room's own timetable, so they work only in the
 * order in which the chain calls them.
 */
#include "tools/hundred_session.h"

#include <string>
#include <vector>

#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"
#include "tools/table_creation.h"

namespace standin {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr int kSpades = proto_hundred::emPos_Spades;
constexpr int kHearts = proto_hundred::emPos_Hearts;
// From the creation: the round starts at 5 s, betting opens at 7 s, the results come at 22 s
// and the next round starts at 37 s. Each wait allows for a loaded machine.
constexpr milliseconds kBettingOpens = seconds(20);
// Finish begins this wait after the stakes, later than 7 s, so by the timetable the results are
// less than 15 s away and half the limit is spare.
constexpr milliseconds kResultsCome = seconds(30);
// By the timetable 15 s lie between the results (22 s) and the next start (37 s).
constexpr milliseconds kNextRound = seconds(30);

// A club-fund table of five positions (1 to 5); the hundred room takes no buy-in approval.
proto::CProtoReqCreateCsRoom CreateRequest(const HundredPlayers& players) {
  TableCreation table;
  table.play_type = kHundredPlayType;
  table.club = players.club;
  table.seats = proto_hundred::emPos_Diamonds;
  table.base_score = "1";
  table.fee_rate = kHundredFeeRate;
  table.name = players.room_name;
  table.approval = false;
  return TableCreationRequest(table);
}

// The whole stake goes on one position, so the total and the single entry must agree: 100 is sent
// as the number 100 in the total and as the text "100" in the entry.
proto_hundred::CProtoReqUserBetting StakeRequest(int position, int amount) {
  proto_hundred::CProtoReqUserBetting bet;
  bet.set_m_total_bet(amount);
  proto_hundred::CsubBetInfo* entry = bet.add_m_betinfo();
  entry->set_position(position);
  entry->set_bet(std::to_string(amount));
  return bet;
}

// The last packet of `cmd` that `mid` received, parsed; false when there is none.
template <typename Message>
bool Last(StandInGateway& gateway, int mid, int cmd, Message* message) {
  // The search runs from the back, so the newest packet wins. If that one does not parse the
  // result is false; an older one is not tried. A successful call replaces whatever the message
  // held before.
  const std::vector<Delivery> packets = gateway.ForPlayer(mid);
  for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
    if (it->cmd == cmd) return message->ParsePartialFromString(it->message);
  }
  return false;
}

// Callers wait for this count plus one, so that a packet which has already arrived cannot satisfy
// the wait.
size_t Count(StandInGateway& gateway, int mid, int cmd) {
  size_t n = 0;
  for (const Delivery& d : gateway.ForPlayer(mid)) n += d.cmd == cmd ? 1 : 0;
  return n;
}

// A summary of the round for the reader: each staked area against the banker and each
// staker's money after it, as his own result says.
void PrintRound(const HundredOutcome& outcome, const HundredPlayers& players, std::ostream& out) {
  out << "-- round:";
  for (const auto& position : outcome.cards.m_postcards()) {
    // Positions on which the script places no stake are left out of the summary.
    if (position.m_position() == kSpades || position.m_position() == kHearts) {
      out << (position.m_position() == kSpades ? " Spades " : " Hearts ")
          << (position.m_state() == 1 ? "beat" : "lost to") << " the banker;";
    }
  }
  for (const auto* result : {&outcome.result_a, &outcome.result_b}) {
    for (const auto& entry : result->m_playerwininfo()) {
      // A result may list other players too; the flag picks out the receiver's own entry.
      if (entry.m_iself() != 1) continue;
      out << " " << entry.m_mid() << (entry.m_mid() == players.a ? " (A)" : " (B)") << " result "
          << entry.m_winmoney() << ", holds " << entry.m_goldnum() << ";";
    }
  }
  out << std::endl;
}

// One run of the script. Open comes first, as the other steps need the room and its members; then
// either Stake and Finish, or StakeAgainstA. Each step returns false once something goes wrong,
// and the outcome then keeps what was gathered up to that point.
class HundredGame {
 public:
  HundredGame(StandInGateway& gateway, const HundredPlayers& players, std::ostream& out)
      : gateway_(gateway), players_(players), out_(out), client_(gateway, out) {
    // These decoders serve the printing: a packet without one is shown as its size. The general
    // room commands are already registered by ScriptedClient's constructor, and the steps below
    // parse what they need themselves.
    client_.AddDecoder<proto_hundred::CProtoNotifyStartGameHR>(proto_hundred::NotifyStartGameHR);
    client_.AddDecoder<proto_hundred::CProtoNotifyUserBetting>(proto_hundred::NotifyUserBetting);
    client_.AddDecoder<proto_hundred::CProtoRspUserBetting>(proto_hundred::RspUserBetting);
    client_.AddDecoder<proto_hundred::CProtoNotifyUserBettingInfo>(
        proto_hundred::NotifyUserBettingInfo);
    client_.AddDecoder<proto_hundred::CProtoNotifyEndShowCardHR>(
        proto_hundred::NotifyEndShowCardHR);
    client_.AddDecoder<proto_hundred::CProtoNotifyDealerScore>(proto_hundred::NotifyDealerScore);
    client_.AddDecoder<proto_hundred::CProtoNotifyCalScoreHR>(proto_hundred::NotifyCalScoreHR);
    client_.AddDecoder<proto_hundred::CProtoNotifyTablePlayersInfo>(
        proto_hundred::NotifyTablePlayersInfo);
    client_.AddDecoder<proto_hundred::CProtoNotifyTableShotHR>(proto_hundred::NotifyTableShotHR);
    client_.AddDecoder<proto_hundred::CProtoNotifyUpDeal>(proto_hundred::NotifyUpDeal);
    client_.AddDecoder<proto_hundred::CProtoNotifyPrizeAward>(proto_hundred::NotifyPrizeAward);
  }

  // The creator opens the room, A and B join it.
  bool Open() {
    for (int mid : {players_.creator, players_.a, players_.b}) client_.LogIn(mid);
    const auto room = client_.AskFor<proto::CProtoRspCreateCsRoom>(
        players_.creator, proto::ReqCreateCsRoom, CreateRequest(players_),
        proto::RspCreateCsRoom);
    // The clock starts once the answer is in, so results_after comes out slightly shorter than the
    // time since the server made the room.
    opened_ = steady_clock::now();
    // A null answer means that none came or that it could not be parsed; either way there is no
    // room number to join.
    if (room == nullptr || room->m_errorcode() != 0) return Fail("the room was not created");
    outcome_.room_id = room->room_id();
    proto::CProtoReqJoinRoom join;
    join.set_desk_id(room->room_id());
    FillClientVersion(join.mutable_m_clientversion());
    for (int mid : {players_.a, players_.b}) {
      const auto joined = client_.AskFor<proto::CProtoRspJoinRoom>(mid, proto::ReqJoinRoom, join,
                                                                    proto::RspJoinRoom);
      if (joined == nullptr || joined->m_errorcode() != 0) return Fail("a member could not join");
    }
    return true;
  }

  // In the first betting window A stakes on Spades and B on Hearts; A may not leave then.
  bool Stake() {
    out_ << "-- waiting for the first betting window" << std::endl;
    // The count of 1 covers all packets since the client was built, so a window that opened while
    // the members were joining is found too.
    if (!client_.AwaitCommand(players_.a, proto_hundred::NotifyUserBetting, 1, kBettingOpens)) {
      return Fail("betting did not open");
    }
    // B's request goes out only after A's stake was accepted.
    if (!StakeAs(players_.a, kSpades, kStakeA, &outcome_.stake_a) ||
        !StakeAs(players_.b, kHearts, kStakeB, &outcome_.stake_b)) {
      return Fail("a stake was refused");
    }
    // Here the refusal is the success: the step passes with this one error code and fails on 0, on
    // another error and on a missing answer.
    outcome_.leave_in_round = Leave(players_.a);
    if (outcome_.leave_in_round != proto::ERROR_BETTING_NOT_PERMIT) {
      return Fail("A's leave with a stake in play was not refused");
    }
    return true;
  }

  // A queues for the bank and takes it at the next round start; B stakes against him then.
  bool StakeAgainstA() {
    client_.Send(players_.a, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
    out_ << "-- waiting for A to take the bank" << std::endl;
    // B's packets are watched, and each check overwrites banker_up with the newest notice, so a
    // notice that names another banker just keeps the wait going. The limit is 20 + 30 + 30 = 80
    // s, against a next round due at 37 s.
    const bool banks = gateway_.WaitFor(
        [&] {
          return Last(gateway_, players_.b, proto_hundred::NotifyUpDeal, &outcome_.banker_up) &&
                 outcome_.banker_up.m_userid() == players_.a;
        },
        kBettingOpens + kNextRound + kNextRound);
    if (!banks) return Fail("A did not take the bank");
    // Counted when A already holds the bank, so the first round's window is included: with 1 seen,
    // the wait is for the 2nd, where the stake is against A.
    const size_t windows = Count(gateway_, players_.b, proto_hundred::NotifyUserBetting);
    if (!client_.AwaitCommand(players_.b, proto_hundred::NotifyUserBetting, windows + 1,
                              kBettingOpens)) {
      return Fail("betting did not open against A");
    }
    if (!StakeAs(players_.b, kHearts, kStakeB, &outcome_.stake_b)) {
      return Fail("B's stake against A was refused");
    }
    return true;
  }

  // The round's results, then A leaves once the next round started.
  bool Finish() {
    out_ << "-- waiting for the round's results" << std::endl;
    if (!client_.AwaitCommand(players_.a, proto_hundred::NotifyEndShowCardHR, 1, kResultsCome)) {
      return Fail("no results");
    }
    // Measured before the waits for the score packets, so that they do not lengthen it.
    outcome_.results_after =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - opened_);
    out_ << "-- results " << outcome_.results_after.count() << " ms after the room opened"
         << std::endl;
    // The waits must come before the reads. The banker's result has no wait of its own: it has to
    // be with A by the time both score packets are in, or the step fails.
    if (!client_.AwaitCommand(players_.a, proto_hundred::NotifyCalScoreHR, 1) ||
        !client_.AwaitCommand(players_.b, proto_hundred::NotifyCalScoreHR, 1) ||
        !Last(gateway_, players_.a, proto_hundred::NotifyEndShowCardHR, &outcome_.cards) ||
        !Last(gateway_, players_.a, proto_hundred::NotifyDealerScore, &outcome_.banker) ||
        !Last(gateway_, players_.a, proto_hundred::NotifyCalScoreHR, &outcome_.result_a) ||
        !Last(gateway_, players_.b, proto_hundred::NotifyCalScoreHR, &outcome_.result_b)) {
      return Fail("the results are incomplete");
    }
    PrintRound(outcome_, players_, out_);
    out_ << "-- waiting for the next round" << std::endl;
    // Starts that A has already seen are counted first, so that only a further one ends the wait.
    const size_t starts = Count(gateway_, players_.a, proto_hundred::NotifyStartGameHR);
    if (!client_.AwaitCommand(players_.a, proto_hundred::NotifyStartGameHR, starts + 1,
                              kNextRound)) {
      return Fail("no next round");
    }
    outcome_.leave_after = Leave(players_.a);
    if (outcome_.leave_after != 0) return Fail("A could not leave after the round");
    // The last waits printed A's packets alone; this brings out what the other two received
    // meanwhile.
    client_.Print(players_.b);
    client_.Print(players_.creator);
    return true;
  }

  // Returned by mutable reference because PlayHundredSession sets the passed flag from outside.
  HundredOutcome& outcome() { return outcome_; }

 private:
  // A shown player's answer goes to the whole room, so the answer to `mid` is the one naming
  // him as the staker.
  bool StakeAs(int mid, int position, int amount, proto_hundred::CProtoRspUserBetting* reply) {
    // Taken before the request goes out: with 12 packets received, the search starts at index 12,
    // and an answer to an earlier stake cannot be mistaken for this one.
    const size_t seen = gateway_.ForPlayer(mid).size();
    client_.Send(mid, proto_hundred::ReqUserBetting, StakeRequest(position, amount));
    const bool answered = gateway_.WaitFor([&] {
      // Printing inside the condition shows packets while the wait is still running.
      client_.Print(mid);
      const std::vector<Delivery> packets = gateway_.ForPlayer(mid);
      for (size_t i = seen; i < packets.size(); ++i) {
        if (packets[i].cmd == proto_hundred::RspUserBetting &&
            reply->ParsePartialFromString(packets[i].message) && reply->m_reqmid() == mid) {
          return true;
        }
      }
      return false;
    });
    if (!answered) out_ << "   (no answer)" << std::endl;
    return answered && reply->err() == 0;
  }

  // A leave request of `mid`: the error it was answered with (1 without an answer).
  int Leave(int mid) {
    const auto answer = client_.AskFor<proto::CProtoRspQuitRoom>(
        mid, proto::ReqQuitRoom, proto::CProtoReqQuitRoom(), proto::RspQuitRoom);
    // The 1 differs from both codes the script hopes for, the refusal and 0, so silence fails
    // either check.
    return answer == nullptr ? 1 : answer->m_errorcode();
  }

  // Returns false so that a step can report and stop in one statement; the reason goes to the
  // output and is not kept in the outcome.
  bool Fail(const std::string& why) {
    out_ << "-- FAILED: " << why << std::endl;
    return false;
  }

  StandInGateway& gateway_;
  HundredPlayers players_;
  std::ostream& out_;
  ScriptedClient client_;
  HundredOutcome outcome_;
  steady_clock::time_point opened_;
};

}  // namespace

HundredOutcome PlayHundredSession(StandInGateway& gateway, const HundredPlayers& players,
                                  std::ostream& out, HundredScript script) {
  HundredOutcome outcome;
  // Without a server the caller gets a default outcome, whose passed flag is false.
  if (!WaitForServer(gateway, out, nullptr)) return outcome;
  HundredGame game(gateway, players, out);
  if (script == HundredScript::kAgainstPlayerBanker) {
    game.outcome().passed = game.Open() && game.StakeAgainstA();
  } else {
    // For kStakesOnly the || skips Finish, which leaves the result messages empty and leave_after
    // at its initial 1.
    game.outcome().passed = game.Open() && game.Stake() &&
                            (script == HundredScript::kStakesOnly || game.Finish());
  }
  return game.outcome();
}

}  // namespace standin
