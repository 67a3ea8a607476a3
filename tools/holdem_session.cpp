#include "tools/holdem_session.h"

#include <chrono>
#include <functional>

#include "Common/decimal_double.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"
#include "tools/table_creation.h"

namespace standin {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A heads-up hand offers its first turn 2 s after the deal and settles a fold 3 s after it; the
// next hand starts 7 s after a result; an all-in called before the flop is run out and settled
// about 10 s after the call.
constexpr milliseconds kTurnWait = seconds(10);
// Longer than the 7 s pause between hands, so a slow start is not taken for a missing one.
constexpr milliseconds kNextHandWait = seconds(15);
// Twice the usual time of an all-in run-out.
constexpr milliseconds kRunOutWait = seconds(20);

// The last packet of `cmd` to `mid`, parsed into *message; false when there is none.
bool Last(ScriptedClient& client, int mid, int cmd, google::protobuf::Message* message) {
  // Searches from the newest packet back, so a later hand's notice hides an earlier one. The
  // newest match decides: if it does not parse, the result is false and older ones are not tried.
  // Partial parsing accepts messages that lack required fields.
  const std::vector<Delivery> packets = client.Packets(mid);
  for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
    if (it->cmd == cmd) return message->ParsePartialFromString(it->message);
  }
  return false;
}

std::vector<std::string> Names(
    const google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>& cards) {
  std::vector<std::string> names;
  for (const proto_dezhou::CProtoBestCard& card : cards) names.push_back(card.m_card());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // The space goes before a name only when text is already there, so there is none at either end.
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

proto::CProtoReqCreateCsRoom Creation(const HoldemPlayers& players) {
  TableCreation table;  // buy-ins of 200 to 400, each approved by the creator
  table.club = players.club;
  table.seats = kHoldemSeats;
  table.fee_rate = kHoldemFeeRate;
  table.name = players.room_name;
  return TableCreationRequest(table);
}

}  // namespace

