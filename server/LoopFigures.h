#pragma once
// The event loop's waits on MySQL and Redis, written to the log at a steady pace so that a
// load run (or an operator) can tell how much of the loop's time the data services take:
//
//   loop figures steady_us:<monotonic clock> mysql:<round trips> redis:<round trips>
//   blocked_us:<time spent waiting> mysql_timeouts:<round trips that ran out their time-out>
//   redis_timeouts:<the same> longest_us:<the longest round trip>
//
// Every figure is a total (the longest: the maximum) since start-up; the monotonic clock is the
// system's, so another process on the machine can line the lines up with its own measurements.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

class LoopFigures {
 public:
  // Writes a line every `period` on `ios` from now until destruction; the first at once, the
  // last at destruction.
  LoopFigures(boost::asio::io_service& ios, std::chrono::milliseconds period);
  ~LoopFigures();
  LoopFigures(const LoopFigures&) = delete;
  LoopFigures& operator=(const LoopFigures&) = delete;

  // Writes one line now.
  static void Write();

 private:
  void Next();

  boost::asio::steady_timer timer_;
  std::chrono::milliseconds period_;
};
