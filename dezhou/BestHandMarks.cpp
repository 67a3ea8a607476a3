/*
 * Keeps a seat's card flags and turns them into client lists. RecordHoleCards sets provisional
 * flags at the deal, MarkBestHand replaces them once a hand has been evaluated, and the Append
 * functions translate cards into protobuf entries, adding to the list without clearing it.
 */
#include "dezhou/BestHandMarks.h"

#include <algorithm>

namespace holdem {

namespace {

// Compares names, not pointers, so separate objects for one card match. Null entries in the list
// are skipped, but the card sought must not be null.
bool Contains(const Cards& cards, const CardPtr& card) {
  const std::string name = card->getName();
  return std::any_of(cards.begin(), cards.end(),
                     [&](const CardPtr& c) { return c && c->getName() == name; });
}

bool HasMadeGroup(HandStrengthBase::Ranking ranking) {
  switch (ranking) {
    case HandStrengthBase::OnePair:
    case HandStrengthBase::TwoPair:
    case HandStrengthBase::ThreeOfAKind:
    case HandStrengthBase::FullHouse:
    case HandStrengthBase::FourOfAKind:
      return true;
    // A straight or flush, for example, has no group to highlight, so its cards are only marked
    // used.
    default:
      return false;
  }
}

card_data_t::SubItem Marked(const CardPtr& card, const HandStrengthBase& hand, bool show) {
  card_data_t::SubItem item;
  item.card = card;
  item.used_ = Contains(hand.GetRank(), card);
  // With a pair of kings and an ace kicker, the kings get both flags, while the ace, being in the
  // kicker list, is only used.
  item.same_ =
      HasMadeGroup(hand.getRanking()) && item.used_ && !Contains(hand.GetKicker(), card);
  item.show_ = show;
  return item;
}

}  // namespace

void RecordHoleCards(PokerData* data, const Cards& cards) {
  for (const CardPtr& card : cards) {
    data->holdpoker_.push_back(card);
    data->m_card.cards_.push_back(card);
    card_data_t::SubItem item;
    item.card = card;
    item.used_ = true;
    // The count includes the card itself: 8-8 gives 2 and marks both, A-K gives 1 and marks
    // neither.
    item.same_ = std::count_if(cards.begin(), cards.end(), [&](const CardPtr& other) {
                   return other->getFace() == card->getFace();
                 }) > 1;
    data->m_card.holdcard_.push_back(item);
  }
}

void MarkBestHand(card_data_t* record, const HandStrengthBase& hand, const Cards& board) {
  // Copied before the clear, since the rebuild still needs each old card and its shown flag.
  const std::vector<card_data_t::SubItem> hole = record->holdcard_;
  record->holdcard_.clear();
  for (const card_data_t::SubItem& old : hole) {
    record->holdcard_.push_back(Marked(old.card, hand, old.show_));
  }
  record->centercard_.clear();
  for (const CardPtr& card : board) record->centercard_.push_back(Marked(card, hand, false));
  record->m_iRank = hand.getRanking();
}

void AppendHoleCards(const std::vector<card_data_t::SubItem>& items, bool live,
                     google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out) {
  for (const card_data_t::SubItem& item : items) {
    proto_dezhou::CProtoBestCard* card = out->Add();
    card->set_m_card(item.card->getName());
    // Live and shown flags exclude each other: one value of live always blanks the other set.
    card->set_m_used(live && item.used_);
    card->set_m_same(live && item.same_);
    card->set_m_show(!live && item.show_);
  }
}

void AppendBoardCards(const std::vector<card_data_t::SubItem>& items,
                      google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out) {
  for (const card_data_t::SubItem& item : items) {
    proto_dezhou::CProtoBestCard* card = out->Add();
    card->set_m_card(item.card->getName());
    card->set_m_used(item.used_);
    card->set_m_same(item.same_);
  }
}

void AppendPlainCards(const Cards& cards, bool used,
                      google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out) {
  for (const CardPtr& card : cards) {
    proto_dezhou::CProtoBestCard* item = out->Add();
    item->set_m_card(card->getName());
    item->set_m_used(used);
    item->set_m_same(false);
  }
}

}  // namespace holdem
