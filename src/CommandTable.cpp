/*
 * Maps command numbers to protobuf prototypes and sorts some commands into groups. A single static
 * list is the source; the lookup map behind Find and the number list behind Commands are each
 * derived from it on first use, so a command added to the list appears in both. The server-only
 * and lottery groups are separate hand-kept lists that the table does not feed, so a new command
 * must be added to them by hand where it belongs.
 */
#include "src/CommandTable.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Common/bigpinea.pb.h"
#include "Common/club.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "Common/lottery.pb.h"

namespace {

// A shared_ptr is used because the table is filled from an initializer list, whose elements can
// only be copied; a unique_ptr would not compile there.
struct Entry {
  int cmd;
  std::shared_ptr<google::protobuf::Message> prototype;  // null: no body
};

// Creates an empty message of the concrete type and returns it as the common base, so that one
// table can hold messages from several protobuf packages.
template <typename M>
std::shared_ptr<google::protobuf::Message> Make() {
  return std::make_shared<M>();
}

// Built once; the prototypes live until the process exits, and are freed then.
const std::vector<Entry>& Entries() {
  // A null prototype marks a command that is known but has no body, such as 24 or 305, which
  // differs from a command that is not listed. Each number should appear once: the map keeps the
  // first entry of a repeated number, while Commands would list it twice. The order matters only
  // to Commands.
  static const std::vector<Entry> entries = {
      {20, Make<proto::CProtoReqCreateCsRoom>()},
      {22, Make<proto::CProtoReqJoinRoom>()},
      {24, nullptr},
      {1148, Make<proto::CProtoReqMyRoomList>()},
      {97, Make<proto::CProtoReqQueryRoomInfo>()},
      {26, nullptr},
      {36, Make<proto::CProtoReqReady>()},
      {52, Make<proto::CProtoNotifyShowTile>()},
      {55, Make<proto::CProtoReqPlayerDecision>()},
      {57, Make<proto::CProtoReqChatMsg>()},
      {119, Make<proto::CProtoReqLocations>()},
      {70, Make<proto::CProtoReqHaiDiLaoYue>()},
      {91, Make<proto::CProtoReqBaoJiaoOpt>()},
      {43, Make<proto::CProtoReqDingQue>()},
      {107, Make<proto::CProtoReqChooseCard>()},
      {83, Make<proto::CProtoReqOptAfterOutHu>()},
      {340, Make<proto::CProtoReqApplyScoreBoard>()},
      {345, Make<proto::CProtoReqAckScoreBoard>()},
      {343, Make<proto::CProtoReqApplyScoreBoardList>()},
      {326, Make<proto::CProtoReqPersonalSetting>()},
      {328, Make<proto::CProtoReqGetPersonalSetting>()},
      {330, Make<proto::CProtoReqCreaterSetting>()},
      {332, Make<proto::CProtoReqGetCreaterSetting>()},
      {336, Make<proto::CProtoReqBuBiSetting>()},
      {334, Make<proto::CProtoReqGetBuBiSetting>()},
      {352, Make<proto::CProtoReqTuoGuan>()},
      {354, Make<proto::CProtoReqLeaveDesk>()},
      {347, Make<proto::CProtoReqPlayerSitDown>()},
      {350, Make<proto::CProtoReqPlayerSitUp>()},
      {356, Make<proto::CProtoReqStartNewGame>()},
      {311, Make<proto::CProtoReqGmCmd>()},
      {1138, Make<proto::CProtoReqQueryRoom>()},
      {1140, Make<proto::CProtoReqGmDismissRoom>()},
      {5216, Make<proto_dezhou::CProtoReqPreOprationDZ>()},
      {5202, Make<proto_dezhou::CProtoReqDoubleDZ>()},
      {5204, Make<proto_dezhou::CProtoReqFlowDZ>()},
      {5206, Make<proto_dezhou::CProtoReqGiveUpDZ>()},
      {5221, Make<proto_dezhou::CProtoReqReturnGame>()},
      {5224, Make<proto_dezhou::CProtoReqPauseGame>()},
      {5226, Make<proto_dezhou::CProtoReqContinueGame>()},
      {5228, Make<proto_dezhou::CProtoReqRoomPlayers>()},
      {5244, Make<proto_dezhou::CProtoReqChatCostCfg>()},
      {5233, Make<proto_dezhou::CProtoReqPlayerInfo>()},
      {5240, Make<proto_dezhou::CProtoReqTextGuide>()},
      {5242, Make<proto_dezhou::CProtoReqCollectionDZ>()},
      {5235, Make<proto_dezhou::CProtoReqSetRemark>()},
      {5237, Make<proto_dezhou::CProtoReqKickPlayer>()},
      {5248, Make<proto_dezhou::CProtoReqBuyInsurance>()},
      {5255, Make<proto_dezhou::CProtoReqHideRecord>()},
      {5264, Make<proto_dezhou::CProtoReqGetHideCost>()},
      {5260, Make<proto_dezhou::CProtoReqShowFoldCard>()},
      {5272, Make<proto_dezhou::CProtoReqGiftGiving>()},
      {5604, Make<proto_bigpinea::CProtoReqUserPlaceCards>()},
      {5616, Make<proto_bigpinea::CProtoReqTextGuideBP>()},
      {5614, Make<proto_bigpinea::CProtoReqAddDelayTimeBP>()},
      {5621, Make<proto_bigpinea::CProtoReqSetTestCards>()},
      {5803, Make<proto_hundred::CProtoReqUserBetting>()},
      {5814, Make<proto_hundred::CProtoReqApplyUpDeal>()},
      {5817, Make<proto_hundred::CProtoReqApplyDownDeal>()},
      {5812, Make<proto_hundred::CProtoReqGetUpDealList>()},
      {5820, Make<proto_hundred::CProtoReqHistoryList>()},
      {5822, Make<proto_hundred::CProtoReqSetTestCards>()},
      {305, nullptr},
      {2002, nullptr},
      {2, Make<proto::CProtoRspLogin>()},
      {2008, Make<proto::CProtoRspServerRegist>()},
      {1372, Make<proto::CProtoReqMyRoomAckBorard>()},
      {1220, Make<pt_club::CProtoNotifyDismissClubRoom>()},
      {1221, Make<pt_club::CProtoNotifyResetLeague>()},
      {2005, Make<proto::CProtoNotifyAddCardCount>()},
      {6201, Make<proto_lottery::CProtoReqLotteryButton>()},
      {6203, Make<proto_lottery::CProtoReqOpenLottery>()},
      {6205, Make<proto_lottery::CProtoReqCloseLottery>()},
      {6208, Make<proto_lottery::CProtoReqEnterDealerList>()},
      {6210, Make<proto_lottery::CProtoReqLeaveDealerList>()},
      {6213, Make<proto_lottery::CProtoReqDealerList>()},
      {6222, Make<proto_lottery::CProtoReqUserBetting>()},
      {1162, Make<proto_lottery::CProtoReqHistoryList>()},
      {6232, Make<proto_lottery::CProtoReqStopLottery>()},
      {6235, Make<proto_lottery::CProtoReqLotteryChip>()},
      {6237, Make<proto_lottery::CProtoReqExchangeLotteryChip>()},
      {6240, Make<proto_lottery::CProtoNotifyReloadLotteryConfig>()},
  };
  return entries;
}

const std::map<int, google::protobuf::Message*>& ByCommand() {
  static const std::map<int, google::protobuf::Message*> map = [] {
    std::map<int, google::protobuf::Message*> built;
    // The map borrows raw pointers from the table. That holds until exit because Entries()
    // finishes building its static inside this initializer, and statics are destroyed in reverse
    // order, so the map goes first.
    for (const Entry& e : Entries()) built.emplace(e.cmd, e.prototype.get());
    return built;
  }();
  return map;
}

bool Contains(const std::vector<int>& list, int cmd) {
  return std::find(list.begin(), list.end(), cmd) != list.end();
}

}  // namespace