HoldemSession::HoldemSession(ScriptedClient& client, const HoldemPlayers& players)
    : client_(client), players_(players) {
  // Decoders are registered once here, before any step exchanges packets, for the game commands
  // this session deals with.
  client_.AddDecoder<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ);
  client_.AddDecoder<proto_dezhou::CProtoRspUserOperationDZ>(proto_dezhou::RspUserOperationDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyDoubleDZ>(proto_dezhou::NotifyDoubleDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyFlowDZ>(proto_dezhou::NotifyFlowDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyGiveUpDZ>(proto_dezhou::NotifyGiveUpDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyEndShowCardDZ>(proto_dezhou::NotifyEndShowCardDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyCalScoreDZ>(proto_dezhou::NotifyCalScoreDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyCurrentSeatDZ>(proto_dezhou::NotifyCurrentSeatDZ);
  client_.AddDecoder<proto_dezhou::CProtoRspReconnectDZ>(proto_dezhou::RspReconnectDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyStartGameDZ>(proto_dezhou::NotifyStartGameDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyTableShotDZ>(proto_dezhou::NotifyTableShotDZ);
  client_.AddDecoder<proto_dezhou::CProtoRspShowCardDZ>(proto_dezhou::RspShowCardDZ);
  client_.AddDecoder<proto_dezhou::CProtoNotifyPotChips>(proto_dezhou::NotifyPotChips);
  client_.AddDecoder<proto_dezhou::CProtoNotifyPlayerHoldCard>(proto_dezhou::NotifyPlayerHoldCard);
  client_.AddDecoder<proto_dezhou::CProtoNotifyCanShowRemainCard>(
      proto_dezhou::NotifyCanShowRemainCard);
  client_.AddDecoder<proto_dezhou::CProtoNotifyShowHandCard>(proto_dezhou::NotifyShowHandCard);
}

// Gate at the head of each step: once the game is no longer ok, the step prints no title and sends
// nothing.
bool HoldemSession::Begin(const std::string& title) {
  if (!game_.ok()) return false;
  client_.out() << "== " << title << std::endl;
  return true;
}

void HoldemSession::PrintAll() {
  for (int mid : {players_.creator, players_.a, players_.b}) client_.Print(mid);
}

// Keeps the first reason, since later failures usually follow from it, but prints each one. The
// result is false in every case, so a step can return the call directly.
bool HoldemSession::Fail(const std::string& what) {
  if (game_.failure.empty()) game_.failure = what;
  client_.out() << "FAILED: " << what << std::endl;
  return false;
}

// Waits until mid has received count packets of cmd in the whole session, not just since the last
// step. For example, a's turn in the first hand is awaited with 1 and in the second with 2; asking
// for 1 again would be met at once by the old packet.
bool HoldemSession::Await(int mid, int cmd, size_t count, const std::string& what) {
  // Results and showdowns get the longest limit because an all-in runs out the board first, a new
  // hand the middle one, and everything else the turn limit. Hand 1's fold is waited for under the
  // longest limit too.
  const milliseconds limit =
      cmd == proto_dezhou::NotifyCalScoreDZ || cmd == proto_dezhou::NotifyEndShowCardDZ
          ? kRunOutWait
      : cmd == proto_dezhou::NotifyStartGameDZ ? kNextHandWait
                                               : kTurnWait;
  // Fail runs only when the wait came to nothing.
  return client_.AwaitCommand(mid, cmd, count, limit) || Fail(what);
}

bool HoldemSession::OpenAndSeat() {
  if (!Begin("the club's creator " + std::to_string(players_.creator) + " opens a table; " +
             std::to_string(players_.a) + " and " + std::to_string(players_.b) + " buy in")) {
    return false;
  }
  for (int mid : {players_.creator, players_.a, players_.b}) client_.LogIn(mid);

  // A null reply and a reply with an error code both end the step; the code is added to the reason
  // only when there is a reply to read it from.
  auto created = client_.AskFor<proto::CProtoRspCreateCsRoom>(
      players_.creator, proto::ReqCreateCsRoom, Creation(players_), proto::RspCreateCsRoom);
  if (created == nullptr || created->m_errorcode() != 0) {
    return Fail("the room was not created" +
                (created ? " (error " + std::to_string(created->m_errorcode()) + ")" : ""));
  }
  game_.room = created->room_id();

  proto::CProtoReqJoinRoom join;
  join.set_desk_id(game_.room);
  FillClientVersion(join.mutable_m_clientversion());
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(kHoldemBuyIn);
  // Running total of applications the creator should have heard of: 1 after a's, 2 after b's.
  // Waiting for 1 both times would let b's pass on a's notice.
  size_t applications = 0;
  for (int mid : {players_.a, players_.b}) {
    // A player given the room number looks it up before entering it.
    proto::CProtoReqQueryRoomInfo query;
    query.set_m_room_id(game_.room);
    auto found = client_.AskFor<proto::CProtoRspQueryRoomInfo>(mid, proto::ReqQueryRoomInfo, query,
                                                               proto::RspQueryRoomInfo);
    if (found == nullptr || found->m_errcode() != 0) {
      return Fail(std::to_string(mid) + " could not find the room");
    }
    auto joined =
        client_.AskFor<proto::CProtoRspJoinRoom>(mid, proto::ReqJoinRoom, join, proto::RspJoinRoom);
    if (joined == nullptr || joined->m_errorcode() != 0) {
      return Fail(std::to_string(mid) + " could not join the room");
    }
    auto applied = client_.AskFor<proto::CProtoRspApplyScoreBoard>(
        mid, proto::ReqApplyScoreBoard, apply, proto::RspApplyScoreBoard);
    if (applied == nullptr || applied->err() != 0) {
      return Fail(std::to_string(mid) + "'s buy-in application was refused");
    }
    if (!Await(players_.creator, proto::NotifyApplyScoreBoard, ++applications,
               "the creator did not hear of " + std::to_string(mid) + "'s application")) {
      return false;
    }
  }

  // Each approval takes the buy-in from the club fund and seats the player at the first free
  // seat.
  int seat = 0;
  // The players are approved one at a time, and b's approval is sent only after a is seated. That
  // order is what puts a at seat 1 and b at seat 2, the numbers later output relies on.
  for (int mid : {players_.a, players_.b}) {
    ++seat;
    proto::CProtoReqAckScoreBoard approve;
    approve.set_agree(1);
    approve.set_mid(mid);
    client_.Send(players_.creator, proto::ReqAckScoreBoard, approve);
    // The condition is tested repeatedly, printing mid's packets as it goes and scanning the full
    // list each time. Notices with an error or about the other player are passed over.
    const bool seated = client_.gateway().WaitFor(
        [&] {
          client_.Print(mid);
          for (const Delivery& d : client_.Packets(mid)) {
            proto::CProtoNotifyPlayerSitDown sat;
            if (d.cmd == proto::NotifyPlayerSitDown && sat.ParsePartialFromString(d.message) &&
                sat.err() == 0 && sat.mid() == mid) {
              // The first good notice about this player decides. If it names another seat, each
              // later test finds the same notice again, and the wait runs to its limit and fails.
              return sat.seatno() == seat;
            }
          }
          return false;
        },
        kTurnWait);
    if (!seated)
      return Fail(std::to_string(mid) + " was not seated at seat " + std::to_string(seat) +
                  " on approval");
  }
  PrintAll();
  return true;
}

bool HoldemSession::Start() {
  if (!Begin("the creator starts the room: hand 1, " + std::to_string(players_.a) + " deals")) {
    return false;
  }
  client_.Send(players_.creator, proto::ReqStartNewGame, proto::CProtoReqStartNewGame());
  // Heads-up, the dealer posts the small blind and acts first before the flop, so a's offer shows
  // that the hand is really under way.
  const bool offered = Await(players_.a, proto_dezhou::RspUserOperationDZ, 1,
                             "the first hand's first turn was not offered to its dealer");
  PrintAll();
  return offered;
}

bool HoldemSession::PlayFirstHand() {
  if (!Begin("hand 1: " + std::to_string(players_.a) + " raises to 10, " +
             std::to_string(players_.b) + " folds")) {
    return false;
  }
  proto_dezhou::CProtoReqDoubleDZ raise;
  // The 9 is added to the small blind of 1 already posted, which makes the raise to 10 named in
  // the title.
  raise.set_m_ifactor("9");  // on top of the small blind
  client_.Send(players_.a, proto_dezhou::ReqDoubleDZ, raise);
  // Both waits come before the fold is sent, because b can fold only once the turn has passed to
  // b.
  if (!Await(players_.a, proto_dezhou::NotifyDoubleDZ, 1, "the raise was not announced") ||
      !Await(players_.b, proto_dezhou::RspUserOperationDZ, 1,
             "the big blind was not offered a turn")) {
    return false;
  }
  client_.Send(players_.b, proto_dezhou::ReqGiveUpDZ, proto_dezhou::CProtoReqGiveUpDZ());
  // A fold ends the hand without a showdown, so only the score notice is awaited.
  const bool settled =
      Await(players_.a, proto_dezhou::NotifyCalScoreDZ, 1, "the first hand was not settled");
  PrintAll();
  return settled;
}

bool HoldemSession::AwaitSecondHand() {
  if (!Begin("hand 2 is dealt: " + std::to_string(players_.b) + " deals")) return false;
  // The count is 2 because hand 1 already sent b one start notice.
  if (!Await(players_.b, proto_dezhou::NotifyStartGameDZ, 2, "the second hand did not start")) {
    return false;
  }
  proto_dezhou::CProtoNotifyStartGameDZ start;
  // The result needs no check, as the wait above has just seen such a packet.
  Last(client_, players_.b, proto_dezhou::NotifyStartGameDZ, &start);
  for (const proto_dezhou::CSubStartGameDZ& seat : start.m_info()) {
    // The stack before the blind: what the blind left plus the blind.
    const decimal_double posted = seat.has_m_factor() ? std::stod(seat.m_factor()) : 0.0;
    // A seat told as score 198 with factor 2 had 200 before the blind; a seat without a factor
    // adds 0. Without this the recorded stacks would be short by the blinds and not comparable
    // with hand 1's result.
    game_.stacks_after_first[seat.m_iseatno()] =
        (decimal_double(std::stod(seat.m_iscore())) + posted).str(1);
  }
  // The deal has moved to b, who now acts first. This is b's second offer, the first being the big
  // blind's turn in hand 1.
  const bool offered = Await(players_.b, proto_dezhou::RspUserOperationDZ, 2,
                             "the small blind was not offered the first turn");
  PrintAll();
  return offered;
}

bool HoldemSession::PlaySecondHand() {
  if (!Begin("hand 2: " + std::to_string(players_.b) + " goes all in, " +
             std::to_string(players_.a) + " calls")) {
    return false;
  }
  proto_dezhou::CProtoRspUserOperationDZ offer;
  // Reads the newest offer, the one AwaitSecondHand waited for, so that step must come first.
  Last(client_, players_.b, proto_dezhou::RspUserOperationDZ, &offer);
  proto_dezhou::CProtoReqDoubleDZ all_in;
  all_in.set_m_ifactor(offer.m_efactor());  // the whole stack
  client_.Send(players_.b, proto_dezhou::ReqDoubleDZ, all_in);
  if (!Await(players_.a, proto_dezhou::RspUserOperationDZ, 2,
             "the big blind was not offered a turn")) {
    return false;
  }
  client_.Send(players_.a, proto_dezhou::ReqFlowDZ, proto_dezhou::CProtoReqFlowDZ());
  // Waits for the cards, the showdown and the score in turn before reading any of them. The score
  // count is 2 because hand 1's settlement was the first.
  if (!Await(players_.a, proto_dezhou::NotifyPlayerHoldCard, 1, "the hands were not shown") ||
      !Await(players_.a, proto_dezhou::NotifyEndShowCardDZ, 1, "there was no showdown") ||
      !Await(players_.a, proto_dezhou::NotifyCalScoreDZ, 2, "the second hand was not settled")) {
    return false;
  }
  proto_dezhou::CProtoNotifyPlayerHoldCard shown;
  Last(client_, players_.a, proto_dezhou::NotifyPlayerHoldCard, &shown);
  for (const auto& item : shown.item()) {
    game_.shown[item.seatno()] = {item.m_card().begin(), item.m_card().end()};
  }
  proto_dezhou::CProtoNotifyEndShowCardDZ showdown;
  Last(client_, players_.a, proto_dezhou::NotifyEndShowCardDZ, &showdown);
  // The board is taken from the first entry, and only if there is one, since indexing an empty
  // repeated field is not allowed. Without an entry the board is left as it was.
  if (showdown.m_stinfo_size() > 0) game_.board = Names(showdown.m_stinfo(0).m_centercard());
  proto_dezhou::CProtoNotifyCalScoreDZ result;
  Last(client_, players_.a, proto_dezhou::NotifyCalScoreDZ, &result);
  for (const proto_dezhou::CSubProtoCalScoreDZ& seat : result.m_score()) {
    game_.stacks_after_second[seat.m_iseatno()] = seat.m_itotalscore();
  }
  PrintAll();
  client_.out() << "== shown: seat 1 " << Joined(game_.shown[1]) << ", seat 2 "
                << Joined(game_.shown[2]) << ", board " << Joined(game_.board) << "; stacks "
                << game_.stacks_after_second[1] << " / " << game_.stacks_after_second[2]
                << std::endl;
  return true;
}

bool HoldemSession::StandUpAndLeave() {
  if (!Begin("both stand up and leave before a third hand")) return false;
  for (int mid : {players_.a, players_.b}) {
    // Each player gives up the seat before quitting the room, and a is gone before b begins. A
    // missing answer or an error code at either request ends the step.
    auto stood = client_.AskFor<proto::CProtoNotifyPlayerSitUp>(
        mid, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp(), proto::NotifyPlayerSitUp);
    if (stood == nullptr || stood->err() != 0) {
      return Fail(std::to_string(mid) + " could not stand up");
    }
    auto left = client_.AskFor<proto::CProtoRspQuitRoom>(
        mid, proto::ReqQuitRoom, proto::CProtoReqQuitRoom(), proto::RspQuitRoom);
    if (left == nullptr || left->m_errorcode() != 0) {
      return Fail(std::to_string(mid) + " could not leave the room");
    }
  }
  PrintAll();
  return true;
}

const HoldemGame& HoldemSession::game() {
  // Views are rebuilt from the clients' packets on each call, so calling this twice does not
  // double them. It also works after a failed step and then covers whatever had arrived.
  game_.views.clear();
  for (int mid : {players_.creator, players_.a, players_.b}) {
    int hand = 0;
    for (const Delivery& d : client_.Packets(mid)) {
      // Start notices number the hands as the packets are walked in order: start, cards, start,
      // cards gives views of hands 1 and 2. Cards seen before any start notice count as hand 0.
      if (d.cmd == proto_dezhou::NotifyStartGameDZ) ++hand;
      proto_dezhou::CProtoRspShowCardDZ view;
      if (d.cmd != proto_dezhou::RspShowCardDZ || !view.ParsePartialFromString(d.message)) continue;
      game_.views[mid].push_back({hand, view.seatno(), Names(view.m_holdcard())});
    }
  }
  return game_;
}

HoldemGame PlayHoldemSession(StandInGateway& gateway, const HoldemPlayers& players,
                             std::ostream& out) {
  ScriptedClient client(gateway, out);
  HoldemSession session(client, players);
  if (!WaitForServer(gateway, out, nullptr)) {
    HoldemGame none;
    none.failure = "no game server registered";
    return none;
  }
  // The chain stops at the first step that returns false. Its own value is dropped because the
  // reason is already kept in the game.
  session.OpenAndSeat() && session.Start() && session.PlayFirstHand() &&
      session.AwaitSecondHand() && session.PlaySecondHand() && session.StandUpAndLeave();
  // Returned by value, so the caller gets a copy that outlives the session.
  return session.game();
}

}  // namespace standin
