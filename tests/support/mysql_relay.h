#pragma once
// A TCP relay of a test's own in front of the private MariaDB: the code under test connects to
// the relay's port, and the test makes one chosen query meet a fault the network or a stalled
// server produces, against the real server:
//
//   testsupport::MySqlRelay relay(endpoints.mysql_host, endpoints.mysql_port);
//   ASSERT_TRUE(relay.Start(&error)) << error;
//   config.port = std::to_string(relay.port());          // connect the code under test here
//   relay.Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`");
//   ... the code under test sends its statement: it commits, the client never hears so ...
//   EXPECT_TRUE(relay.Hit());
//
// The relay reads the MySQL protocol only as far as it must: it finds the queries (COM_QUERY)
// in what the client sends, and the end of the server's whole answer to a query (the last
// result of a multi-statement text or procedure call), so that "the statement ran to its end"
// is a fact and not a guess of timing. Every link and fault runs on one thread of its own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class MySqlRelay {
 public:
  enum class Fault {
    // The query runs to its end on the server; its answer is swallowed and the client's link
    // cut once the server has answered all of it: a commit whose answer was lost.
    kLoseAnswer,
    // The query runs on the server; its answer is held back and never delivered, the link left
    // open: the client waits until it gives up (its own read time-out, or GiveUpStalledAfter).
    kStallAnswer,
    // The query is held back before the server sees it (the client waits as above); ReleaseHeld
    // sends it to the server later, on a link the client may have left long ago: a statement of
    // a dead process still in flight.
    kHoldQuery,
  };

  // Relays every connection made to port() to `host`:`port`.
  MySqlRelay(std::string host, int port);
  ~MySqlRelay();  // cuts every link and stops the thread
  MySqlRelay(const MySqlRelay&) = delete;
  MySqlRelay& operator=(const MySqlRelay&) = delete;

  // Listens on 127.0.0.1 (a free port) and starts the thread; false with the reason in *error.
  bool Start(std::string* error);
  int port() const { return port_; }

  // Arms `fault` for the `nth` query from now (1: the next one) whose text contains `marker`;
  // replaces a fault armed before that has not hit yet. With `then_refuse`, once the server has
  // answered that query (a held one: once it is held) no new connection is let through (the
  // client's own link stays until it leaves), so that nobody can ask the database what became
  // of it until SetReachable(true).
  void Arm(Fault fault, const std::string& marker, int nth = 1, bool then_refuse = false);
  // Arms one more fault, after those armed since the last Arm: it counts its queries only once
  // they have all hit, so that faults meet one after another (a statement stalled, then its
  // look-up, then a third held). Hit and AwaitAnswered are then about the last one.
  void ThenArm(Fault fault, const std::string& marker, int nth = 1, bool then_refuse = false);
  // The client of a stalled or held query gives up after `wait`, as a read time-out of that
  // length would: the relay cuts its link then (the server's side goes on as before). The
  // fault's clock is so the relay's, and the client's own read time-out may be as patient as
  // the statements it means to have answered need on a loaded machine. Zero (the default): the
  // client's own time-out is the clock.
  void GiveUpStalledAfter(std::chrono::milliseconds wait);

  // Whether every armed fault has hit its query.
  bool Hit() const;
  // Waits (at most 20 s) until the server has answered the whole of the query the last fault hit
  // (for kHoldQuery: after ReleaseHeld); false when it did not.
  bool AwaitAnswered();
  // kHoldQuery: sends the held query to the server now. Its answer goes nowhere.
  void ReleaseHeld();

  // While unreachable, a new connection is closed at once and every live link is cut: the
  // database cannot be reached at all. Returns once the relay acts so.
  void SetReachable(bool reachable);

  // How many queries whose text contains `marker` reached the relay since Start.
  int QueriesSeen(const std::string& marker) const;

 private:
  struct Link;
  void Run();
  void Accept();
  // Moves what `link` has to move; false when the link is to go.
  bool Serve(Link& link, short client_events, short server_events);
  void OnClientBytes(Link& link);
  void OnServerBytes(Link& link);
  void CloseClient(Link& link);
  // Cuts the clients whose stalled query has been given up, and answers how long the thread
  // may wait for anything else (at most `longest`).
  std::chrono::milliseconds GiveUpStalled(std::chrono::milliseconds longest);

  std::string host_;
  int target_port_;
  int port_ = 0;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // a pipe that wakes the thread when the test changes something

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  struct Armed {
    Fault fault;
    std::string marker;
    int countdown;  // matching queries still to pass before the one it hits
    bool then_refuse;
  };
  std::vector<Armed> armed_;  // in the order they meet their queries
  size_t hits_ = 0;           // how many of them have hit; armed_[hits_] counts now
  uint64_t arming_ = 0;       // Arm calls: a fault of an earlier arming no longer counts
  bool answered_ = false;
  bool release_ = false;
  bool reachable_ = true;
  bool refuse_new_ = false;
  std::chrono::milliseconds give_up_after_{0};
  uint64_t reach_asked_ = 0;  // SetReachable calls, and how many of them the thread acted on
  uint64_t reach_done_ = 0;
  std::vector<std::string> queries_;

  std::vector<std::unique_ptr<Link>> links_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testsupport