// The result and the pointer answer different questions. Command 24 gives true with a null
// prototype, so the caller must test the pointer before using it; an unlisted number gives false
// and leaves `*prototype` as it was. The pointer is to the table's own object, the same one on
// each call, and must not be deleted.
bool CommandTable::Find(int cmd, google::protobuf::Message** prototype) {
  auto it = ByCommand().find(cmd);
  if (it == ByCommand().end()) return false;
  *prototype = it->second;
  return true;
}

// The numbers come in table order, not sorted (20, 22, 24, 1148 and so on), and include commands
// without a body. The returned reference stays valid until the process exits.
const std::vector<int>& CommandTable::Commands() {
  static const std::vector<int> commands = [] {
    std::vector<int> built;
    for (const Entry& e : Entries()) built.push_back(e.cmd);
    return built;
  }();
  return commands;
}

// Independent of the table: 1301 and 1302 answer true here although Find does not know them, so a
// true answer does not promise a prototype.
bool CommandTable::IsServerOnly(int cmd) {
  static const std::vector<int> server_only = {2008, 2005, 1220, 1221, 1301, 1302, 1372, 6240};
  return Contains(server_only, cmd);
}

// Covers the table's proto_lottery commands and also 20 and 5233, whose messages come from other
// packages, so the group cannot be worked out from the message type. Groups may overlap: 6240 is
// both a lottery and a server-only command.
bool CommandTable::IsLotteryCommand(int cmd) {
  static const std::vector<int> lottery = {20,   1162, 5233, 6201, 6203, 6205, 6208,
                                           6210, 6213, 6222, 6232, 6235, 6237, 6240};
  return Contains(lottery, cmd);
}
