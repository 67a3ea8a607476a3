#pragma once
// The arithmetic of a lottery round's settlement, apart from the money moves: what every bet on
// the final hand type wins at its booked odds, each bettor's net, service fee, return and the
// banker's result against him, and the banker's totals. Amounts are decimal_double, so every
// step truncates to tenths in the order written here.
//
// The banker's result against a bettor who won is -net (the bettor's fee is the platform's,
// not the banker's); against one who lost it is the loss less the banker's fee on it. So the
// bettors' changes (return - stake), the banker's final result and all fees add up to zero.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "lottery/LotteryPots.h"

struct BettorSettlement {
  int mid = 0;
  fund_type stake;     // his stakes of the round
  fund_type win;       // the winnings of his winning pots, without stakes
  fund_type net;       // winnings less the stakes lost
  fund_type fee;       // his service fee, on a positive net
  fund_type fee_to_banker;  // the banker's share of the fee of this bettor (either side)
  fund_type fee_to_bettor;  // the bettor's share of it
  fund_type banker_fee;     // the banker's fee on this bettor's loss
  fund_type returned;       // credited back: net + stake - fee
  fund_type banker_result;  // the banker's result against him
  std::map<int, fund_type> per_type;  // his result per hand type he bet on

  // What the banker pays out to him: net + stake.
  fund_type Pay() const { return net + stake; }
};

struct RoundSettlement {
  std::set<int> bet_pos;                     // every hand type anybody bet on
  std::map<int, fund_type> banker_per_type;  // the banker's result per hand type
  fund_type banker_gross;                    // takings less payout
  fund_type banker_fee_total;                // the banker's fees on the bettors' losses
  fund_type banker_final;                    // gross less the banker's fees
  std::vector<BettorSettlement> bettors;     // ascending mid

  // Bettors' changes + the banker's final result + every fee: 0 when chips are conserved.
  fund_type Imbalance() const;
};

// Settles the book on `final_type` with the players' fee `rate` in percent; writes the
// win_score of every pot on the final type.
RoundSettlement SettleRound(Pots& pots, int final_type, fund_type rate);

// One entry of the round's biggest winners.
struct TopWinner {
  int mid = 0;
  std::string name;
  fund_type win;
};
// Biggest win first; equal wins by ascending mid.
void SortTopWinners(std::vector<TopWinner>& winners);

// Odds held in tenths as one-decimal text: 25 -> "2.5".
std::string GetOddsString(int odds, int base);
