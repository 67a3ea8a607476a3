#include "faultsoak/table_play.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"
#include "tools/table_creation.h"

namespace faultsoak {

namespace {

constexpr int kBuyIn = 200;  // 100 big blinds, the least a table takes

// How a player answers his turn, out of a hundred: below `fold` he folds, below `call` checks
// or calls, below `raise` raises the least, otherwise goes all in.
struct Temper {
  int fold;
  int call;
  int raise;
};
// All in often enough that some called all-ins reach the flop.
constexpr Temper kUsual{15, 65, 82};
// At a table whose creator watches: all in most of the time, so that most hands are called
// all-ins before the river, which is when insurance is offered.
constexpr Temper kShoving{5, 30, 40};

bool Has(const std::vector<int>& mids, int mid) {
  return std::find(mids.begin(), mids.end(), mid) != mids.end();
}

// The packet that tells the clients of `moment`: an offer, a purchase (a decline is answered
// with the same packet, to its sender only, without items) or the payment of a cover (the card
// is told with an empty payment when nobody bought one).
bool Tells(const standin::Delivery& packet, InsuranceMoment moment) {
  switch (moment) {
    case InsuranceMoment::kOffer:
      return packet.cmd == proto_dezhou::NotifyInsuranceInfo;
    case InsuranceMoment::kPurchase: {
      proto_dezhou::CProtoRspBuyInsurance bought;
      return packet.cmd == proto_dezhou::RspBuyInsurance &&
             bought.ParsePartialFromString(packet.message) && bought.item_size() > 0;
    }
    case InsuranceMoment::kPayment: {
      proto_dezhou::CProtoNotifyInsurancePayment paid;
      return packet.cmd == proto_dezhou::NotifyInsurancePayment &&
             paid.ParsePartialFromString(packet.message) && paid.item_size() > 0;
    }
  }
  return false;
}

// A whole number of chips drawn between the break-even cover and the most, as the offer shows
// them; 1 when the offer shows none.
int Cover(std::mt19937& rng, const std::string& break_even, const std::string& most) {
  const int low = break_even.empty() ? 1 : std::max(1, static_cast<int>(std::stod(break_even)));
  const int high = most.empty() ? low : std::max(low, static_cast<int>(std::stod(most)));
  return std::uniform_int_distribution<int>(low, high)(rng);
}

}  // namespace

bool InsuranceMomentCame(standin::StandInGateway& gateway, const std::vector<int>& members,
                         InsuranceMoment moment) {
  for (int mid : members) {
    for (const standin::Delivery& packet : gateway.ForPlayer(mid)) {
      if (Tells(packet, moment)) return true;
    }
  }
  return false;
}

HandStarts HandStartsSeen(standin::StandInGateway& gateway, const std::vector<int>& members) {
  HandStarts starts;
  for (int mid : members) {
    for (const standin::Delivery& packet : gateway.ForPlayer(mid)) {
      starts[mid] += packet.cmd == proto_dezhou::NotifyStartGameDZ;
    }
  }
  return starts;
}

TablePlay::TablePlay(standin::StandInGateway& gateway, int club, int play_type,
                     const std::vector<int>& members, const std::vector<TableSpec>& tables,
                     unsigned seed, std::ostream& log)
    : gateway_(gateway),
      club_(club),
      play_type_(play_type),
      rng_(seed),
      log_(log),
      members_(members),
      tables_(tables),
      unseen_(gateway) {}

void TablePlay::Begin() {
  LogInAll(gateway_, members_);
  for (const TableSpec& table : tables_) Open(table);
}

int TablePlay::Open(const TableSpec& spec) {
  standin::TableCreation table;
  table.play_type = play_type_;
  table.club = club_;
  table.fee_rate = spec.fee_rate;
  table.name = spec.league ? "league" : "soak";
  table.approval = false;
  proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(table);
  if (spec.league) create.mutable_m_playtype()->mutable_m_dezhou()->set_m_league_id(1);
  create.mutable_m_playtype()->mutable_m_dezhou()->set_m_insurance(spec.insurance);
  const size_t before = gateway_.ForPlayer(spec.creator).size();
  gateway_.SendClientRequest(spec.creator, proto::ReqCreateCsRoom, &create);
  const int at = AwaitFrom(gateway_, spec.creator, proto::RspCreateCsRoom, before);
  if (at < 0) {
    log_ << "table of " << spec.creator << ": no answer to its creation\n";
    return 0;
  }
  proto::CProtoRspCreateCsRoom created;
  created.ParsePartialFromString(gateway_.ForPlayer(spec.creator)[at].message);
  log_ << "table of " << spec.creator << (spec.league ? " (league)" : "") << " fee "
       << spec.fee_rate << "%" << (spec.insurance ? " insured" : "") << ": "
       << (created.m_errorcode() == 0 ? "room " : "refused ")
       << (created.m_errorcode() == 0 ? created.room_id() : created.m_errorcode()) << "\n";
  if (created.m_errorcode() != 0) return 0;
  const int room = created.room_id();
  room_of_creator_[spec.creator] = room;
  if (spec.league) league_creators_.push_back(spec.creator);
  if (spec.creator_watches) {
    watching_creators_.push_back(spec.creator);
    shovers_.insert(shovers_.end(), spec.players.begin(), spec.players.end());
  } else {
    BuyIn(spec.creator, kBuyIn);
  }
  for (int mid : spec.players) {
    proto::CProtoReqQueryRoomInfo query;
    query.set_m_room_id(room);
    gateway_.SendClientRequest(mid, proto::ReqQueryRoomInfo, &query);
    proto::CProtoReqJoinRoom join;
    join.set_desk_id(room);
    standin::FillClientVersion(join.mutable_m_clientversion());
    const size_t joins = gateway_.ForPlayer(mid).size();
    gateway_.SendClientRequest(mid, proto::ReqJoinRoom, &join);
    AwaitFrom(gateway_, mid, proto::RspJoinRoom, joins);
    BuyIn(mid, kBuyIn);
  }
  gateway_.SendClientRequest(spec.creator, proto::ReqStartNewGame, nullptr);
  return room;
}

void TablePlay::BuyIn(int mid, int gold) {
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(gold);
  const size_t before = gateway_.ForPlayer(mid).size();
  gateway_.SendClientRequest(mid, proto::ReqApplyScoreBoard, &apply);
  AwaitFrom(gateway_, mid, proto::RspApplyScoreBoard, before);
}

void TablePlay::Step(bool act) {
  for (int mid : members_) AnswerTurns(mid);
  if (act) Act();
}

void TablePlay::AnswerTurns(int mid) {
  for (const standin::Delivery& packet : unseen_.Take(mid)) {
    if (packet.cmd == proto_dezhou::NotifyInsuranceInfo) AnswerInsurance(mid, packet.message);
    if (packet.cmd == proto_dezhou::NotifyCalScoreDZ && Has(shovers_, mid)) {
      // A shover who lost his stack buys in again at once (one with chips tops up), so that
      // the next hand has two players.
      proto::CProtoReqApplyScoreBoard apply;
      apply.set_gold(kBuyIn);
      gateway_.SendClientRequest(mid, proto::ReqApplyScoreBoard, &apply);
    }
    if (packet.cmd != proto_dezhou::RspUserOperationDZ) continue;
    proto_dezhou::CProtoRspUserOperationDZ offer;
    if (!offer.ParsePartialFromString(packet.message)) continue;
    const Temper temper = Has(shovers_, mid) ? kShoving : kUsual;
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
    log_ << mid
         << (pick < temper.fold   ? " folds"
             : pick < temper.call ? " calls"
             : pick < temper.raise ? " raises"
                                   : " goes all in")
         << "\n";
    if (pick < temper.fold) {
      gateway_.SendClientRequest(mid, proto_dezhou::ReqGiveUpDZ, nullptr);
    } else if (pick < temper.call || offer.m_sfactor().empty()) {
      gateway_.SendClientRequest(mid, proto_dezhou::ReqFlowDZ, nullptr);
    } else {
      // A stack short of the least raise can only go all in: the server refuses the raise and
      // the turn would wait for its time-out.
      const bool least = pick < temper.raise && !offer.m_efactor().empty() &&
                         std::stod(offer.m_sfactor()) < std::stod(offer.m_efactor());
      proto_dezhou::CProtoReqDoubleDZ raise;
      raise.set_m_ifactor(least ? offer.m_sfactor() : offer.m_efactor());
      gateway_.SendClientRequest(mid, proto_dezhou::ReqDoubleDZ, &raise);
    }
  }
}

void TablePlay::AnswerInsurance(int mid, const std::string& message) {
  proto_dezhou::CProtoNotifyInsuranceInfo offer;
  if (!offer.ParsePartialFromString(message)) return;
  ++insurance_offers_;
  proto_dezhou::CProtoReqBuyInsurance answer;
  // Mostly bought: a purchase is what moves money between the buyer and the insurer.
  const bool buys = Chance(rng_, 85) && offer.item_size() > 0;
  answer.set_type(buys ? 1 : 0);
  int total = 0;
  if (buys) {
    for (const auto& pot : offer.item()) {
      auto* item = answer.add_item();
      item->set_pot_index(pot.pot_index());
      item->set_buy_amount(Cover(rng_, pot.baoben_score(), pot.max_score()));
      total += item->buy_amount();
    }
    answer.set_total_amount(total);
    ++covers_bought_;
  }
  log_ << mid << (buys ? " insures " + std::to_string(total) : std::string(" declines insurance"))
       << "\n";
  gateway_.SendClientRequest(mid, proto_dezhou::ReqBuyInsurance, &answer);
}

void TablePlay::Act() {
  const int mid = members_[std::uniform_int_distribution<size_t>(0, members_.size() - 1)(rng_)];
  const bool creator = room_of_creator_.count(mid) != 0;
  // The creator and the players of a watched table stay with it (nobody stands up or leaves,
  // nobody dismisses it), so that its hands go on: each stand-up stopped its hands until the
  // seat was bought again, and a slow machine saw a minute pass without an insured round.
  const bool watches = Has(watching_creators_, mid);
  const bool shover = Has(shovers_, mid);
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (pick < 35 && !watches) {
    // Seated, a top-up; in a room without a seat, a buy-in; elsewhere refused. A shover asks
    // for what a seat that lost its stack takes.
    const int gold = shover ? kBuyIn : 100 * std::uniform_int_distribution<int>(1, 3)(rng_);
    log_ << mid << " applies for " << gold << "\n";
    proto::CProtoReqApplyScoreBoard apply;
    apply.set_gold(gold);
    gateway_.SendClientRequest(mid, proto::ReqApplyScoreBoard, &apply);
  } else if (pick < 60 && !shover) {
    log_ << mid << " stands up\n";
    gateway_.SendClientRequest(mid, proto::ReqPlayerSitUp, nullptr);
  } else if (pick < 70 && !creator && !shover) {
    // A creator stays in his room: what it dealt is told to him.
    log_ << mid << " leaves his room\n";
    gateway_.SendClientRequest(mid, proto::ReqQuitRoom, nullptr);
  } else if (pick < 85 && !creator && !room_of_creator_.empty()) {
    auto it = room_of_creator_.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, room_of_creator_.size() - 1)(rng_));
    log_ << mid << " joins room " << it->second << "\n";
    proto::CProtoReqJoinRoom join;
    join.set_desk_id(it->second);
    standin::FillClientVersion(join.mutable_m_clientversion());
    gateway_.SendClientRequest(mid, proto::ReqJoinRoom, &join);
  } else if (pick < 97 && creator) {
    gateway_.SendClientRequest(mid, proto::ReqStartNewGame, nullptr);
  } else if (creator && !watches) {
    log_ << mid << " dismisses his room\n";
    gateway_.SendClientRequest(mid, proto::ReqDismissRoom, nullptr);
  }
}

