// A turn's placement: checking it against the dealt cards and the rows' room, working
// out the discards, storing it, and placing automatically for a hosted player.
#include <algorithm>

#include "bigpinea/BigPineaCompare.h"

namespace {

// A later street places two of its cards and discards the rest.
const size_t kPlacedPerStreet = 2;
// Fewer dealt cards than a full hand can be a fantasy deal only from this many on.
const size_t kFantasyDealMin = 13;
const size_t kFirstStreetCards = 5;

// Takes one card equal to `card` (face and suit) out of `pool`; false when none is left.
bool TakeOut(Cards* pool, const CardPtr& card) {
  auto found = std::find(pool->begin(), pool->end(), card);
  if (found == pool->end()) return false;
  pool->erase(found);
  return true;
}

}  // namespace

const Cards& HandStrengthBp::GetSelectCards(int roadID) const {
  static const Cards kNone;
  auto found = selece_cards.find(roadID);
  return found == selece_cards.end() ? kNone : found->second;
}

int HandStrengthBp::GetSelectCardsLen() const {
  size_t total = 0;
  for (const auto& road : selece_cards) total += road.second.size();
  return static_cast<int>(total);
}

int HandStrengthBp::CheckRoad(int chose_id, const Cards& chose_cards, Cards* undealt) const {
  for (const CardPtr& card : chose_cards) {
    if (!TakeOut(undealt, card)) return -1;
  }
  const size_t capacity = RoadInfo::Capacity(chose_id);
  if (capacity == 0) return -3;
  if (GetSelectCards(chose_id).size() + chose_cards.size() > capacity) return -2;
  return 0;
}

int HandStrengthBp::CheckSelectCards(int chose_id, const Cards& chose_cards) const {
  Cards undealt = handcard_;
  return CheckRoad(chose_id, chose_cards, &undealt);
}

int HandStrengthBp::CheckSelectCards(const RoadCardsMap& chose_cards) const {
  // One pool for the whole placement, so a card named in two rows is caught too.
  Cards undealt = handcard_;
  for (const auto& road : chose_cards) {
    if (int refused = CheckRoad(road.first, road.second, &undealt)) return refused;
  }
  return 0;
}

int HandStrengthBp::FindDiscards(const Cards& chose_cards, Cards& dis_card) const {
  dis_card.clear();
  for (const CardPtr& card : handcard_) {
    if (std::find(chose_cards.begin(), chose_cards.end(), card) == chose_cards.end()) {
      dis_card.push_back(card);
    }
  }
  return static_cast<int>(dis_card.size());
}

int HandStrengthBp::FindDiscards(const RoadCardsMap& chose_cards, Cards& dis_cards) const {
  Cards placed;
  for (const auto& road : chose_cards)
    placed.insert(placed.end(), road.second.begin(), road.second.end());
  return FindDiscards(placed, dis_cards);
}

int HandStrengthBp::AddSelectCards(const RoadCardsMap& chose_cards) {
  if (int refused = CheckSelectCards(chose_cards)) return refused;
  Cards discards;
  FindDiscards(chose_cards, discards);
  for (const auto& road : chose_cards) {
    if (road.second.empty()) continue;  // a row appears with its first card
    Cards& row = selece_cards[road.first];
    row.insert(row.end(), road.second.begin(), road.second.end());
  }
  discard_cards.insert(discard_cards.end(), discards.begin(), discards.end());
  return 0;
}

void HandStrengthBp::RemoveAll(Cards* allcards, const Cards* rank) {
  GameLogicBase::RemoveAll(allcards, rank);
}

void HandStrengthBp::PlaceFront(Cards* from, size_t count, int road_id) {
  count = std::min(count, from->size());
  if (count == 0) return;
  Cards& row = selece_cards[road_id];
  row.insert(row.end(), from->begin(), from->begin() + count);
  from->erase(from->begin(), from->begin() + count);
}

void HandStrengthBp::AutoPlaceStreet(Cards* sorted) {
  size_t placed = 0;
  for (int id : {RoadInfo::kBackRoad, RoadInfo::kMiddleRoad, RoadInfo::kFrontRoad}) {
    const size_t held = GetSelectCards(id).size(), capacity = RoadInfo::Capacity(id);
    if (held >= capacity) continue;
    const size_t count = std::min({kPlacedPerStreet - placed, capacity - held, sorted->size()});
    PlaceFront(sorted, count, id);
    placed += count;
    if (sorted->size() < kPlacedPerStreet || placed == kPlacedPerStreet) break;
  }
}

void HandStrengthBp::AutoPlaceCard() {
  Cards sorted = handcard_;
  SortCard(&sorted, 0);  // highest first
  if (GetSelectCardsLen() > 0) {
    AutoPlaceStreet(&sorted);
  } else if (sorted.size() == kFirstStreetCards) {
    PlaceFront(&sorted, RoadInfo::Capacity(RoadInfo::kBackRoad), RoadInfo::kBackRoad);
  } else if (sorted.size() >= kFantasyDealMin) {
    for (int id : {RoadInfo::kBackRoad, RoadInfo::kMiddleRoad, RoadInfo::kFrontRoad}) {
      PlaceFront(&sorted, RoadInfo::Capacity(id), id);
    }
  } else {
    return;
  }
  // Whatever was not placed is discarded, so no dealt card is left in neither place.
  discard_cards.insert(discard_cards.end(), sorted.begin(), sorted.end());
}
