#pragma once
// A stand-in link for the plug-in tests.

#include <boost/asio/io_service.hpp>
#include <memory>
#include <vector>

#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

namespace plugintest {

// A gateway link that never connects and records every packet handed to it; it can refuse them
// as a link that is down does.
class RecordingLink : public vantor2::TcpHanlderWrapper {
 public:
  explicit RecordingLink(boost::asio::io_service& ios)
      : TcpHanlderWrapper(ios, vantor2::BIN_FORMAT_PARSER) {}

  int SendTo(const vantor2::NativeStream& packet) override {
    sent_.push_back(std::make_shared<vantor2::NativeStream>(packet));
    return refuse ? -1 : 0;
  }

  size_t size() const { return sent_.size(); }
  // Packet `i` opened for reading its fields.
  vantor2::Stream Packet(size_t i) const { return vantor2::Stream(sent_.at(i)); }

  bool refuse = false;

 private:
  std::vector<vantor2::NativeStreamPtr> sent_;
};
}  // namespace plugintest
