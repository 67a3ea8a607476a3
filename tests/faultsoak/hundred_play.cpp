/*
 * Plays a hundred-player room with random choices drawn from one seeded generator. Begin logs the
 * members in, lets the first create the room and keeps the id from the server's answer, which
 * every join needs. Step then reads each member's new packets, stakes when a betting window
 * opened, and on request sends one random action besides. After the creation no request waits for
 * its answer, so refusals go unnoticed here.
 */
#include "faultsoak/hundred_play.h"

#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"
#include "tools/table_creation.h"

namespace faultsoak {

// `members` must not be empty: Begin takes the first and Act draws from the list.
HundredPlay::HundredPlay(standin::StandInGateway& gateway, int club,
                         const std::vector<int>& members, int fee_rate, unsigned seed,
                         std::ostream& log)
    : gateway_(gateway),
      club_(club),
      members_(members),
      fee_rate_(fee_rate),
      rng_(seed),
      log_(log),
      unseen_(gateway) {}

void HundredPlay::Begin() {
  LogInAll(gateway_, members_);
  standin::TableCreation table;
  table.play_type = 26;
  table.club = club_;
  table.seats = proto_hundred::emPos_Diamonds;  // four areas and the banker's
  table.base_score = "1";
  table.fee_rate = fee_rate_;
  table.name = "hundred";
  table.approval = false;
  const int creator = members_.front();
  // Counted before the request goes out, so that AwaitFrom neither takes an older packet for the
  // answer nor misses a quick one.
  const size_t before = gateway_.ForPlayer(creator).size();
  const proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(table);
  gateway_.SendClientRequest(creator, proto::ReqCreateCsRoom, &create);
  const int at = AwaitFrom(gateway_, creator, proto::RspCreateCsRoom, before);
  proto::CProtoRspCreateCsRoom created;
  if (at >= 0) created.ParsePartialFromString(gateway_.ForPlayer(creator)[at].message);
  log_ << "hundred room of " << creator << " fee " << fee_rate_ << "%: "
       << (at < 0 ? "no answer" : created.m_errorcode() == 0 ? "room " : "refused ")
       << (created.m_errorcode() == 0 ? created.room_id() : created.m_errorcode()) << "\n";
  // Without a room `room_` stays 0, which keeps Act from sending anything for the rest of the
  // session.
  if (at < 0 || created.m_errorcode() != 0) return;
  room_ = created.room_id();
  for (size_t i = 1; i < members_.size(); ++i) Join(members_[i]);
}

void HundredPlay::Join(int mid) {
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(room_);
  standin::FillClientVersion(join.mutable_m_clientversion());
  gateway_.SendClientRequest(mid, proto::ReqJoinRoom, &join);
}

void HundredPlay::Step(bool act) {
  for (int mid : members_) {
    for (const standin::Delivery& packet : unseen_.Take(mid)) {
      // A betting window opened: most members stake in it, some twice.
      if (packet.cmd != proto_hundred::NotifyUserBetting) continue;
      // The two draws are independent: 24% of the windows get no stake from a member (0.3 x 0.8),
      // 62% get one and 14% get two.
      if (Chance(rng_, 70)) Stake(mid);
      if (Chance(rng_, 20)) Stake(mid);
    }
  }
  if (act) Act();
}

void HundredPlay::Stake(int mid) {
  // Multiples of ten from 10 to 60; a draw of 4 stakes 40.
  const int amount = 10 * std::uniform_int_distribution<int>(1, 6)(rng_);
  const int area = std::uniform_int_distribution<int>(proto_hundred::emPos_Spades,
                                                      proto_hundred::emPos_Diamonds)(rng_);
  ++stakes_;
  log_ << mid << " stakes " << amount << " on " << area << "\n";
  proto_hundred::CProtoReqUserBetting bet;
  // The request has a single entry, so the total must equal that entry's amount: 40 here and "40"
  // there.
  bet.set_m_total_bet(amount);
  proto_hundred::CsubBetInfo* entry = bet.add_m_betinfo();
  entry->set_position(area);
  entry->set_bet(std::to_string(amount));
  gateway_.SendClientRequest(mid, proto_hundred::ReqUserBetting, &bet);
}

std::string HundredPlay::Summary() const {
  return std::to_string(MostReceived(gateway_, members_, proto_hundred::NotifyEndShowCardHR)) +
         " rounds shown, " + std::to_string(stakes_) + " stakes asked, " +
         std::to_string(MostReceived(gateway_, members_, proto_hundred::NotifyUpDeal)) +
         " bankers up";
}

void HundredPlay::Act() {
  if (room_ == 0) return;
  // The member is drawn whether or not he is in the room, so he may leave twice or join while
  // inside.
  const int mid = Pick(rng_, members_);
  // Of a hundred draws 30 queue, 15 step down, 20 leave, 25 join and 10 stake outside Step's
  // answer to a window.
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (pick < 30) {
    log_ << mid << " queues for the bank\n";
    gateway_.SendClientRequest(mid, proto_hundred::ReqApplyUpDeal, nullptr);
  } else if (pick < 45) {
    log_ << mid << " steps down from the bank\n";
    gateway_.SendClientRequest(mid, proto_hundred::ReqApplyDownDeal, nullptr);
  } else if (pick < 65) {
    log_ << mid << " leaves the room\n";
    gateway_.SendClientRequest(mid, proto::ReqQuitRoom, nullptr);
  } else if (pick < 90) {
    log_ << mid << " joins the room\n";
    Join(mid);
  } else {
    Stake(mid);
  }
}

}  // namespace faultsoak
