#pragma once
// The client side of a scripted session through a stand-in gateway: players' requests sent as
// the gateway would forward them, and every packet to those players printed for a person to
// follow, decoded when its message type is known. Used by the sessions of `vantor-stand-in
// --session` and by the end-to-end tests that play the same sessions.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "tools/delivery.h"

namespace proto {
class CProtoClientVersion;
class CProtoReqServerRegist;
}

namespace standin {

class StandInGateway;

// Waits at most `limit` for a game server to register at `gateway`, prints its registration
// to `out` and stores it in *regist (may be null). False when none registered in time.
bool WaitForServer(StandInGateway& gateway, std::ostream& out, proto::CProtoReqServerRegist* regist,
                   std::chrono::seconds limit = std::chrono::seconds(60));

// A command's name for printing: its enum name (client or hold'em commands), or the number
// when it has none.
std::string CommandName(int cmd);

// The client version a scripted client reports in its creation and join requests: the
// required texts, empty, which no version check refuses.
void FillClientVersion(proto::CProtoClientVersion* ver);

class ScriptedClient {
 public:
  // Neither `gateway` nor `out` is owned; both must outlive the client. The decoders of the
  // lobby's replies (room creation, joining, leaving, queries, notices, errors) and of what
  // every room sends (entries, seats, buy-in applications, readiness, the start) are known.
  // The client sees only the packets that arrive from now on (Packets).
  ScriptedClient(StandInGateway& gateway, std::ostream& out);

  // Decodes packets of `cmd` as `Message` from now on (a game's own notices).
  template <typename Message>
  void AddDecoder(int cmd) {
    decoders_[cmd] = [] { return std::unique_ptr<google::protobuf::Message>(new Message); };
  }

  // The gateway reports that `mid` logged in (a login reply speaking for him), then the packets
  // that follow within half a second are printed.
  void LogIn(int mid);

  // Sends `request` of `cmd` as the client `mid` and prints it.
  void Send(int mid, int cmd, const google::protobuf::Message& request);

  // Sends like Send, then prints every packet for `mid` until one of `reply_cmd` arrived and
  // returns that reply decoded (null after `limit`, or when its type has no decoder; "(no
  // answer)" is printed only when none came). With
  // `reply_cmd` 0 it prints what arrives within half a second and returns null.
  std::unique_ptr<google::protobuf::Message> Ask(
      int mid, int cmd, const google::protobuf::Message& request, int reply_cmd,
      std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

  // Typed Ask: the reply as `Reply`, or null when none arrived in time.
  template <typename Reply>
  std::unique_ptr<Reply> AskFor(int mid, int cmd, const google::protobuf::Message& request,
                                int reply_cmd,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    AddDecoder<Reply>(reply_cmd);
    std::unique_ptr<google::protobuf::Message> reply = Ask(mid, cmd, request, reply_cmd, limit);
    return std::unique_ptr<Reply>(dynamic_cast<Reply*>(reply.release()));
  }

  // Waits at most `limit` until `mid` has received `count` packets of `cmd` in all (Packets),
  // printing what arrives for him meanwhile. True when they arrived.
  bool AwaitCommand(int mid, int cmd, size_t count,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

  // Prints the packets for `mid` that arrived since the last print.
  void Print(int mid);

  // The packets addressed to `mid` since the client was made, in arrival order: a client made
  // for a later table on a gateway that served an earlier one (a server killed and started
  // again) never takes that table's replies for its own.
  std::vector<Delivery> Packets(int mid) const;

  StandInGateway& gateway() { return gateway_; }
  std::ostream& out() { return out_; }

 private:
  void PrintRequest(int mid, int cmd, const google::protobuf::Message& request);
  // Prints the packets for `mid` not printed yet; true when one of `reply_cmd` (not 0) was
  // among them, whose decoded message (null without a decoder) then goes to *reply.
  bool PrintNew(int mid, int reply_cmd, std::unique_ptr<google::protobuf::Message>* reply);

  StandInGateway& gateway_;
  std::ostream& out_;
  std::map<int, std::function<std::unique_ptr<google::protobuf::Message>()>> decoders_;
  size_t first_;                   // packets the gateway had received before the client was made
  std::map<int, size_t> printed_;  // packets printed so far, by player
};

}  // namespace standin
