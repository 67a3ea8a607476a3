#pragma once
// Every packet the fuzzed server sends, taken in place of the gateways: what each player was
// last sent of every command, as his client holds it (the cards he was dealt, the options of
// his turn, an insurance offer), and a digest of the whole stream, by which two runs of one
// input are told apart. Installs itself as the gateway connector's sink for its lifetime.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace google::protobuf {
class Message;
}

namespace dispatchfuzz {

class ClientView {
 public:
  ClientView();
  ~ClientView();
  ClientView(const ClientView&) = delete;
  ClientView& operator=(const ClientView&) = delete;

  // The last message of `cmd` sent to player `mid`, parsed into `out` (partly filled messages
  // accepted); false when none came.
  bool Last(int mid, int cmd, google::protobuf::Message* out) const;
  // When it came: the packet's number (from 1), 0 when none came.
  uint64_t When(int mid, int cmd) const;

  // The packets sent so far, and a digest of their commands, heads and messages.
  uint64_t packets() const { return packets_; }
  uint64_t digest() const { return digest_; }
  // The packets sent so far by command (a broadcast counts once).
  const std::map<int, uint64_t>& sent() const { return sent_; }
  // The Big Pineapple deals of a fantasy hand (thirteen cards or more at once) sent so far.
  uint64_t fantasy_deals() const { return fantasy_deals_; }
  // The hold'em, Omaha and Big Pineapple time extensions refused for want of room cards.
  uint64_t extensions_refused() const { return extensions_refused_; }
  // The hundred-player jackpot prizes (or shares of one) awarded to the six players, as the
  // award notices name them; a system banker's prize is not among them.
  uint64_t players_jackpot_prizes() const { return players_jackpot_prizes_; }

 private:
  struct Kept {
    uint64_t when = 0;
    std::string message;
  };
  std::map<std::pair<int, int>, Kept> last_;  // (mid, cmd) -> the last one
  std::map<int, uint64_t> sent_;
  uint64_t fantasy_deals_ = 0;
  uint64_t extensions_refused_ = 0;
  uint64_t players_jackpot_prizes_ = 0;
  uint64_t packets_ = 0;
  uint64_t digest_ = 14695981039346656037ull;  // FNV-1a offset basis
};

}  // namespace dispatchfuzz
