/*
 * Stands in for a connected player by keeping what a room sends instead of passing it to a
 * network. SendProto records into received_, which Count and the typed getters of the header read
 * back, and then lets on_receive react.
 */
#include "harness/fake_player.h"

#include <memory>
#include <string>
#include <utility>

namespace roomtest {

FakePlayer::FakePlayer(uid_type mid, int32_t type, Release release)
    : Player(mid, type), release_(std::move(release)) {
  roleinfo_.mid = mid;
  roleinfo_.name = "player" + std::to_string(mid);
  login_data_.set_mid(static_cast<int32_t>(mid));
  login_data_.set_nickname(roleinfo_.name);
}

int FakePlayer::Count(int cmd) const {
  int count = 0;
  for (const Message& m : received_) count += m.cmd == cmd ? 1 : 0;
  return count;
}

bool FakePlayer::SendProto(int cmd, google::protobuf::Message* msg) {
  Message got{cmd, "", ""};
  if (msg != nullptr) {
    got.type = msg->GetTypeName();
    // Partial serialising keeps a message with missing required fields, so it is still recorded
    // and the strict parse below can report it.
    got.bytes = msg->SerializePartialAsString();
    // The client parses strictly: what does not parse into its own type never arrives.
    std::unique_ptr<google::protobuf::Message> parsed(msg->New());
    EXPECT_TRUE(any_partial_ || partial_cmds_.count(cmd) > 0 || parsed->ParseFromString(got.bytes))
        << "message " << cmd << " (" << got.type << ") to player " << uid_
        << " misses required fields: " << msg->InitializationErrorString();
  }
  received_.push_back(std::move(got));
  // Called after the message is stored, so the callback already finds it in received_ and may
  // cause further sends.
  if (on_receive) on_receive(cmd);
  return true;
}

void FakePlayer::Destroy() {
  if (release_) {
    Release release = release_;  // the call may free this player, its members included
    release(this);
  } else {
    // Without a release function the player must have been created with new.
    delete this;
  }
}

// The pointer leads into clubs_ itself, so a caller's change to it stays; an unknown club gives
// null.
FakePlayer::club_info_t* FakePlayer::GetClubInfoByID(int club_id) {
  auto it = clubs_.find(club_id);
  return it == clubs_.end() ? nullptr : &it->second;
}

}  // namespace roomtest
