#pragma once
// Takes every packet the gateway connector would send (to players, servers or the logger) and
// keeps it decoded, so room and player code that sends through the connector runs without
// gateways. Installs itself as the connector's sink for its lifetime.

#include <string>
#include <vector>

#include "tools/delivery.h"

namespace roomtest {

class GatewayCapture {
 public:
  GatewayCapture();
  ~GatewayCapture();
  GatewayCapture(const GatewayCapture&) = delete;
  GatewayCapture& operator=(const GatewayCapture&) = delete;

  const std::vector<standin::Delivery>& packets() const { return packets_; }
  // The packets of `cmd`, in the order sent.
  std::vector<standin::Delivery> Of(int cmd) const;
  void Clear() { packets_.clear(); }

 private:
  std::vector<standin::Delivery> packets_;
};

}  // namespace roomtest
