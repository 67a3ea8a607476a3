/*
 * Searches the notice's items in order, so repeated calls for one seat share one item.
 */
#include "src/proto_settle.h"

proto_settle::ScoreItem* proto_settle::GetScoreItem(int32_t seat) {
  for (ScoreItem& item : *PBSettle.mutable_score_items()) {
    if (item.seat_id() == seat) return &item;
  }
  ScoreItem* item = PBSettle.add_score_items();
  item->set_seat_id(seat);
  return item;
}