std::string TablePlay::Summary() const {
  size_t hands = 0;
  for (const auto& [creator, room] : room_of_creator_) {
    hands += MostReceived(gateway_, {creator}, proto_dezhou::NotifyStartGameDZ);
  }
  // Every payment notice reaches the creator, who stays in his room.
  int paid_out = 0;
  int premiums = 0;
  for (const auto& [creator, room] : room_of_creator_) {
    for (const standin::Delivery& packet : gateway_.ForPlayer(creator)) {
      proto_dezhou::CProtoNotifyInsurancePayment payment;
      if (packet.cmd != proto_dezhou::NotifyInsurancePayment ||
          !payment.ParsePartialFromString(packet.message)) {
        continue;
      }
      for (const auto& item : payment.item()) {
        const double insure = std::stod(item.insure());
        paid_out += insure > 0;
        premiums += insure < 0;
      }
    }
  }
  return std::to_string(room_of_creator_.size()) + " tables (" +
         std::to_string(watching_creators_.size()) + " watched by their insurer), " +
         std::to_string(hands) + " hands, " + std::to_string(insurance_offers_) +
         " insurance offers, " + std::to_string(covers_bought_) + " answered with a cover, " +
         std::to_string(paid_out) + " covers paid out, " + std::to_string(premiums) +
         " premiums owed";
}

