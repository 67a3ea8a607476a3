#include "bigpinea/BigPineaRoad.h"

namespace {

// Royalty points of the middle and back rows, from three of a kind up to a royal flush.
const int kMiddleRoyalty[] = {2, 4, 8, 12, 20, 30, 50};
const int kBackRoyalty[] = {0, 2, 4, 6, 10, 15, 25};

// Points of the front row: pairs from Sixes up, and every three of a kind.
int FrontRoyalty(HandStrengthBase::Ranking ranking, int face) {
  const bool aces = face == CardInterface::Ace;
  if (ranking == HandStrengthBase::OnePair) {
    if (aces) return 9;
    return face >= CardInterface::Six ? face - 5 : 0;
  }
  if (ranking == HandStrengthBase::ThreeOfAKind) return aces ? 22 : face + 8;
  return 0;
}

}  // namespace

size_t RoadInfo::Capacity(int road_id) {
  switch (road_id) {
    case kFrontRoad:
      return 3;
    case kMiddleRoad:
    case kBackRoad:
      return 5;
    default:
      return 0;
  }
}

void RoadInfo::Clear() {
  roadID = 0;
  max_face = 0;
  rankingScore = 0;
  roadCards.clear();
}

void RoadInfo::SetRankingScore() {
  if (roadID == kFrontRoad) {
    rankingScore = FrontRoyalty(ranking_, max_face);
    return;
  }
  if (ranking_ < ThreeOfAKind) return;
  const int* table = roadID == kMiddleRoad ? kMiddleRoyalty
                     : roadID == kBackRoad ? kBackRoyalty
                                           : nullptr;
  if (table != nullptr) rankingScore = table[ranking_ - ThreeOfAKind];
}

int32_t RoadInfo::Compare(const RoadInfo& other) const {
  if (ranking_ != other.ranking_) return ranking_ < other.ranking_ ? -1 : 1;
  return CompareFaces(roadCards, other.roadCards);
}
