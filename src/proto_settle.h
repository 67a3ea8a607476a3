#pragma once
// A settlement notice being filled seat by seat.

#include <cstdint>

#include "Common/game_client.pb.h"

class proto_settle {
 public:
  using ScoreItem = proto::CProtoNotifySettleAccount::CProtoScoreItem;

  // The score item of `seat`, appended with that seat when the notice has none. Owned by
  // the notice; valid until Clear.
  ScoreItem* GetScoreItem(int32_t seat);
  // Empties the notice.
  void Clear() { PBSettle.Clear(); }
  proto::CProtoNotifySettleAccount& GetSettlePB() { return PBSettle; }

 private:
  proto::CProtoNotifySettleAccount PBSettle;
};
