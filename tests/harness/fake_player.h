#pragma once
// A player for room tests: the real Player with its loading, sending and account flags replaced.
// Every message a room sends to it is recorded and parsed strictly (a message missing a required
// field fails the test); its money, read or changed, goes through the player's own operations to
// the installed account store, which room tests replace with a Ledger that records every call.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/Player.h"

namespace roomtest {

class FakePlayer : public Player {
 public:
  // One message the player received.
  struct Message {
    int cmd;
    std::string type;   // full name of the message type; empty for a null message
    std::string bytes;  // serialised
  };
  // Called by Destroy() instead of deleting the player (a robot going back to its pool).
  using Release = std::function<void(FakePlayer*)>;

  FakePlayer(uid_type mid, int32_t type, Release release = nullptr);

  const std::vector<Message>& received() const { return received_; }
  void ClearReceived() { received_.clear(); }
  // How many messages of `cmd` arrived.
  int Count(int cmd) const;
  // The messages of `cmd`, parsed into T (each must parse strictly, unless `cmd` was accepted
  // partial).
  template <typename T>
  std::vector<T> Received(int cmd) const {
    std::vector<T> out;
    const bool partial = any_partial_ || partial_cmds_.count(cmd) > 0;
    for (const Message& m : received_) {
      if (m.cmd != cmd) continue;
      out.emplace_back();
      EXPECT_TRUE(partial ? out.back().ParsePartialFromString(m.bytes)
                          : out.back().ParseFromString(m.bytes))
          << "cmd " << cmd << " as " << m.type;
    }
    return out;
  }
  // From now on messages of `cmd` may leave required fields unset: for a message the room sends
  // partly filled on purpose, whose client reads only the fields set. Other commands stay strict.
  void AcceptPartial(int cmd) { partial_cmds_.insert(cmd); }
  // The same for every command: for a test about something else than what he is told (a flood
  // of requests that mean nothing, say).
  void AcceptAnyPartial() { any_partial_ = true; }
  // The last message of `cmd` parsed into T; fails the test when there is none.
  template <typename T>
  T Last(int cmd) const {
    std::vector<T> all = Received<T>(cmd);
    EXPECT_FALSE(all.empty()) << "no message " << cmd << " to player " << uid_;
    return all.empty() ? T() : all.back();
  }

  // Runs after each message is recorded, as a client or robot reacting to it.
  std::function<void(int cmd)> on_receive;

  // The account as a load would have left it.
  proto::CProtoLoginData& login_data() { return login_data_; }
  void set_bet_rate(int rate) { bet_rate_ = rate; }
  void set_muted(int muted) { muted_ = muted; }
  void AddClub(const club_info_t& club) { clubs_[club.club_id] = club; }

  // Loading and the account flags come from the fields above, never from MySQL.
  int32_t Serialize(bool) override { return 0; }
  int32_t get_bet_rate() override { return bet_rate_; }
  int32_t get_vip() override { return 0; }
  int32_t getMuted() override { return muted_; }
  club_info_t* GetClubInfoByID(int club_id) override;
  bool SendProto(int cmd, google::protobuf::Message* msg) override;
  void Destroy() override;

 private:
  Release release_;
  std::vector<Message> received_;
  std::set<int> partial_cmds_;
  bool any_partial_ = false;
  std::map<int, club_info_t> clubs_;
  int bet_rate_ = 0;
  int muted_ = 0;
};

}  // namespace roomtest
