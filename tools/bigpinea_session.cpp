#include "tools/bigpinea_session.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "Common/game_client.pb.h"
#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"
#include "tools/table_creation.h"

namespace standin {

namespace {

using std::chrono::seconds;

constexpr int kPlayType = 25;
constexpr int kBuyIn = 100;
// A stack at or below the smallest top-up (0.4 x the smallest buy-in) is put on hold at the
// end of a hand instead of playing the next one.
constexpr double kSmallestTopUp = 40;
// Fantasy hands earned one after the other keep the game going; beyond this many hands the
// script gives up rather than play on without end.
constexpr int kMostHands = 8;
// The longest quiet spell of a running game: a street's delay, the result shown and the
// pause before the next hand are a few seconds each.
constexpr seconds kQuiet(30);

enum Row { kFront = 1, kMiddle = 2, kBack = 3 };
constexpr std::array<int, 4> kRowSize = {0, 3, 5, 5};
constexpr size_t kFantasyKeeps = 13;

// A two-seat club-fund table at one point a unit; buy-ins wait for the creator's approval.
proto::CProtoReqCreateCsRoom TableOptions(const BigPineaPlayers& players) {
  TableCreation table;
  table.play_type = kPlayType;
  table.club = players.club;
  table.seats = 2;
  table.base_score = "1";
  table.name = "pineapple";
  return TableCreationRequest(table);
}

// The latest packet of `cmd` to `mid`, parsed; false when there is none.
template <typename Message>
bool Latest(StandInGateway& gateway, int mid, int cmd, Message* out) {
  const std::vector<Delivery> packets = gateway.ForPlayer(mid);
  for (size_t i = packets.size(); i > 0; --i) {
    if (packets[i - 1].cmd == cmd) return packets[i - 1].As(out);
  }
  return false;
}

// Waits (`limit` at most) for a packet of `cmd` to `mid`, from his `from`-th packet on, that
// parses and `matches`, printing what arrives for him meanwhile; true with it in *out.
template <typename Message, typename Match>
bool AwaitMatching(ScriptedClient& client, int mid, int cmd, size_t from, Match matches,
                   Message* out, std::chrono::milliseconds limit = kQuiet) {
  StandInGateway& gateway = client.gateway();
  const bool arrived = gateway.WaitFor(
      [&] {
        client.Print(mid);
        const std::vector<Delivery> packets = gateway.ForPlayer(mid);
        for (size_t i = from; i < packets.size(); ++i) {
          if (packets[i].cmd == cmd && packets[i].As(out) && matches(*out)) return true;
        }
        return false;
      },
      limit);
  if (!arrived) client.out() << "   (" << cmd << " did not come)" << std::endl;
  return arrived;
}

// The game once the table is open: reacts to the turns, counts the hands and decides when
// to stop. One thread; every packet is printed by the client before it is acted on.
class Game {
 public:
  Game(ScriptedClient& client, const BigPineaPlayers& players, BigPineaGame* game)
      : client_(client), gateway_(client.gateway()), players_(players), game_(game) {
    for (int mid : {players.a, players.b}) read_[mid] = gateway_.ForPlayer(mid).size();
  }

  // Plays the hands of `plan` (and the fantasy hands they earn), then stands both players up
  // and takes them out when the plan says so. False when the game stopped half way.
  bool Play(const BigPineaPlan& plan) {
    bool topped_up = plan.top_up == 0;
    for (int finished = 0;;) {
      if (!gateway_.WaitFor([&] { return Unread(); }, kQuiet)) {
        client_.out() << "   (nothing happened for " << kQuiet.count() << " s)" << std::endl;
        return false;
      }
      client_.Print(players_.creator);
      for (int mid : {players_.a, players_.b}) {
        client_.Print(mid);
        const std::vector<Delivery> packets = gateway_.ForPlayer(mid);
        for (; read_[mid] < packets.size(); ++read_[mid]) {
          const Delivery& packet = packets[read_[mid]];
          if (packet.cmd == proto_bigpinea::RspShowCardBP) {
            proto_bigpinea::CProtoRspShowCardBP deal;
            if (packet.As(&deal) && deal.m_holdcard_size() > 0) deal_[mid] = deal;
          } else if (packet.cmd == proto_bigpinea::RspUserOperationBP) {
            if (!topped_up && mid == players_.a) {
              if (!TopUp(plan.top_up)) return false;
              topped_up = true;
            }
            Place(mid);
          } else if (packet.cmd == proto_bigpinea::NotifyCalScoreBP && mid == players_.a) {
            ++finished;
            if (!GoOn(finished, plan.hands)) {
              game_->played = true;
              return !plan.leave || StandUpAndLeave();
            }
          }
        }
      }
    }
  }

