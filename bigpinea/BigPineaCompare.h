#pragma once
// One seat's Big Pineapple hand over a deal: the cards dealt for the current turn, the
// cards placed in the three rows, the discards, the evaluated rows with fouls, royalties
// and fantasy, the settlement against another hand and the checks and automatic
// placement of a turn. The room keeps one per seat and replaces it every deal.

#include <map>
#include <string>

#include "Common/decimal_double.h"
#include "bigpinea/BigPineaRoad.h"
#include "poker/BaseCompare.h"

// Row id to cards: a placement of one turn, or the cards placed so far.
typedef std::map<int, Cards> RoadCardsMap;

class HandStrengthBp : public HandStrengthBase {
 public:
  // ---- Dealt cards and placed cards ----

  // Replaces the cards of the current turn by a copy of `*cards` (empty pointer: none).
  void SetHandCard(const Cards* cards) override;
  const Cards& GetHandCard() const override { return handcard_; }
  // Every card discarded in this deal, in discarding order.
  const Cards& GetDiscardCards() const { return discard_cards; }
  // The cards placed in a row, in placing order; empty for a row without cards.
  const Cards& GetSelectCards(int roadID) const;
  // The number of cards placed in all rows together; 13 finishes the hand.
  int GetSelectCardsLen() const;

  // ---- Checking and storing a turn's placement ----

  // 0 when every row of the placement passes the row check, else the first negative
  // result, rows in ascending id. Each dealt card may be named once in the whole
  // placement: naming one twice is -1 like naming a card that was not dealt.
  int CheckSelectCards(const RoadCardsMap& chose_cards) const;
  // The check of one row: -1 a card is not among this turn's dealt cards (or is named
  // twice), -3 the id is not 1, 2 or 3, -2 the row would hold more than its capacity,
  // 0 acceptable. Checked in that order.
  int CheckSelectCards(int chose_id, const Cards& chose_cards) const;
  // Fills `dis_cards` (emptied first) with the dealt cards, in dealt order, that the
  // placement does not name; returns their number.
  int FindDiscards(const RoadCardsMap& chose_cards, Cards& dis_cards) const;
  int FindDiscards(const Cards& chose_cards, Cards& dis_card) const;
  // Stores a placement: appends its cards to the rows and the dealt cards it does not
  // name to the discards. Returns the result of CheckSelectCards; on a refusal nothing
  // changes. The rows are not evaluated here: call analysis() and CheckSelfExplode().
  int AddSelectCards(const RoadCardsMap& chose_cards);
  // Places the turn's cards for a hosted or timed-out player, highest first from the
  // back row up, and discards the rest: on a later street two cards into the first
  // rows with room (back, middle, front); on the first street (5 cards) all five into
  // the back row; on a fantasy deal (13 or more) 5 back, 5 middle, 3 front. With nothing
  // placed and any other count nothing happens. It does not try to avoid a foul.
  void AutoPlaceCard();
  // Erases from `*allcards` every card equal (face and suit) to one of `*rank`.
  static void RemoveAll(Cards* allcards, const Cards* rank);

  // ---- Evaluation, fouls and fantasy ----

  // Ranks every complete row that is not ranked yet (a row is ranked once: rows only
  // grow); an incomplete row stays unranked with its cards sorted Ace-high for display.
  void analysis();
  // Ranks `allcards` (3 or 5 cards, sorted Ace-high in place) into `roadinfo`, whose id
  // must be set: ranking, deciding cards, kickers, row cards, max face and points.
  // 0 when done or when the row is ranked already; -1 (row left INVALID_RANKING) for any
  // other number of cards.
  int analysis(Cards& allcards, RoadInfo& roadinfo);
  // Sorts `cards` Ace-high and refills the working lists card1..card4 with the cards
  // whose face occurs once, twice, three and four times, highest group first. Returns 0.
  int statistics(Cards& cards);
  // Whether five cards are consecutive (A K Q J T and 5 4 3 2 A are). Any other count
  // logs "(ERROR) check_arr_line|newcards.size():<n>" and answers false.
  static bool check_line(const Cards& cards) { return check_arr_line(cards); }
  static bool check_arr_line(const Cards& cards);
  // Whether five cards share one suit. Any other count logs
  // "(ERROR) check_arr_same_color|newcards.size():<n>" and answers false.
  static bool check_same_color(const Cards& cards) { return check_arr_same_color(cards); }
  static bool check_arr_same_color(const Cards& cards);
  // Stable sort strongest first (face Ace low, then Spades, Hearts, Clubs, Diamonds);
  // with `flag` 0 the Aces are then moved to the front, with 1 they stay last.
  static void SortCard(Cards* allcards, int flag);

