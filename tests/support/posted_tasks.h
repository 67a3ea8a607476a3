#pragma once
// Tasks that a component running threads of its own hands "the event loop" (a watch's catch-up,
// a store back), kept until the test runs them on its own thread, as the loop would.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "support/eventually.h"

namespace testsupport {

class PostedTasks {
 public:
  // What to give the component as its poster: callable from any thread; this object must
  // outlive every call of it.
  std::function<void(std::function<void()>)> Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(task));
    };
  }

  // Runs what was handed, in order, waiting for the first task a few seconds at most; false
  // when nothing came.
  bool RunPosted() {
    if (!Eventually([&] { return !Empty(); })) return false;
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks.swap(tasks_);
    }
    for (const auto& task : tasks) task();
    return true;
  }

  // Whether nothing waits to be run.
  bool Empty() {
    std::lock_guard<std::mutex> lock(mu_);
    return tasks_.empty();
  }

 private:
  std::mutex mu_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace testsupport
