#pragma once
// A table of room levels (element systemroomcfg). Nothing in this server loads it; the
// records it holds (RoomCfg.h) are the ones that matter.

#include "Common/CfgReader/RoomCfg.h"
#include "vantor2/singleton.h"

class Configure;

class RoomCfgReader : public Singleton<RoomCfgReader, DefaultBuilder<RoomCfgReader>> {
 public:
  RoomCfgReader() = default;

  // Replaces the table with the rows of systemroomcfg in file order; an absent number
  // reads 0. Throws std::invalid_argument ("ASSERT(rooms == nullptr)", or for a row
  // without type) and then changes nothing.
  void LoadCfg(Configure* cfg);

  // Valid until the next load.
  const RoomsCfg& getRoomsCfg() const { return roomscfg_; }

 private:
  RoomsCfg roomscfg_;
};
