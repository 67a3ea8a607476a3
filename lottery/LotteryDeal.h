#pragma once
// The round's seven cards: from the strong random source, or, under the operator's test
// switch, the configured fixed cards first.

#include <string>

#include "lottery/CardGeneratorLottery.h"

// The fixed cards of "faces;suits" (comma-separated numbers in dealing order: faces 1 ace to
// 13 king, suits 1 diamonds, 2 clubs, 3 hearts, 4 spades). Empty, with an ERROR line, unless
// the text names two to seven distinct valid cards: a bad text means a random deal.
Cards ParseDebugCards(const std::string& text);

// Replaces `cards` with the seven cards of a round. Without `fixed`: seven cards of a freshly
// shuffled deck of `generator`. With `fixed`: those cards first, the rest drawn at random from
// the deck without them.
void DealRound(CardGeneratorLottery& generator, const Cards& fixed, Cards& cards);
