/*
 * Installs a sink on the gateway connector that decodes each packet, counts it, folds it into a
 * running digest and, when it is addressed to clients, files its message under every recipient and
 * command. The constructor's callback does all the writing; Last and When only look up what it
 * kept. The tallies of deals, refusals and prizes come from the same client packets.
 */
#include "client_view.h"

#include <google/protobuf/message.h>

#include "Common/GwConnector.h"
#include "Common/bigpinea.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "fuzz_site.h"
#include "tools/delivery.h"

namespace dispatchfuzz {
namespace {

// Records for the logger carry the real time of day they were written at: they are not part
// of what a run shows.
constexpr int kLoggerRecord = 3001;

// The digest carries over from call to call, so the order of packets changes it as well as their
// bytes.
void Mix(const std::string& bytes, uint64_t* digest) {
  for (unsigned char c : bytes) {
    *digest ^= c;
    *digest *= 1099511628211ull;  // FNV-1a prime
  }
}

// Whether `message` of `cmd` answers a time extension with "no room cards for it".
bool ExtensionRefused(int cmd, const std::string& message) {
  // The command is compared before parsing, so one game's bytes are never read as the other's
  // message.
  proto_dezhou::CProtoRspAddDelayTime holdem;
  proto_bigpinea::CProtoRspAddDelayTimeBP bigpinea;
  if (cmd == proto_dezhou::RspAddDelayTime) {
    return holdem.ParsePartialFromString(message) && holdem.err() == proto::ERROR_GOLD_LACK;
  }
  return cmd == proto_bigpinea::RspAddDelayTimeBP && bigpinea.ParsePartialFromString(message) &&
         bigpinea.err() == proto::ERROR_GOLD_LACK;
}

}  // namespace

ClientView::ClientView() {
  GwConnector::getInstance()->SetSink([this](const vantor2::Stream& packet) {
    const vantor2::NativeStream& native = packet.GetNativeStream();
    standin::Delivery delivery;
    if (!standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &delivery)) {
      return true;
    }
    // Counted before anything is kept, so the first packet is number 1 and 0 stays free to mean
    // "none came".
    ++packets_;
    ++sent_[delivery.cmd];
    if (delivery.cmd == kLoggerRecord) return true;
    Mix(delivery.wire, &digest_);
    if (!delivery.head_ok || delivery.head.dst().type() != common::emEpType_Client) return true;
    for (int mid : delivery.head.dst().id()) {
      // All recipients of a broadcast share one number, and a later message of the same command
      // replaces the earlier one.
      last_[{mid, delivery.cmd}] = Kept{packets_, delivery.message};
    }
    proto_bigpinea::CProtoRspShowCardBP deal;
    if (delivery.cmd == proto_bigpinea::RspShowCardBP &&
        deal.ParsePartialFromString(delivery.message) && deal.m_holdcard_size() >= 13) {
      ++fantasy_deals_;
    }
    if (ExtensionRefused(delivery.cmd, delivery.message)) ++extensions_refused_;
    proto_hundred::CProtoNotifyPrizeAward award;
    if (delivery.cmd == proto_hundred::NotifyPrizeAward &&
        award.ParsePartialFromString(delivery.message)) {
      for (const auto& prize : award.m_awardlist()) {
        if (prize.m_iprizewinner() >= kFirstMid &&
            prize.m_iprizewinner() < kFirstMid + kPlayerCount) {
          ++players_jackpot_prizes_;
        }
      }
    }
    return true;
  });
}

// The callback captures `this`, so it must not outlive the view.
ClientView::~ClientView() { GwConnector::getInstance()->SetSink(nullptr); }

// Also false when the kept message does not parse.
bool ClientView::Last(int mid, int cmd, google::protobuf::Message* out) const {
  auto it = last_.find({mid, cmd});
  return it != last_.end() && out->ParsePartialFromString(it->second.message);
}

uint64_t ClientView::When(int mid, int cmd) const {
  auto it = last_.find({mid, cmd});
  return it == last_.end() ? 0 : it->second.when;
}

}  // namespace dispatchfuzz
