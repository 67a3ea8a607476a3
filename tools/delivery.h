#pragma once
// One packet as a platform peer sees it: the command, the routing head and the message bytes
// of the envelope, and the packet exactly as it came off the wire.

#include <cstdint>
#include <string>

#include "Common/common.pb.h"

namespace standin {

struct Delivery {
  int16_t cmd = 0;
  common::head head;  // empty when the first block did not parse (head_ok false)
  bool head_ok = false;
  std::string message;  // the serialised message; empty when the command carries none
  std::string wire;     // the whole packet, header included

  // Parses the message into `out`; false when it does not parse (required fields included).
  template <typename Message>
  bool As(Message* out) const {
    return out->ParseFromString(message);
  }

  // True when the head addresses the client `player`: destination type 1 and either the
  // player's id among the destinations or the broadcast flag.
  bool IsForPlayer(int32_t player) const;
};

// Reads a whole "QS" packet (header included) into a Delivery; false when it is shorter than
// its header.
bool ReadDelivery(const std::string& wire, Delivery* out);

}  // namespace standin
