/*
 * Stands between MySQL clients and the real server and spoils chosen queries: an answer is lost,
 * or a query is held back or left without an answer. One thread, `Run`, polls the sockets of the
 * links, passes bytes on and, through `OnClientBytes` and `OnServerBytes`, follows the protocol
 * far enough to spot a query and the end of its answer. The test's thread sets faults and
 * reachability under `mutex_`, wakes the loop through the pipe `wake_` where it must act at once,
 * and waits on `changed_`. `links_` belongs to the relay thread until that is joined.
 */
#include "support/mysql_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace testsupport {
namespace {

constexpr unsigned char kComQuery = 0x03;
// A client with this capability gets no EOF packet between the columns and the rows, and its
// result set ends in an OK packet starting with 0xfe.
constexpr uint32_t kClientDeprecateEof = 1u << 24;
constexpr uint16_t kMoreResultsExist = 0x0008;

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A length-encoded integer of the protocol at `*at`, which moves past it.
uint64_t LengthEncoded(const std::string& p, size_t* at) {
  if (*at >= p.size()) return 0;
  const unsigned char first = static_cast<unsigned char>(p[*at]);
  size_t bytes = 0;
  if (first < 0xfb) {
    ++*at;
    return first;
  }
  // The first byte says how many bytes follow, lowest first: fc 2c 01 gives 0x012c = 300 and moves
  // `*at` on by 3. Bytes cut off by the end of the packet count as zero.
  if (first == 0xfc) bytes = 2;
  if (first == 0xfd) bytes = 3;
  if (first == 0xfe) bytes = 8;
  uint64_t value = 0;
  for (size_t i = 0; i < bytes && *at + 1 + i < p.size(); ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(p[*at + 1 + i])) << (8 * i);
  }
  *at += 1 + bytes;
  return value;
}

uint16_t Le16(const std::string& p, size_t at) {
  // A packet too short yields 0, which has no "more results" flag and so reads as the end of an
  // answer.
  if (at + 1 >= p.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(p[at]) |
                               (static_cast<unsigned char>(p[at + 1]) << 8));
}

// The server status of an OK packet (first byte 0x00, or 0xfe ending a result set when the
// client does without EOF packets).
uint16_t OkStatus(const std::string& p) {
  // Payload 00 01 00 0a 00 has one affected row, insert id 0 and status 0x000a, in which 0x0008
  // announces a further result.
  size_t at = 1;
  LengthEncoded(p, &at);  // affected rows
  LengthEncoded(p, &at);  // last insert id
  return Le16(p, at);
}

// Cuts the complete packets off the front of `bytes`, whole (header included).
std::vector<std::string> Packets(std::string* bytes) {
  // A packet is a 3-byte length, lowest byte first, a sequence number and the payload. TCP may
  // split it anywhere, so an incomplete one stays in `bytes` for the next read: a header of 05 00
  // 00 00 needs 9 bytes in all.
  std::vector<std::string> packets;
  while (bytes->size() >= 4) {
    const size_t length = static_cast<unsigned char>((*bytes)[0]) |
                          (static_cast<unsigned char>((*bytes)[1]) << 8) |
                          (static_cast<unsigned char>((*bytes)[2]) << 16);
    if (bytes->size() < 4 + length) break;
    packets.push_back(bytes->substr(0, 4 + length));
    bytes->erase(0, 4 + length);
  }
  return packets;
}

// Follows a server's answer to one query, packet by packet, to its end: the last result of
// the text (no "more results" flag) or an error, which ends a multi-statement text.
class AnswerEnd {
 public:
  explicit AnswerEnd(bool deprecate_eof) : deprecate_eof_(deprecate_eof) {}

  // Takes one packet's payload; true once the answer is complete.
  bool Take(const std::string& p) {
    if (p.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(p[0]);
    switch (state_) {
      case kFirst:
        if (first == 0x00) return (OkStatus(p) & kMoreResultsExist) == 0;
        if (first == 0xff || first == 0xfb) return true;
        {
          size_t at = 0;
          columns_ = LengthEncoded(p, &at);
        }
        state_ = kColumns;
        return false;
      case kColumns:
        if (--columns_ == 0) state_ = deprecate_eof_ ? kRows : kColumnsEnd;
        return false;
      case kColumnsEnd:
        state_ = kRows;
        return false;
      case kRows:
        if (first == 0xff) return true;
        // A row can begin with 0xfe too, as the mark of an 8-byte length, but such a value fills a
        // packet of at least 0xffffff bytes; a shorter one ends the result. In an EOF packet the
        // status sits at offset 3, behind the marker and two bytes of warnings.
        if (first == 0xfe && p.size() < 0xffffff) {
          const uint16_t status = deprecate_eof_ ? OkStatus(p) : Le16(p, 3);
          if ((status & kMoreResultsExist) == 0) return true;
          state_ = kFirst;
        }
        return false;
    }
    return false;
  }

 private:
  enum State { kFirst, kColumns, kColumnsEnd, kRows };
  State state_ = kFirst;
  uint64_t columns_ = 0;
  bool deprecate_eof_;
};

}  // namespace

