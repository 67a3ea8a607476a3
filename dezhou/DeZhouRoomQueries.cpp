// The table's queries beside playing that are the hold'em room's own: the insurance figures of
// the player list and another player's profile card.

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayerInterface.h"

void DeZhouRoom::AddInsuranceTotals(proto_dezhou::CProtoRspRoomPlayers* list) {
  list->set_baoxian_pot(baoxian_pot.str(1));
  list->set_xitong_pay(xitong_pay.str(1));
}

void DeZhouRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  if (player == nullptr) {
    FLOG(ERROR) << "player is null !";
    return;
  }
  proto_dezhou::CProtoRspPlayerInfo rsp;
  player->LoadPlayerInfo(req->dst_mid(), &rsp, GetClubID(), GetOfficialClubRoom(), gold_type_);
  player->SendProto(proto_dezhou::RspPlayerInfo, &rsp);
}