 private:
  bool Unread() {
    for (int mid : {players_.a, players_.b}) {
      if (gateway_.ForPlayer(mid).size() > read_[mid]) return true;
    }
    return false;
  }

  // Player a applies for `amount` more while seated and the creator approves: the money is
  // taken at once, the chips wait for the next hand. True once his club fund notice shows it.
  bool TopUp(int amount) {
    const int mid = players_.a;
    proto::CProtoReqApplyScoreBoard apply;
    apply.set_gold(amount);
    const auto applied = client_.AskFor<proto::CProtoRspApplyScoreBoard>(
        mid, proto::ReqApplyScoreBoard, apply, proto::RspApplyScoreBoard);
    if (applied == nullptr || applied->err() != 0) {
      client_.out() << "the top-up was not applied for" << std::endl;
      return false;
    }
    const size_t before = gateway_.ForPlayer(mid).size();
    proto::CProtoReqAckScoreBoard approve;
    approve.set_agree(1);
    approve.set_mid(mid);
    client_.Send(players_.creator, proto::ReqAckScoreBoard, approve);
    proto::CProtoNotifyClubFund fund;
    return AwaitMatching(
        client_, mid, proto::NotifyClubFund, before,
        [](const proto::CProtoNotifyClubFund&) { return true; }, &fund);
  }

  // The fixed rule: the dealt cards in order, each into the first row with room from the
  // back up; a later street keeps two of its three cards, a fantasy deal thirteen.
  void Place(int mid) {
    const proto_bigpinea::CProtoRspShowCardBP& deal = deal_[mid];
    std::array<int, 4> filled = {0, 0, 0, 0};
    for (const proto_bigpinea::CProtoRoadInfo& row : deal.m_roadinfo()) {
      if (row.m_roadid() >= kFront && row.m_roadid() <= kBack) {
        filled[row.m_roadid()] = row.m_cards_size();
      }
    }
    const size_t dealt = static_cast<size_t>(deal.m_holdcard_size());
    const size_t keep = dealt == 3 ? 2 : std::min(dealt, kFantasyKeeps);
    proto_bigpinea::CProtoReqUserPlaceCards placing;
    for (size_t i = 0; i < keep; ++i) {
      int row = kBack;
      while (row >= kFront && filled[row] >= kRowSize[row]) --row;
      if (row < kFront) break;
      ++filled[row];
      proto_bigpinea::CProtoRoadCards* item = placing.add_m_roadcards();
      item->set_m_roadid(row);
      item->set_m_card(deal.m_holdcard(static_cast<int>(i)));
    }
    client_.Send(mid, proto_bigpinea::ReqUserPlaceCards, placing);
  }

  // After the `finished`-th hand: another one is owed while a seat earned fantasy (and
  // nobody is broke), and wanted while fewer than `planned` were played and both stacks can
  // go on.
  bool GoOn(int finished, int planned) {
    proto_bigpinea::CProtoNotifyEndShowCardBP end;
    proto_bigpinea::CProtoNotifyCalScoreBP score;
    if (!Latest(gateway_, players_.a, proto_bigpinea::NotifyEndShowCardBP, &end) ||
        !Latest(gateway_, players_.a, proto_bigpinea::NotifyCalScoreBP, &score)) {
      return false;
    }
    bool fantasy = false;
    for (const auto& seat : end.m_stinfo()) fantasy = fantasy || seat.m_fantasy() > 0;
    double smallest = kSmallestTopUp * 100;
    for (const auto& seat : score.m_seatinfo()) {
      smallest = std::min(smallest, std::strtod(seat.m_finalscore().c_str(), nullptr));
    }
    if (finished >= kMostHands) return false;
    if (fantasy) return smallest > 0;
    return finished < planned && smallest > kSmallestTopUp;
  }

