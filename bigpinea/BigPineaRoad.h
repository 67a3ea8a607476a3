#pragma once
// One row of a Big Pineapple hand: its cards in comparison order, its ranking and the
// royalty points that ranking earns in this row.

#include "poker/BaseCompare.h"

class RoadInfo : public HandStrengthBase {
 public:
  // Row ids; a cleared row has id 0.
  enum RoadId { kFrontRoad = 1, kMiddleRoad = 2, kBackRoad = 3 };

  // How many cards the row holds when complete: 3 for the front row, 5 for the middle
  // and back rows, 0 for any other id.
  static size_t Capacity(int road_id);

  // Back to a new row: id, face and points 0, no cards. The ranking stays.
  void Clear();

  void SetRoadID(int road_id) { roadID = road_id; }
  int GetRoadID() const { return roadID; }
  // Replaces the row's cards by a copy of `*cards`.
  void SetRoadCards(const Cards* cards) { roadCards = *cards; }
  // The row's cards in comparison order (Ace-high, deciding group first).
  const Cards& GetRoadCards() const { return roadCards; }
  void SetMaxFace(int face) { max_face = face; }
  // The face (Ace 1, King 13) of the first card of the deciding group.
  int GetMaxFace() const { return max_face; }
  // Scores the row from its id, ranking and max face. Reads nothing else; call once,
  // after the row is ranked.
  void SetRankingScore();
  int GetRankingScore() const { return rankingScore; }

  using HandStrengthBase::Compare;
  // -1, 0 or 1: by ranking (an unranked row loses to every ranked one), then the faces of
  // the row cards position by position, Ace 14, over the shorter row. So a front row
  // meets a middle row on their first three cards. Suits never count.
  int32_t Compare(const RoadInfo& other) const;
  bool operator>(const RoadInfo& other) const { return Compare(other) == 1; }
  bool operator>=(const RoadInfo& other) const { return Compare(other) >= 0; }

 private:
  int roadID = 0;
  Cards roadCards;
  int max_face = 0;
  int rankingScore = 0;
};
