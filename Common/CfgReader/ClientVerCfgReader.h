#pragma once
// The minimum client versions of "cfg.xml" (element client_min_version): clients below
// them are told to update before they may create or join a room.

#include <cstdint>
#include <map>
#include <string>

#include "vantor2/singleton.h"

class Configure;

struct ClientMinVersion {
  int64_t update_ver_ = 0;                      // minimum update version
  std::map<std::string, int64_t> app_version_;  // platform -> minimum application version

  // The number of a version text: the pieces between the characters of `sp` (empty
  // pieces dropped) folded left to right as result * 10000 + piece, so "1.2.3" gives
  // 100020003. A piece is its leading decimal integer (0 without digits), bounded to 32
  // bits; the fold saturates at the int64 limits instead of overflowing, so no client
  // text can wrap a version around. An empty text gives 0.
  static int64_t VersionToInt64(const std::string& ver, const std::string& sp);
};

class ClientVerCfgReader
    : public Singleton<ClientVerCfgReader, DefaultBuilder<ClientVerCfgReader>> {
 public:
  ClientVerCfgReader() = default;

  // Reads the versions of `cfg` (the application configuration) over the current ones.
  // Throws std::invalid_argument ("ASSERT(node == nullptr)" without the section, or for
  // a row without platform or app_ver) and then changes nothing.
  void LoadCfg(Configure* cfg);

  // What LoadCfg would install, without installing it: `current` updated from `cfg`.
  // A platform that is no longer listed keeps its minimum. Throws as LoadCfg.
  static ClientMinVersion Read(const Configure& cfg, const ClientMinVersion& current);
  void Install(ClientMinVersion versions) { min_version_ = std::move(versions); }

  // Valid until the next load.
  const ClientMinVersion& GetMinVersion() const { return min_version_; }

 private:
  ClientMinVersion min_version_;
};