// One client connection paired with its own connection to the server. `client` may be closed while
// `server` lives on, so that a statement under way reaches its end; `arming` and `armed_no` tell
// which armed fault the answer belongs to when it completes.
struct MySqlRelay::Link {
  int client = -1;  // -1 once the client is gone
  int server = -1;
  std::string from_client;  // bytes not yet cut into packets
  std::string to_server;
  std::string to_client;
  bool handshake_seen = false;
  bool deprecate_eof = false;
  // The fault that hit a query of this link, while it lasts.
  bool faulted = false;
  Fault fault = Fault::kLoseAnswer;
  uint64_t arming = 0;     // the arming of that fault
  size_t armed_no = 0;     // and its place in it
  bool then_refuse = false;
  std::string held;                    // kHoldQuery: the query not sent yet
  // When the client of a stalled or held query gives up (GiveUpStalledAfter); none: never.
  std::chrono::steady_clock::time_point gives_up = std::chrono::steady_clock::time_point::max();
  std::string from_server;             // the swallowed answer, not yet cut into packets
  std::unique_ptr<AnswerEnd> answer;   // set while the swallowed answer is followed
};

MySqlRelay::MySqlRelay(std::string host, int port) : host_(std::move(host)), target_port_(port) {}

MySqlRelay::~MySqlRelay() {
  // The order matters: set the flag, wake the poll, join, and close the descriptors once the
  // thread that uses them is gone.
  stop_ = true;
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (auto& link : links_) {
    if (link->client >= 0) close(link->client);
    if (link->server >= 0) close(link->server);
  }
  for (int fd : {listen_fd_, wake_[0], wake_[1]}) {
    if (fd >= 0) close(fd);
  }
}

bool MySqlRelay::Start(std::string* error) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(wake_) != 0) {
    *error = "relay: cannot listen";
    return false;
  }
  port_ = ntohs(addr.sin_port);
  // Accept and the draining of the pipe loop until a call fails; on blocking descriptors that last
  // call would hang the relay thread.
  NonBlocking(listen_fd_);
  NonBlocking(wake_[0]);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void MySqlRelay::Arm(Fault fault, const std::string& marker, int nth, bool then_refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_ = {Armed{fault, marker, nth, then_refuse}};
  hits_ = 0;
  ++arming_;
  answered_ = release_ = false;
}

// Faults strike in order: the countdown of an added one starts once those before it have hit.
// `answered_` is reset, since it stands for the last fault of the list.
void MySqlRelay::ThenArm(Fault fault, const std::string& marker, int nth, bool then_refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_.push_back(Armed{fault, marker, nth, then_refuse});
  answered_ = false;
}

void MySqlRelay::GiveUpStalledAfter(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  give_up_after_ = wait;
}

bool MySqlRelay::Hit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !armed_.empty() && hits_ == armed_.size();
}

bool MySqlRelay::AwaitAnswered() {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return answered_; });
}

void MySqlRelay::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  (void)!write(wake_[1], "x", 1);
}

void MySqlRelay::SetReachable(bool reachable) {
  std::unique_lock<std::mutex> lock(mutex_);
  reachable_ = reachable;
  refuse_new_ = false;
  // Numbers the request, so the wait below ends with a turn of the loop that has read the new
  // value. When the relay is made unreachable, its links are closed by then, unless the 5 seconds
  // run out first.
  const uint64_t asked = ++reach_asked_;
  (void)!write(wake_[1], "x", 1);
  changed_.wait_for(lock, std::chrono::seconds(5), [this, asked] { return reach_done_ >= asked; });
}

int MySqlRelay::QueriesSeen(const std::string& marker) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int seen = 0;
  for (const std::string& query : queries_) seen += query.find(marker) != std::string::npos;
  return seen;
}

