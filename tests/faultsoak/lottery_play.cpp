/*
 * Plays the lottery with random choices drawn from one seeded generator. Begin logs the members in
 * and repeats the first member's open request until something comes back, then opens the view for
 * the others. Step answers each betting window with bets on the types it lists and remembers that
 * list, from which Act later draws its own bets. Packets that came during Begin are read by the
 * first Step, so an early window is still answered.
 */
#include "faultsoak/lottery_play.h"

#include "Common/lottery.pb.h"
#include "tools/stand_in_gateway.h"

namespace faultsoak {

LotteryPlay::LotteryPlay(standin::StandInGateway& gateway, const std::vector<int>& members,
                         unsigned seed, std::ostream& log)
    : gateway_(gateway), members_(members), rng_(seed), log_(log), unseen_(gateway) {}

void LotteryPlay::Begin() {
  LogInAll(gateway_, members_);
  // Asked again each second until the room answers: it opens a few seconds after the start.
  const int first = members_.front();
  for (int tries = 0; tries < 15; ++tries) {
    // Read anew for each try: any packet after this count ends the wait, whatever its command.
    // After 15 tries of up to a second each, the play goes on without an answer.
    const size_t before = gateway_.ForPlayer(first).size();
    Open(first);
    if (gateway_.WaitFor(
            [&] { return gateway_.ForPlayer(first).size() > before; }, std::chrono::seconds(1))) {
      break;
    }
  }
  for (size_t i = 1; i < members_.size(); ++i) Open(members_[i]);
}

void LotteryPlay::Open(int mid) {
  proto_lottery::CProtoReqOpenLottery open;
  gateway_.SendClientRequest(mid, proto_lottery::ReqOpenLottery, &open);
}

void LotteryPlay::Step(bool act) {
  for (int mid : members_) {
    for (const standin::Delivery& packet : unseen_.Take(mid)) {
      if (packet.cmd != proto_lottery::NotifyUserBetting) continue;
      proto_lottery::CProtoNotifyUserBetting window;
      // A window without types is skipped because Pick needs a non-empty list; `types_` then keeps
      // the earlier one.
      if (!packet.As(&window) || window.enable_card_type_size() == 0) continue;
      types_.assign(window.enable_card_type().begin(), window.enable_card_type().end());
      // A window opened: most members bet in it, some twice.
      if (Chance(rng_, 60)) Bet(mid, Pick(rng_, types_));
      // Drawn apart from the first bet, in type too: a member sends no bet in 32% of the windows
      // (0.4 x 0.8), one in 56% and two in 12%.
      if (Chance(rng_, 20)) Bet(mid, Pick(rng_, types_));
    }
  }
  if (act) Act();
}

void LotteryPlay::Bet(int mid, int type) {
  // Multiples of five from 5 to 40; a draw of 3 bets 15.
  const int amount = 5 * std::uniform_int_distribution<int>(1, 8)(rng_);
  ++bets_;
  log_ << mid << " bets " << amount << " on type " << type << "\n";
  proto_lottery::CProtoReqUserBetting bet;
  bet.set_bet(std::to_string(amount));
  bet.set_card_type(type);
  gateway_.SendClientRequest(mid, proto_lottery::ReqUserBetting, &bet);
}

std::string LotteryPlay::Summary() const {
  return std::to_string(MostReceived(gateway_, members_, proto_lottery::NotifyGameEnd)) +
         " rounds ended, " + std::to_string(bets_) + " bets asked, " +
         std::to_string(MostReceived(gateway_, members_, proto_lottery::NotifyUpDealer)) +
         " bankers up";
}

void LotteryPlay::Act() {
  const int mid = Pick(rng_, members_);
  // Of a hundred draws 30 queue, 15 leave the queue, 15 close the view, 25 open it and 15 bet.
  // Until a window has listed types, those last 15 send nothing.
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (pick < 30) {
    log_ << mid << " queues for the bank\n";
    proto_lottery::CProtoReqEnterDealerList join;
    gateway_.SendClientRequest(mid, proto_lottery::ReqEnterDealerList, &join);
  } else if (pick < 45) {
    log_ << mid << " leaves the bank's queue\n";
    gateway_.SendClientRequest(mid, proto_lottery::ReqLeaveDealerList, nullptr);
  } else if (pick < 60) {
    log_ << mid << " closes the lottery\n";
    gateway_.SendClientRequest(mid, proto_lottery::ReqCloseLottery, nullptr);
  } else if (pick < 85) {
    log_ << mid << " opens the lottery\n";
    Open(mid);
  } else if (!types_.empty()) {
    Bet(mid, Pick(rng_, types_));
  }
}

}  // namespace faultsoak
