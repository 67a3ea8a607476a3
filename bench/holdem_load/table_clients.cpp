/*
 * Drives each table through a chain of answers: Open posts the creations, and OnPacket reacts to
 * each delivery by posting the next request, from creation to joins, buy-ins, the start and then a
 * call per turn. No thread waits for a table; its progress lives in its Table entry and in
 * pending_. The gateway's thread writes this state while other threads poll or measure it, so both
 * sides take mu_. A refusal is only recorded, and the caller has to poll Failure to notice it.
 */
#include "table_clients.h"

#include <thread>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "tools/table_creation.h"
#include "tools/scripted_client.h"

TableClients::TableClients(standin::StandInGateway* gateway, const Layout& layout)
    : gateway_(gateway), layout_(layout), tables_(static_cast<size_t>(layout.tables)) {}

// The handler captures this, so it must be gone before the members are.
TableClients::~TableClients() { gateway_->set_client_handler(nullptr); }

void TableClients::Open(std::chrono::milliseconds spread) {
  // One past the last member id: 10 tables of 6 seats from 600000 give 600070.
  const int last = layout_.first_mid + layout_.tables * (layout_.seats + 1);
  gateway_->set_client_handler(
      [this, last](const standin::Delivery& delivery, Clock::time_point arrival) {
        // One delivery can name several recipients; each of ours handles it as a packet of his
        // own.
        for (int mid : delivery.head.dst().id()) {
          if (mid >= layout_.first_mid && mid < last) OnPacket(delivery, mid, arrival);
        }
      });
  // Buy-ins of 200 to 20000 without approval; no table closes within a run.
  standin::TableCreation options;
  options.club = layout_.club;
  options.seats = layout_.seats;
  options.name = "load";
  options.game_minutes = 24 * 60;
  options.max_multiple = 100;
  options.approval = false;
  const proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(options);
  const Clock::time_point first = Clock::now();
  for (int table = 0; table < layout_.tables; ++table) {
    // Each send time is counted from the first, so a late send does not push back the rest: with
    // 20 s over 100 tables, table 50 goes out at 10 s. The sleep comes before the lock, leaving
    // the handler free to run meanwhile.
    std::this_thread::sleep_until(first + spread * table / layout_.tables);
    std::lock_guard<std::mutex> lock(mu_);
    Send(CreatorOf(table), proto::ReqCreateCsRoom, &create);
  }
}

void TableClients::OnPacket(const standin::Delivery& delivery, int mid, Clock::time_point arrival) {
  const int table_no = TableOf(mid);
  const int creator = CreatorOf(table_no);
  std::lock_guard<std::mutex> lock(mu_);
  Table& table = tables_[static_cast<size_t>(table_no)];
  switch (delivery.cmd) {
    case proto::RspCreateCsRoom: {
      proto::CProtoRspCreateCsRoom created;
      if (!delivery.As(&created) || created.m_errorcode() != 0) {
        return Fail("creation refused: " + std::to_string(created.m_errorcode()));
      }
      table.room_id = created.room_id();
      proto::CProtoReqJoinRoom join;
      join.set_desk_id(table.room_id);
      standin::FillClientVersion(join.mutable_m_clientversion());
      for (int player = creator + 1; player <= creator + layout_.seats; ++player) {
        Send(player, proto::ReqJoinRoom, &join);
      }
      return;
    }
    case proto::RspJoinRoom: {
      if (mid == creator) return;  // his entry at the creation: he hosts without a seat
      proto::CProtoRspJoinRoom joined;
      if (!delivery.As(&joined) || joined.m_errorcode() != 0) {
        return Fail("entry refused: " + std::to_string(joined.m_errorcode()));
      }
      return BuyIn(mid);
    }
    case proto::RspApplyScoreBoard: {
      proto::CProtoRspApplyScoreBoard applied;
      if (!delivery.As(&applied) || applied.err() != 0) {
        return Fail("buy-in refused: " + std::to_string(applied.err()));
      }
      // An accepted buy-in needs no reply here; the seating notice moves the table on.
      return;
    }
    case proto::NotifyPlayerSitDown: {
      proto::CProtoNotifyPlayerSitDown seated;
      // Only the seated player's own copy counts, or one seating would be counted once per
      // recipient.
      if (!delivery.As(&seated) || seated.mid() != mid) return;
      if (seated.err() != 0) return Fail("not seated: " + std::to_string(seated.err()));
      if (++table.seated < layout_.seats || table.started) return;
      table.started = true;
      ++started_;
      proto::CProtoReqStartNewGame start;
      return Send(creator, proto::ReqStartNewGame, &start);
    }
    case proto_dezhou::RspUserOperationDZ: {
      proto_dezhou::CProtoReqFlowDZ call;
      // Stamped before the send, so the round trip includes posting the call.
      pending_[mid] = Clock::now();
      return Send(mid, proto_dezhou::ReqFlowDZ, &call);
    }
    case proto_dezhou::NotifyFlowDZ: {
      auto sent = pending_.find(mid);
      if (sent == pending_.end()) return;
      // A call sent before the measurement began is left out, but its entry is still erased below.
      if (measuring_ && sent->second >= measure_from_) {
        round_trips_.push_back(
            std::chrono::duration<double, std::micro>(arrival - sent->second).count());
      }
      pending_.erase(sent);
      return;
    }
    case proto_dezhou::NotifyCalScoreDZ:
      if (mid != creator) return;
      ++hands_;
      if (measuring_) {
        ++table.hands;
        settled_.push_back(arrival);
      }
      return;
    default:
      return;
  }
}

void TableClients::BuyIn(int mid) {
  proto::CProtoReqApplyScoreBoard buy_in;
  buy_in.set_gold(layout_.buy_in);
  Send(mid, proto::ReqApplyScoreBoard, &buy_in);
}

// The caller holds mu_, which is not recursive, so neither this nor Fail may lock it.
void TableClients::Send(int mid, int cmd, const google::protobuf::MessageLite* message) {
  if (!gateway_->Post(common::emEpType_Client, mid, cmd, message)) {
    Fail("request " + std::to_string(cmd) + " does not fit a packet");
  }
}

void TableClients::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

int TableClients::Started() const {
  std::lock_guard<std::mutex> lock(mu_);
  return started_;
}

int64_t TableClients::Hands() const {
  std::lock_guard<std::mutex> lock(mu_);
  return hands_;
}

std::string TableClients::Failure() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failure_;
}

// pending_ is kept, since calls under way still await their notices; measure_from_ sorts them out.
void TableClients::StartMeasuring() {
  std::lock_guard<std::mutex> lock(mu_);
  measuring_ = true;
  measure_from_ = Clock::now();
  round_trips_.clear();
  settled_.clear();
  for (Table& table : tables_) table.hands = 0;
}

// Copies everything under one lock, so the length and the counts belong to the same moment.
// Measuring goes on afterwards.
TableClients::Figures TableClients::Measured() const {
  std::lock_guard<std::mutex> lock(mu_);
  Figures figures;
  figures.seconds = std::chrono::duration<double>(Clock::now() - measure_from_).count();
  figures.round_trips = round_trips_;
  figures.settled = settled_;
  for (const Table& table : tables_) {
    figures.hands += table.hands;
    figures.idle_tables += table.hands == 0 ? 1 : 0;
  }
  return figures;
}
