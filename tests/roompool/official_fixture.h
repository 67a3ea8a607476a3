#pragma once
// A started room manager on a manual clock with an official club in the database and the
// official rooms' settings written into a configuration of the test's own.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/manual_room_clock.h"
#include "pooled_rooms_fixture.h"
#include "src/ConfigMgr.h"
#include "support/number_lease.h"
#include "support/temp_dir.h"
#include "vantor2/timer_wrapper.h"

namespace roompooltest {

const int kOfficialClub = 900;

class OfficialTest : public PooledRoomsTest {
 protected:
  void SetUp() override {
    PooledRoomsTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, endpoints().mysql_database, {"club"});
    // Only an open club of type 1 is the official club.
    Sql("INSERT INTO club (club_id, club_name, club_type, club_stat) VALUES (899, 'closed', 1, 0),"
        " (900, 'official', 1, 1), (901, 'private', 0, 1)");
  }
  void TearDown() override {
    mgr_.reset();
    ConfigMgr::Destroy();
    PooledRoomsTest::TearDown();
  }

  // Loads the example configuration with its `club` element replaced by `club_attributes`.
  void Configure(const std::string& club_attributes) {
    const char* source = std::getenv("VANTOR_SOURCE_DIR");  // set by ctest
    const std::string config = std::string(source != nullptr ? source : "../..") + "/config/";
    std::string cfg = ReadFile(config + "cfg.xml");
    cfg = std::regex_replace(cfg, std::regex("<club [^>]*/>"), "<club " + club_attributes + "/>");
    dir_.Write("cfg.xml", cfg);
    dir_.Write("global.xml", ReadFile(config + "global.xml"));
    testsupport::ScopedWorkingDir in(dir_.path());
    ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
  }

  // Sets the manual clock to local time `wall` (before StartOn; default 2026-12-13 10:00).
  void ClockAt(time_t wall) { clock_impl_.emplace(wall); }

  // Starts a manager with `rooms` rooms on the manual clock (of the stand-in kind unless
  // `register_kind` registers the game's own).
  void StartOn(int rooms, int play_type = kHoldem,
               const std::function<void()>& register_kind = nullptr) {
    if (!clock_impl_) clock_impl_.emplace();
    clock_ = &*clock_impl_;
    Start(rooms, play_type, Ascending(), register_kind);
  }

  // Moves the clock and fires the manager's timers that fell due.
  void Advance(long long seconds) {
    clock_impl_->AdvanceSeconds(seconds);
    mgr_->timers().FireDue();
  }

  // The official club's rooms in use, by number.
  std::vector<RecordRoom*> OfficialRooms() {
    std::vector<RecordRoom*> rooms;
    for (int number : mgr_->GetMyRooms(kOfficialClub)) {
      rooms.push_back(static_cast<RecordRoom*>(mgr_->GetRoomObject(number)));
    }
    return rooms;
  }
  static std::string NameOf(RoomInterface* room) {
    return room->GetPlayType().m_dezhou().m_room_name();
  }
  RecordRoom* Named(const std::string& name) {
    for (RecordRoom* room : OfficialRooms()) {
      if (NameOf(room) == name) return room;
    }
    ADD_FAILURE() << "no official room " << name;
    return nullptr;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (RecordRoom* room : OfficialRooms()) names.push_back(NameOf(room));
    return names;
  }

  // Ascending room numbers in order of allocation, from a block of the test process's own (the
  // block room number tests draw from too).
  static RoomNumbers::Draw Ascending() {
    return [next = 100000 + testsupport::ProcessSlot() * 200]() mutable { return ++next; };
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::optional<roomtest::ManualRoomClock> clock_impl_;
  testsupport::TempDir dir_;
};

}  // namespace roompooltest
