/*
 * Lists gateway entries in a shared Redis set and publishes announcements, each as one command
 * through Run. Entries added successfully are remembered, so the destructor can take out those not
 * yet removed.
 */
#include "tools/gateway_directory.h"

#include <algorithm>
#include <chrono>

#include "Common/GatewayList.h"

namespace standin {

GatewayDirectory::~GatewayDirectory() {
  // Iterates over a copy because Remove erases from added_ during the loop.
  const std::vector<std::string> added = added_;
  for (const std::string& entry : added) Remove(entry);
}

bool GatewayDirectory::Connect(const std::string& host, int port, const std::string& password,
                               std::string* error) {
  redis::ConnectOptions options;
  options.password = password;
  options.reconnect_interval = std::chrono::milliseconds(500);  // back soon after a Redis restart
  return client_.Connect(host, port, options, error);
}

bool GatewayDirectory::Add(const std::string& entry, std::string* error) {
  if (!Run({"SADD", kGatewaySetKey, entry}, error)) return false;
  // Recorded only once Redis has accepted the entry.
  added_.push_back(entry);
  return true;
}

bool GatewayDirectory::Remove(const std::string& entry, std::string* error) {
  // Forgets every equal entry before asking Redis, so the destructor won't retry a failed removal.
  added_.erase(std::remove(added_.begin(), added_.end(), entry), added_.end());
  return Run({"SREM", kGatewaySetKey, entry}, error);
}

bool GatewayDirectory::Announce(const std::string& message, std::string* error) {
  return Run({"PUBLISH", kGatewayChannel, message}, error);
}

bool GatewayDirectory::Run(redis::Command command, std::string* error) {
  const redis::Reply reply = client_.Call(std::move(command));
  if (!reply.IsError()) return true;
  if (error != nullptr) *error = reply.AsString();
  return false;
}

}  // namespace standin