void MySqlRelay::Run() {
  while (!stop_) {
    const auto wait = GiveUpStalled(std::chrono::milliseconds(200));
    // Two fixed entries, then two for each link: link i has its client at 2 + 2 * i and its server
    // at 3 + 2 * i. poll skips a negative descriptor, so a link without a client keeps its places.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (auto& link : links_) {
      const short client = POLLIN | (link->to_client.empty() ? 0 : POLLOUT);
      const short server = POLLIN | (link->to_server.empty() ? 0 : POLLOUT);
      fds.push_back({link->client, link->client >= 0 ? client : short(0), 0});
      fds.push_back({link->server, server, 0});
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0) continue;
    if (fds[0].revents != 0) {
      char drain[64];
      while (read(wake_[0], drain, sizeof(drain)) > 0) {
      }
    }
    bool reachable;
    bool release;
    uint64_t asked;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reachable = reachable_;
      release = release_;
      // A release serves the queries held at this moment; one asked for earlier is used up and
      // does not let a later query through.
      release_ = false;
      asked = reach_asked_;
    }
    // Accept appends links that have no entry in `fds`, so the loop below stops at the count
    // polled.
    const size_t polled = links_.size();
    if (fds[1].revents != 0) Accept();
    std::vector<std::unique_ptr<Link>> kept;
    for (size_t i = 0; i < polled; ++i) {
      Link& link = *links_[i];
      if (release && !link.held.empty()) {
        link.to_server += link.held;
        link.held.clear();
        link.answer = std::make_unique<AnswerEnd>(link.deprecate_eof);
      }
      const bool keep = reachable && Serve(link, fds[2 + 2 * i].revents, fds[3 + 2 * i].revents);
      if (keep) {
        kept.push_back(std::move(links_[i]));
        continue;
      }
      if (link.client >= 0) close(link.client);
      if (link.server >= 0) close(link.server);
    }
    // Links accepted in this turn are served from the next.
    for (size_t i = polled; i < links_.size(); ++i) kept.push_back(std::move(links_[i]));
    links_ = std::move(kept);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reach_done_ = asked;
    }
    changed_.notify_all();
  }
}

void MySqlRelay::Accept() {
  for (;;) {
    const int client = accept(listen_fd_, nullptr, nullptr);
    if (client < 0) return;
    bool reachable;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reachable = reachable_ && !refuse_new_;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* target = nullptr;
    int server = -1;
    if (reachable &&
        getaddrinfo(host_.c_str(), std::to_string(target_port_).c_str(), &hints, &target) == 0) {
      server = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(server, target->ai_addr, target->ai_addrlen) != 0) {
        close(server);
        server = -1;
      }
      freeaddrinfo(target);
    }
    // A client turned away has been accepted already, so it sees its connection close at once
    // instead of waiting for a time-out.
    if (server < 0) {
      close(client);
      continue;
    }
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    NonBlocking(client);
    NonBlocking(server);
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = server;
    links_.push_back(std::move(link));
  }
}

