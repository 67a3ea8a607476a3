#pragma once
// The money arithmetic of settling a hand, shared by the rooms that pay pots and take a service
// fee (hold'em, Big Pineapple): the shares of one pot among its winners and the service fee of
// one winner. Pure functions over amounts; nothing is kept.

#include <map>
#include <vector>

#include "Common/decimal_double.h"

// The shares of `amount` among the winner `seats` (seat numbers, any order, none twice): each
// winner gets the equal share in the room's unit (a tenth in club-fund rooms, a whole unit in
// gold rooms) and the units left over go one by one to the winners from the first seat after
// `dealer` on round the table, so the shares add up to `amount` exactly and nothing is lost.
// Seat number to share; empty when there is no seat.
std::map<int, score_value_type> SplitPot(score_value_type amount, const std::vector<int>& seats,
                                         int dealer, bool gold_room);

// The service fee on the net win `win` of a hand at `cost_rate` percent: the rate's part,
// truncated to a tenth, 0 when not above 0; in gold rooms at least one unit when the net win
// is above 1, whatever the rate, and then floored to whole units.
score_value_type ServiceFee(score_value_type win, int cost_rate, bool gold_room);

// The losers' part of a club-fund room's fee: half of it, truncated to a tenth. The winner is
// booked for the rest.
fund_type LosersPartOfFee(fund_type fee);
