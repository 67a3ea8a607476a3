#pragma once
// The log lines of requests the server refuses. A client's refused request is his business, not
// a fault of ours: it is logged at WARNING, and at most kLinesPerMinute lines a minute are
// written for one sender, the dispatch's refusals and the rooms' counted together, so that a
// client repeating a refused request cannot fill the disk; the next line written for him says
// how many were not. A request another server sent us and we refuse is a fault of ours: ERROR,
// under the same count.
//
//   REFUSAL_LOG(player) << "not his turn, roomid:" << GetID();
//
// What follows the macro is evaluated only when the line is written. Event-loop thread only.

#include <cstdint>
#include <sstream>

class PlayerInterface;

class RefusalLine {
 public:
  static constexpr int kLinesPerMinute = 5;

  // A line of `function` about a refused request of end point `src_type`/`src_id` (a client
  // when src_type is the client end-point type), open when the sender's count allows a line.
  RefusalLine(int src_type, int64_t src_id, const char* function);
  // A line about a request of the client `mid`.
  RefusalLine(int64_t mid, const char* function);
  // A line about a request of `player` (a client; a robot counts as one).
  RefusalLine(PlayerInterface* player, const char* function);
  RefusalLine(const RefusalLine&) = delete;
  RefusalLine& operator=(const RefusalLine&) = delete;

  // Whether the text is still to be given: true once for an open line.
  bool open() const { return open_; }
  // Where the text goes; valid while the line lives.
  std::ostream& stream() { return text_; }
  // Writes the line (with the count of lines not written before it) and closes it.
  void Write();

  // Forgets every sender's count of lines, as a process starting over would.
  static void ForgetAll();

 private:
  const char* function_;
  bool from_client_ = true;
  bool open_ = false;
  int held_back_ = 0;
  std::ostringstream text_;
};

// REFUSAL_LOG(player) << text;  a refused request of `player`, as RefusalLine writes it; or of
// the client `mid`, or of the end point `src_type`, `src_id`, with the same arguments.
#define REFUSAL_LOG(...) REFUSAL_LOG_AS(__VA_ARGS__, __FUNCTION__)
// The same under a function name given explicitly (last), for a helper that logs on behalf of
// the handler that calls it.
#define REFUSAL_LOG_AS(...)                                                                 \
  for (RefusalLine refusal_line_(__VA_ARGS__); refusal_line_.open(); refusal_line_.Write()) \
  refusal_line_.stream()