FeesKept TablePlay::LeagueFeesKept(const Undoing* undoing) const {
  FeesKept kept;
  for (int creator : league_creators_) {
    int starts = 0;
    int settled = 0;
    bool cut_off = false;  // dismissed by its creator before its first hand settled
    for (const standin::Delivery& d : gateway_.ForPlayer(creator)) {
      starts += d.cmd == proto_dezhou::NotifyStartGameDZ;
      settled += d.cmd == proto_dezhou::NotifyCalScoreDZ;
      proto::CProtoRspDismissRoom dismissed;
      if (d.cmd == proto::RspDismissRoom && dismissed.ParsePartialFromString(d.message) &&
          dismissed.err() == 0 && starts == 1 && settled == 0) {
        cut_off = true;
      }
    }
    if (starts < 2 && !cut_off) continue;
    if (undoing == nullptr) {
      ++kept.least;
      ++kept.most;
      continue;
    }
    const auto told = [creator](const HandStarts& starts_told) {
      const auto it = starts_told.find(creator);
      return it == starts_told.end() ? 0 : it->second;
    };
    // Kept for sure when the second hand started before the refusal; a dismissal, which comes
    // at no hand start, may have come either side of it.
    const bool written = told(undoing->before) >= 2;
    if (written) ++kept.least;
    if (written || told(undoing->after) >= 2 || cut_off) ++kept.most;
  }
  return kept;
}

}  // namespace faultsoak
