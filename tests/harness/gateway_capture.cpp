/*
 * Decodes each packet the connector hands to its sink and stores it in the order sent, for Of to
 * filter by command.
 */
#include "harness/gateway_capture.h"

#include <gtest/gtest.h>

#include "Common/GwConnector.h"

namespace roomtest {

GatewayCapture::GatewayCapture() {
  GwConnector::getInstance()->SetSink([this](const vantor2::Stream& packet) {
    const vantor2::NativeStream& native = packet.GetNativeStream();
    standin::Delivery delivery;
    // The explicit size keeps zero bytes within the packet; one that does not decode fails the
    // test but is still stored.
    EXPECT_TRUE(standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &delivery));
    packets_.push_back(std::move(delivery));
    return true;
  });
}

GatewayCapture::~GatewayCapture() { GwConnector::getInstance()->SetSink(nullptr); }

std::vector<standin::Delivery> GatewayCapture::Of(int cmd) const {
  std::vector<standin::Delivery> out;
  for (const standin::Delivery& d : packets_) {
    if (d.cmd == cmd) out.push_back(d);
  }
  return out;
}

}  // namespace roomtest
