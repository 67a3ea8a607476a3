// A league room's creation fee after the room opened: the creator's record of room cards owed
// claims it until the room either gives it back (cleared having barely played) or keeps it (a
// second game, or its first hand cut off), so that a stop or a crash in between gives it back
// at the next start, as clearing the room at that moment would.

#include <string>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "src/GameRoom.h"
#include "src/ServerCore.h"
#include "src/money/SettledChanges.h"

void GameRoom::CountGame() {
  ++game_count_;
  if (game_count_ > 1) KeepLeagueFee();
}

void GameRoom::KeepLeagueFee() {
  const int fee = league_fee_taken_;
  if (fee <= 0 || creater_mid_ == 0) return;
  league_fee_taken_ = 0;
  const CardChange kept = CardChange::Short(static_cast<int>(creater_mid_), fee,
                                            Tracer::emCreateCost, std::to_string(GetID()),
                                            std::to_string(GetClubID()));
  if (SettledChanges::Unclaim(kept)) return;
  FLOG(WARNING) << "league fee kept, the creator's record claims it until Redis answers, roomid:"
                << GetID() << ",mid:" << creater_mid_ << ",fee:" << fee;
}

void GameRoom::CheckReturnDiamond() {
  if (league_fee_taken_ <= 0 || creater_mid_ == 0) return;
  // A room cut off in the middle of its first hand played it.
  if (game_count_ > 1 || game_state_ == Freezing) {
    KeepLeagueFee();
    return;
  }
  // Exactly what was taken when the session opened, and nothing when nothing was.
  const int cost = league_fee_taken_;
  league_fee_taken_ = 0;
  const int creator = static_cast<int>(creater_mid_);
  const int roomid = GetID();
  const int games = game_count_;
  int card_count = 0;
  const CardChange refund = CardChange::Short(creator, cost, Tracer::emCreateReturn,
                                              std::to_string(roomid), std::to_string(GetClubID()));
  // The creator is told once the cards are his again, which may be after the room is gone
  // (a lost answer found out later), and never of a refund not made.
  const auto returned = [creator, roomid, cost, games] {
    if (PlayerInterface* on_server = ServerCore::Get().GetPlayer(creator)) {
      on_server->SyncCardCount();
    }
    proto::CProtoNotifyReturnDiamond notice;
    notice.set_roomid(roomid);
    notice.set_diamond(cost);
    notice.set_game_count(games);
    GwConnector::getInstance()->SendToClient(creator, proto::NotifyReturnDiamond, &notice);
  };
  if (SettledChanges::PayClaimed(refund, &card_count, returned)) return;
  // Still claimed in his record of room cards owed: never given back twice. The money retry
  // pays it once the stores take it, and tells him then; a process that stops first leaves it
  // to the start-up refund, which has no room to name, so nothing announces it.
  FLOG(WARNING) << "league fee not returned now, still claimed, paid and announced once the "
                   "stores take it, roomid:"
                << roomid << ",mid:" << creator << ",cost:" << cost;
}