// Returns false when the link is finished and `Run` has to close it. Bytes queued on a side that
// had nothing waiting go out in the next turn, as POLLOUT was not asked for in this one.
bool MySqlRelay::Serve(Link& link, short client_events, short server_events) {
  char buffer[16384];
  if (link.client >= 0 && (client_events & (POLLIN | POLLHUP | POLLERR)) != 0) {
    const ssize_t n = read(link.client, buffer, sizeof(buffer));
    if (n > 0) {
      link.from_client.append(buffer, static_cast<size_t>(n));
      OnClientBytes(link);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      CloseClient(link);
      // A fault still under way keeps the server's side: its statement goes on to its end.
      if (!link.faulted) return false;
    }
  }
  if ((server_events & (POLLIN | POLLHUP | POLLERR)) != 0) {
    const ssize_t n = read(link.server, buffer, sizeof(buffer));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n > 0) {
      if (link.faulted) {
        link.from_server.append(buffer, static_cast<size_t>(n));
        OnServerBytes(link);
        // After a stall the client may still be there: then the link stays and passes later
        // queries on as usual.
        if (link.faulted == false && (link.client < 0 || link.fault == Fault::kLoseAnswer)) {
          return false;  // answered, and nobody is left to serve
        }
      } else if (link.client >= 0) {
        link.to_client.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  if (link.client >= 0 && !link.to_client.empty() && (client_events & POLLOUT) != 0) {
    const ssize_t n = write(link.client, link.to_client.data(), link.to_client.size());
    if (n > 0) link.to_client.erase(0, static_cast<size_t>(n));
  }
  if (!link.to_server.empty() && (server_events & POLLOUT) != 0) {
    const ssize_t n = write(link.server, link.to_server.data(), link.to_server.size());
    if (n > 0) link.to_server.erase(0, static_cast<size_t>(n));
  }
  return link.client >= 0 || link.faulted;
}

void MySqlRelay::OnClientBytes(Link& link) {
  for (std::string& packet : Packets(&link.from_client)) {
    // Sequence numbers start at 0 with the server's greeting, so the client's reply carries 1; a
    // command starts again at 0, which the query test below relies on.
    const unsigned char sequence = static_cast<unsigned char>(packet[3]);
    if (!link.handshake_seen && sequence == 1 && packet.size() >= 8) {
      // The client's handshake answer starts with its capability flags.
      const uint32_t caps = static_cast<unsigned char>(packet[4]) |
                            (static_cast<unsigned char>(packet[5]) << 8) |
                            (static_cast<unsigned char>(packet[6]) << 16) |
                            (static_cast<uint32_t>(static_cast<unsigned char>(packet[7])) << 24);
      link.deprecate_eof = (caps & kClientDeprecateEof) != 0;
      link.handshake_seen = true;
    }
    const bool query = sequence == 0 && packet.size() > 4 &&
                       static_cast<unsigned char>(packet[4]) == kComQuery;
    bool hit = false;
    Fault fault = Fault::kLoseAnswer;
    std::chrono::milliseconds give_up_after{0};
    if (query) {
      const std::string text = packet.substr(5);
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.push_back(text);
      if (hits_ < armed_.size()) {
        Armed& armed = armed_[hits_];
        // The countdown falls on matching queries alone. With nth 2 the first match goes from 2 to
        // 1 and passes, the second reaches 0 and is hit.
        if (text.find(armed.marker) != std::string::npos && --armed.countdown == 0) {
          hit = true;
          fault = armed.fault;
          give_up_after = give_up_after_;
          link.arming = arming_;
          link.armed_no = hits_++;
          link.then_refuse = armed.then_refuse;
          // A held query is answered only when released: nobody may ask before.
          if (fault == Fault::kHoldQuery && armed.then_refuse) refuse_new_ = true;
        }
      }
    }
    if (!hit) {
      link.to_server += packet;
      continue;
    }
    link.faulted = true;
    link.fault = fault;
    // Losing the answer needs no deadline, since the client is cut off when the answer is
    // complete; a wait of 0 leaves the other faults without one.
    if (fault != Fault::kLoseAnswer && give_up_after.count() > 0) {
      link.gives_up = std::chrono::steady_clock::now() + give_up_after;
    }
    if (fault == Fault::kHoldQuery) {
      link.held = packet;
    } else {
      link.to_server += packet;
      link.answer = std::make_unique<AnswerEnd>(link.deprecate_eof);
    }
  }
}

void MySqlRelay::OnServerBytes(Link& link) {
  for (const std::string& packet : Packets(&link.from_server)) {
    if (link.answer == nullptr || !link.answer->Take(packet.substr(4))) continue;
    link.answer.reset();
    link.faulted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A fault of an earlier arming is the last of its own.
      const bool current = link.arming == arming_;
      // With two faults armed, the first has armed_no 0, and 0 + 1 is not 2, so AwaitAnswered goes
      // on waiting; the second, with 1 + 1, ends the wait.
      answered_ = answered_ || !current || link.armed_no + 1 == armed_.size();
      if (current) refuse_new_ = refuse_new_ || link.then_refuse;
    }
    changed_.notify_all();
    if (link.fault == Fault::kLoseAnswer) CloseClient(link);
    return;
  }
}

std::chrono::milliseconds MySqlRelay::GiveUpStalled(std::chrono::milliseconds longest) {
  const auto now = std::chrono::steady_clock::now();
  auto wait = longest;
  for (auto& link : links_) {
    if (link->client < 0 || link->gives_up == std::chrono::steady_clock::time_point::max()) {
      continue;
    }
    if (now >= link->gives_up) {
      // The server's side stays while its statement is under way, as when the client leaves.
      CloseClient(*link);
      continue;
    }
    // Rounded up: with 0.4 ms left, rounding down would give poll 0 and make the loop spin until
    // the deadline.
    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(link->gives_up - now));
  }
  return wait;
}

void MySqlRelay::CloseClient(Link& link) {
  if (link.client < 0) return;
  close(link.client);
  link.client = -1;
  // Nobody is left to read these bytes; closing the server's socket is left to Serve and Run.
  link.to_client.clear();
}

}  // namespace testsupport
