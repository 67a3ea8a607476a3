#pragma once
// One process-wide implementation of an interface, installed by the server program at start-up
// (or by a test) and reached by the code that may not include the implementer's folder.
//
//   class LotteryService : public Installed<LotteryService> { ... };
//   LotteryService::Install(&lottery_mgr);   LotteryService::Current()->StopAll();
//
// Event-loop thread only.

template <typename T>
class Installed {
 public:
  // The installed implementation (not owned), or null when none is.
  static T* Current() { return current_; }
  // Installs `impl` (not owned; it must outlive its use; null uninstalls) and answers the one
  // it replaces, so a test can put it back.
  static T* Install(T* impl) {
    T* previous = current_;
    current_ = impl;
    return previous;
  }

 private:
  static inline T* current_ = nullptr;
};