  // True when the hand holds exactly the rows 1, 2 and 3, back >= middle >= front.
  bool CompareRoad() const;
  // 1 when two ranked rows are out of order (a lower row strictly stronger than a higher
  // one): the hand fouls and stays fouled for the deal. Else 0.
  int CheckSelfExplode();
  bool IsSelfExplode() const { return SelfExplode; }
  // The fantasy level of a finished hand that was not in fantasy: a front pair of Queens
  // 1, Kings 2, Aces 3, front trips 3, else (or fouled) 0.
  int CheckFantasy();
  // For a finished hand played in fantasy (`last_fantasy` > 0): 4 (stays) with front trips
  // or a back row of four of a kind or better, unless fouled; else 0.
  int CheckReFantasy(int last_fantasy);
  int GetFantasy() const { return Fantasy; }

  // The evaluated rows by id; a row appears with the first card placed in it.
  const std::map<int, RoadInfo>& GetRoads() const { return roads; }
  // The row of `id`; throws std::out_of_range when the hand has no such row.
  const RoadInfo& GetRoads(int id) const { return roads.at(id); }

  // ---- Settlement ----

  // Settles this finished hand against `next`, row by row: `road_win` gets 1, -1 or 0
  // per row (won, lost, tied), `road_bet` the royalty points that go with it, seen from
  // this hand; `win_count` and `lose_count` the rows won and lost. A fouled hand loses
  // every row to a valid one and pays its royalties; two fouled hands settle nothing.
  // Swapping the two hands flips every sign and swaps the counts. Returns `win_count`.
  int CompareByBp(const HandStrengthBp& next, std::map<int, decimal_double>& road_win,
                  std::map<int, decimal_double>& road_bet, int& win_count, int& lose_count) const;
  // (WinRankingScore - loseRankingScore) * winLose_.
  static int GetScore(int winLose_, int WinRankingScore, int loseRankingScore);

  // A diagnostic text of the rows (id, ranking, face, cards) and the discards.
  std::string debug() const;
  // Back to a new hand; the working lists of statistics stay.
  void clear();

 private:
  // The check of one row against `undealt`, the dealt cards not yet named by the
  // placement; the cards it names are taken out of `undealt`.
  int CheckRoad(int chose_id, const Cards& chose_cards, Cards* undealt) const;
  // Moves the first `count` cards of `*from` to the end of row `road_id`.
  void PlaceFront(Cards* from, size_t count, int road_id);
  // The later-street step of AutoPlaceCard.
  void AutoPlaceStreet(Cards* sorted);
  // The ranking of a sorted 3- or 5-card row from the working lists, with the deciding
  // cards in `rank` and the side cards in `kicker`.
  Ranking RankThree(const Cards& sorted, Cards* rank, Cards* kicker) const;
  Ranking RankFive(Cards& sorted, Cards* rank, Cards* kicker) const;

  Cards handcard_;
  Cards discard_cards;
  bool SelfExplode = false;
  int Fantasy = 0;
  std::map<int, RoadInfo> roads;
  RoadCardsMap selece_cards;
  // Working lists of statistics, for the row being ranked.
  Cards card1, card2, card3, card4;
};

// The evaluator of play type 25. Rows are ranked through HandStrengthBp only, so both
// getStrength operations do nothing.
class GameLogicBP : public GameLogicBase {
 public:
  void getStrength(Cards* allcards, HsBasePtr hs) const override;
  void getStrength(const Cards* hole, const Cards* board, HsBasePtr hs) const override;
};
