/*
 * Ranks a five-card hand by counting how many cards share each face and suit. Analysis checks the
 * hand, has Statistics sort it and fill the member lists, then reads the category from the sizes
 * of those lists and writes ranking and ordered cards to the hand strength. The lists belong to
 * the instance and are refilled for each hand, so they describe only the latest one.
 */
#include "hundred/GamelogicHR.h"

#include <glog/logging.h>

#include <algorithm>
#include <functional>

namespace {

void Append(Cards* to, const Cards& from) { to->insert(to->end(), from.begin(), from.end()); }

}  // namespace

// Does nothing, as does the form below: hands are ranked through Analysis.
void GamelogicHR::getStrength(Cards*, HsBasePtr) const {}

void GamelogicHR::getStrength(const Cards*, const Cards*, HsBasePtr) const {}

void GamelogicHR::SortCard(Cards* cards, int flag) {
  if (flag == 0) {
    SortForEvaluation(cards);
  } else {
    std::stable_sort(cards->begin(), cards->end(), std::greater<CardPtr>());
  }
}

void GamelogicHR::Statistics(Cards& cards) {
  card1.clear();
  card2.clear();
  card3.clear();
  card4.clear();
  suitCards.clear();
  SortCard(&cards, 0);
  // Indexed by run length less one, so a face may occur at most four times. The lists hold cards,
  // not groups: K-K-9-9-4 puts four cards in card2 and one in card1.
  Cards* by_length[] = {&card1, &card2, &card3, &card4};
  Cards run;
  for (const CardPtr& card : cards) {
    if (!run.empty() && run.front()->getFace() != card->getFace()) {
      Append(by_length[run.size() - 1], run);
      run.clear();
    }
    run.push_back(card);
    suitCards[card->getSuit()].push_back(card);
  }
  // The loop files a run only when the next face differs, so the last run is filed here.
  if (!run.empty()) Append(by_length[run.size() - 1], run);
}

bool GamelogicHR::CheckLine(const Cards& cards) {
  if (cards.size() != 5) {
    LOG(ERROR) << "(ERROR) CheckLine|newcards.size():" << cards.size();
    return false;
  }
  // A-5-4-3-2: the Ace plays low, so the walk starts at the Five.
  const bool wheel = cards.front()->getFace() == CardInterface::Ace &&
                     cards.back()->getFace() == CardInterface::Two;
  // Expects cards from the Ace down. For A-5-4-3-2 the step from Ace to Five is skipped and the
  // other three must each fall by one; A-6-4-3-2 fails at the step from 6 to 4.
  for (size_t i = wheel ? 2 : 1; i < cards.size(); ++i) {
    if (AceHighFace(cards[i]->getFace()) != AceHighFace(cards[i - 1]->getFace()) - 1) return false;
  }
  return true;
}

void GamelogicHR::Analysis(Cards& allcards, HandStrengthHR& hand) {
  hand.ClearResult();
  if (allcards.size() != 5) {
    LOG(ERROR) << "Analysis is ERR!  allcard size:" << allcards.size();
    return;
  }
  if (!CheckCards(allcards, 5)) return;
  Statistics(allcards);

  Cards ordered;
  HandStrengthBase::Ranking ranking = HandStrengthBase::INVALID_RANKING;
  // Five different faces are the only hands that can be a straight or a flush.
  if (card1.size() == 5) {
    ordered = card1;
    const bool straight = CheckLine(ordered);
    // Only suits that occur get an entry in suitCards, so a single entry means one suit.
    const bool flush = suitCards.size() == 1;
    ranking = HandStrengthBase::HighCard;
    if (straight && flush) {
      // The Ten is tested too, because a five-high straight flush also has its Ace in front at
      // this point.
      const bool royal = ordered.front()->getFace() == CardInterface::Ace &&
                         ordered.back()->getFace() == CardInterface::Ten;
      ranking = royal ? HandStrengthBase::RoyalFlush : HandStrengthBase::StraightFlush;
    } else if (straight) {
      ranking = HandStrengthBase::Straight;
    } else if (flush) {
      ranking = HandStrengthBase::Flush;
    }
    if (straight && ordered.back()->getFace() == CardInterface::Two &&
        ordered.front()->getFace() == CardInterface::Ace) {
      // Moves the Ace behind the Five, so that the list starts with the card that names the
      // straight.
      SortCard(&ordered, 1);
    }
  } else if (card2.size() == 2 && card1.size() == 3) {
    ranking = HandStrengthBase::OnePair;
    // The larger group goes before the single cards, each part from high to low: 9-K-4-K-7 becomes
    // K-K-9-7-4.
    Append(&ordered, card2);
    Append(&ordered, card1);
  } else if (card2.size() == 4 && card1.size() == 1) {
    ranking = HandStrengthBase::TwoPair;
    Append(&ordered, card2);
    Append(&ordered, card1);
  } else if (card3.size() == 3 && card1.size() == 2) {
    ranking = HandStrengthBase::ThreeOfAKind;
    Append(&ordered, card3);
    Append(&ordered, card1);
  } else if (card2.size() == 2 && card3.size() == 3) {
    ranking = HandStrengthBase::FullHouse;
    Append(&ordered, card3);
    Append(&ordered, card2);
  } else if (card1.size() == 1 && card4.size() == 4) {
    ranking = HandStrengthBase::FourOfAKind;
    Append(&ordered, card4);
    Append(&ordered, card1);
  }
  hand.SetRanking(ranking);
  hand.SetHandCard(&ordered);
}