  // Both players stand up (350: the room answers 351 at once, or at the end of a hand it
  // still owes) and leave (24).
  bool StandUpAndLeave() {
    bool done = true;
    for (int mid : {players_.a, players_.b}) {
      const size_t before = gateway_.ForPlayer(mid).size();
      client_.Send(mid, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
      const int seat = game_->seats[mid];
      proto::CProtoNotifyPlayerSitUp up;
      const bool stood = AwaitMatching(
          client_, mid, proto::NotifyPlayerSitUp, before,
          [seat](const proto::CProtoNotifyPlayerSitUp& m) {
            return m.err() == 0 && m.seatno() == seat;
          },
          &up);
      const auto left = client_.AskFor<proto::CProtoRspQuitRoom>(
          mid, proto::ReqQuitRoom, proto::CProtoReqQuitRoom(), proto::RspQuitRoom);
      done = done && stood && left != nullptr && left->m_errorcode() == 0;
    }
    client_.Print(players_.creator);
    return done;
  }

  ScriptedClient& client_;
  StandInGateway& gateway_;
  const BigPineaPlayers& players_;
  BigPineaGame* game_;
  std::map<int, size_t> read_;                               // packets acted on, by player
  std::map<int, proto_bigpinea::CProtoRspShowCardBP> deal_;  // the player's latest deal
};

// Splits what each person received into the hands, from the first start notice on.
void Collect(StandInGateway& gateway, const std::map<int, size_t>& from, BigPineaGame* game) {
  for (const auto& [mid, first] : from) {
    const std::vector<Delivery> packets = gateway.ForPlayer(mid);
    int hand = -1;
    for (size_t i = first; i < packets.size(); ++i) {
      const Delivery& packet = packets[i];
      if (packet.cmd == proto_bigpinea::NotifyStartGameBP) {
        ++hand;
        if (game->hands.size() <= static_cast<size_t>(hand)) game->hands.resize(hand + 1);
      }
      if (hand < 0) continue;
      BigPineaHand& into = game->hands[hand];
      bool parsed = true;
      switch (packet.cmd) {
        case proto_bigpinea::NotifyStartGameBP:
          parsed = packet.As(&into.start);
          break;
        case proto_bigpinea::NotifyEndShowCardBP:
          parsed = packet.As(&into.end);
          break;
        case proto_bigpinea::NotifyCalScoreBP:
          parsed = packet.As(&into.score);
          break;
        case proto_bigpinea::RspShowCardBP:
          parsed = packet.As(&into.deals[mid].emplace_back());
          break;
        case proto_bigpinea::RspUserPlaceCards: {
          proto_bigpinea::CProtoRspUserPlaceCards placed;
          parsed = packet.As(&placed);
          into.confirmations[mid].push_back(placed.m_stinfo());
          break;
        }
        default:
          break;
      }
      if (!parsed) game->unparsed.push_back(packet.cmd);
    }
  }
}

void AddDecoders(ScriptedClient& client) {
  client.AddDecoder<proto_bigpinea::CProtoNotifyStartGameBP>(proto_bigpinea::NotifyStartGameBP);
  client.AddDecoder<proto_bigpinea::CProtoRspUserOperationBP>(proto_bigpinea::RspUserOperationBP);
  client.AddDecoder<proto_bigpinea::CProtoNotifyCurrentSeatBP>(proto_bigpinea::NotifyCurrentSeatBP);
  client.AddDecoder<proto_bigpinea::CProtoRspUserPlaceCards>(proto_bigpinea::RspUserPlaceCards);
  client.AddDecoder<proto_bigpinea::CProtoNotifyUserPlaceCards>(
      proto_bigpinea::NotifyUserPlaceCards);
  client.AddDecoder<proto_bigpinea::CProtoNotifyEndShowCardBP>(proto_bigpinea::NotifyEndShowCardBP);
  client.AddDecoder<proto_bigpinea::CProtoRspShowCardBP>(proto_bigpinea::RspShowCardBP);
  client.AddDecoder<proto_bigpinea::CProtoNotifyCalScoreBP>(proto_bigpinea::NotifyCalScoreBP);
  client.AddDecoder<proto_bigpinea::CProtoRspCardReader>(proto_bigpinea::RspCardReader);
  client.AddDecoder<proto_bigpinea::CProtoNotifyTableShotBP>(proto_bigpinea::NotifyTableShotBP);
}

}  // namespace

bool OpenBigPineaTable(ScriptedClient& client, const BigPineaPlayers& players, BigPineaGame* game) {
  AddDecoders(client);
  std::ostream& out = client.out();
  StandInGateway& gateway = client.gateway();
  for (int mid : {players.creator, players.a, players.b}) client.LogIn(mid);

  const auto created = client.AskFor<proto::CProtoRspCreateCsRoom>(
      players.creator, proto::ReqCreateCsRoom, TableOptions(players), proto::RspCreateCsRoom);
  if (created == nullptr || created->m_errorcode() != 0) {
    out << "the table was not opened" << std::endl;
    return false;
  }
  game->room_id = created->room_id();

  proto::CProtoReqJoinRoom join;
  join.set_desk_id(game->room_id);
  join.set_club_id(players.club);
  FillClientVersion(join.mutable_m_clientversion());
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(kBuyIn);
  for (int mid : {players.a, players.b}) {
    const auto joined =
        client.AskFor<proto::CProtoRspJoinRoom>(mid, proto::ReqJoinRoom, join, proto::RspJoinRoom);
    // A seat is asked for first; the room answers that a buy-in must be applied for.
    client.Ask(mid, proto::ReqPlayerSitDown, proto::CProtoReqPlayerSitDown(),
               proto::RspPlayerSitDown);
    const auto applied = client.AskFor<proto::CProtoRspApplyScoreBoard>(
        mid, proto::ReqApplyScoreBoard, apply, proto::RspApplyScoreBoard);
    if (joined == nullptr || joined->m_errorcode() != 0 || applied == nullptr ||
        applied->err() != 0) {
      out << "player " << mid << " did not get to apply" << std::endl;
      return false;
    }
  }
  client.Print(players.creator);

  // The creator approves both; the approval takes the buy-in and seats the player.
  for (int mid : {players.a, players.b}) {
    const size_t before = gateway.ForPlayer(mid).size();
    proto::CProtoReqAckScoreBoard approve;
    approve.set_agree(1);
    approve.set_mid(mid);
    client.Send(players.creator, proto::ReqAckScoreBoard, approve);
    proto::CProtoNotifyPlayerSitDown seated;
    if (!AwaitMatching(
            client, mid, proto::NotifyPlayerSitDown, before,
            [mid](const proto::CProtoNotifyPlayerSitDown& m) { return m.mid() == mid; }, &seated) ||
        seated.err() != 0) {
      out << "player " << mid << " was not seated" << std::endl;
      return false;
    }
    game->seats[mid] = seated.seatno();
  }

  for (int mid : {players.a, players.b}) {
    proto::CProtoReqReady ready;
    ready.set_m_pos(game->seats[mid]);
    ready.set_m_ready(1);
    client.Ask(mid, proto::ReqReady, ready, proto::RspReady);
  }
  const size_t before = gateway.ForPlayer(players.a).size();
  client.Ask(players.creator, proto::ReqStartNewGame, proto::CProtoReqStartNewGame(),
             proto::NotifyStartNewGame);
  proto_bigpinea::CProtoNotifyStartGameBP start;
  if (!AwaitMatching(
          client, players.a, proto_bigpinea::NotifyStartGameBP, before,
          [](const proto_bigpinea::CProtoNotifyStartGameBP&) { return true; }, &start)) {
    out << "the first hand did not start" << std::endl;
    return false;
  }
  return true;
}

BigPineaGame PlayBigPineaGame(StandInGateway& gateway, const BigPineaPlayers& players, int hands,
                              std::ostream& out) {
  BigPineaPlan plan;
  plan.hands = hands;
  return PlayBigPineaGame(gateway, players, plan, out);
}

BigPineaGame PlayBigPineaGame(StandInGateway& gateway, const BigPineaPlayers& players,
                              const BigPineaPlan& plan, std::ostream& out) {
  BigPineaGame game;
  if (!WaitForServer(gateway, out, nullptr)) return game;
  std::map<int, size_t> from;
  for (int mid : {players.creator, players.a, players.b}) from[mid] = gateway.ForPlayer(mid).size();
  ScriptedClient client(gateway, out);
  Game play(client, players, &game);
  if (OpenBigPineaTable(client, players, &game)) game.left = play.Play(plan) && plan.leave;
  Collect(gateway, from, &game);
  out << "bigpinea: " << game.hands.size() << " hands, "
      << (game.left ? "both players left"
                    : game.played ? "both players seated" : "the game stopped half way")
      << std::endl;
  return game;
}

}  // namespace standin
