#pragma once
// The sink of the server's log and statistics records. Each record is one SQL statement,
// sent as command 3001 (ReqWriteLog) to the logger service through one gateway, which
// executes it. Nothing is queued, retried or acknowledged. A record too long for one packet
// is written to the ERROR log in full instead, so that it can still be recovered by hand.
// Records that no gateway takes are lost; an outage is logged once when it begins and once,
// with the number of records lost, when a gateway takes them again, never record by record
// (the statements may carry players' data, and a down gateway must not flood the log). Only
// at start-up, before the first gateway link exists, may records wait for it (HoldUntilSent).

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "vantor2/singleton.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

namespace vantor2 {
class Stream;
class TcpHanlderWrapper;
}  // namespace vantor2

class Tracer : public Singleton<Tracer> {
 public:
  // Kinds of room-card and fund changes, written into the `type` column of the card_log and
  // gold_log records.
  enum emCardLogType {
    emRecharge = 1,
    emTransfer = 2,
    emCreateCost = 3,
    emCreateReturn = 4,
    emShareAward = 5,
    emThirdPay = 6,
    emHideRecord = 7,
    emDelayTime = 8,
    emShowCardCost = 9,
    emPermCost = 12,
    emChatCost = 13,
    emChangeNikeCost = 14,
    emGameWin = 15,
    emCarryCost = 16,
    emRecordCost = 17,
    emReturnGold = 18,
    emInsurance = 19,
    emCreateClubCost = 20,
    emBindAgent = 21,
    emProxyTran = 24,
    emSrcPriTran = 25,
    emDstPriTran = 26,
    emOfficalTran = 27,
    emFundToGold = 28,
    emFundToRegMTT = 40,
    emFundToReBuyMTTGold = 41,
    emFundToAddBuyMTTGold = 42,
    emFundToRegSNG = 43,
    emFundToReBuySNGGold = 44,
    emFundToAddBuySNGGold = 45,
    emFundToMTTReward = 46,
    emOffiPriConFund = 50,
    emTaskAddGold = 51,
    emGiftGivingCost = 52,
    emReturnCollapseFund = 53,
    emTaskAddFund = 54,
    emHundredBetting = 60,
    emHundredSysGain = 61,
    emHundredStoChange = 62,
    emHundredPriChnage = 63,
    emHundredPrizePoolReward = 64,
    emLotteryBetting = 65,
    emLotterySysPay = 66,
    emLotterySysGain = 67,
    emLotteryPlayGain = 68,
  };

  // Offers a finished packet to the gateways, stopping at the first that takes it; true
  // when one did.
  using SendFunction = std::function<bool(vantor2::Stream& packet)>;

  Tracer();
  ~Tracer();  // drops the records still waiting

  // Does nothing; start-up calls it with null.
  void Init(vantor2::TcpHanlderWrapper* handler);

  // Where packets go: the gateway connector's one-gateway send. Until it is set, every
  // record counts as having no gateway.
  void SetSender(SendFunction send) { send_ = std::move(send); }

  // Sends `sql` to the logger service. A statement too long for one packet is logged at
  // ERROR with its full text instead; one that no gateway takes is counted as lost.
  void WriteLog(const std::string& sql);

  // Sends `msg` (null: an empty message block) as command `cmd` to the logger service; a
  // message too large for one packet is logged at ERROR with its text, one that no gateway
  // takes is counted as lost.
  void SendMsgToLogger(int cmd, const google::protobuf::Message* msg);

  // From now until a gateway takes the records, those that no gateway takes wait in memory,
  // in order (at most kMostHeld; beyond, they are lost as usual): the start-up refund books
  // what it pays back before the gateway links exist, and those records must reach the logger.
  void HoldUntilSent();
  // Offers the waiting records, oldest first, while a gateway takes them; once all went out,
  // records no gateway takes are lost again. Any later record first tries them too.
  void SendHeld();

  static constexpr size_t kMostHeld = 100000;

  // The longest SQL text one packet to the logger service carries (WriteLog sends no longer
  // record).
  static size_t LongestRecord();

 private:
  enum class Outcome { kSent, kTooLarge, kNoGateway };

  // Packs and offers the packet; once a gateway takes records again after an outage, logs
  // how many were lost.
  Outcome Send(int cmd, const google::protobuf::Message* msg);
  // Counts a record no gateway took; the first of an outage is logged by `caller`, named by
  // `what` (its size or command, never its text).
  void Lost(const char* caller, const std::string& what);
  // Sends the waiting records, oldest first, while a gateway takes them; true once none waits.
  bool OfferHeld();

  struct Held {
    int cmd;
    std::unique_ptr<google::protobuf::Message> msg;  // null: an empty message block
  };

  SendFunction send_;
  long lost_ = 0;  // records lost in the current outage
  bool holding_ = false;
  std::deque<Held> held_;
};
