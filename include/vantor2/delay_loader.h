#pragma once
// A value loaded on first access, so that data nobody reads costs no query.

#include <functional>
#include <memory>
#include <stdexcept>

namespace vantor2 {

template <typename T>
class DelayLoader {
 public:
  // Fills the value it is handed; true on success.
  using Loader = std::function<bool(T*& data)>;

  explicit DelayLoader(Loader loader) : loader_(std::move(loader)) {}
  DelayLoader(const DelayLoader&) = delete;
  DelayLoader& operator=(const DelayLoader&) = delete;

  // The value, loaded by the first call; the pointer stays valid as long as the loader lives.
  // Throws std::runtime_error when the load fails; the next call then tries again.
  T* Get() {
    if (!data_) {
      T* data = new T();
      if (!loader_(data)) {
        delete data;
        throw std::runtime_error("ASSERT(loader_(data) == false)");
      }
      data_.reset(data);
    }
    return data_.get();
  }
  T& operator*() { return *Get(); }

 private:
  Loader loader_;
  std::unique_ptr<T> data_;  // null until a load has succeeded
};

}  // namespace vantor2
