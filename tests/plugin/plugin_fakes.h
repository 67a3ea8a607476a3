#pragma once
// Small stand-ins for the plug-in tests: a link that keeps what it is asked to send, and an
// in-memory key-value cache for the data layer's cached records (this server runs no cache
// server).

#include <boost/asio/io_service.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/MemcacheHandler.h"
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

class MemoryCache : public IMemcacheHandler {
 public:
  bool get(const std::string& key, std::string& value) override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    value = it->second;
    return true;
  }
  bool set(const std::string& key, const std::string& value, time_t) override {
    entries_[key] = value;
    return true;
  }
  bool remove(const std::string& key) override { return entries_.erase(key) > 0; }

  std::map<std::string, std::string> entries_;
};

}  // namespace plugintest
