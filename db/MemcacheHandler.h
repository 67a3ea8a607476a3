#pragma once
// The key-value cache client the data layer's legacy operations keep per-player records
// in. The server sets up no cache, so these operations run without one (every get misses
// and every store fails); tests supply an in-memory one.

#include <ctime>
#include <string>

class IMemcacheHandler {
 public:
  virtual ~IMemcacheHandler() = default;
  // True with the stored text in `value` when `key` is present; `value` untouched otherwise.
  virtual bool get(const std::string& key, std::string& value) = 0;
  // Stores `value` under `key` for `expiry_seconds`; whether it was stored.
  virtual bool set(const std::string& key, const std::string& value, time_t expiry_seconds) = 0;
  // Removes `key`; whether it was present and removed.
  virtual bool remove(const std::string& key) = 0;
};
