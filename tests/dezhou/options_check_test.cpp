// The creation-option check of the hold'em kinds, and their registration.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "dezhou/DeZhouRoomKind.h"
#include "src/RoomKinds.h"

namespace {

// Options the check accepts as they stand, so a case that changes one field shows the effect of
// that field alone. The cases lean on these values: with a maximum multiple of 2, a minimum of 3
// is refused and a minimum of 2 is the equal bound that still passes.
proto::CProtoPlayType Valid() {
  proto::CProtoPlayType options;
  proto::CProtoCommonOption* comm = options.mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(0);
  comm->set_m_aa(false);
  comm->set_m_basescore("1");
  comm->set_m_playercount(6);
  comm->set_m_gameid(23);
  comm->set_m_cost_rate(5);
  proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
  dz->set_m_room_name("t");
  dz->set_m_small_blind("0.5");
  // Counted in minutes: 60 is an hour, and the longest time accepted, 10080, is 7 * 24 * 60.
  dz->set_m_game_time(60);
  dz->set_m_min_multiple(1);
  dz->set_m_max_multiple(2);
  dz->set_m_gold_type(0);
  return options;
}

// Runs a table of edits, each on its own copy of the valid options, and compares the check's code:
// 0 accepts and -82 refuses. Limits are tried from both sides where they matter, such as a fee
// rate of 100 against 101.
TEST(DeZhouOptionsTest, RefusesWhatARoomCannotPlay) {
  using Edit = std::function<void(proto::CProtoPlayType&)>;
  struct Case {
    const char* what;
    Edit edit;
    int32_t expected;
  };
  auto sb = [](const char* text) {
    return [text](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_small_blind(text); };
  };
  auto ante = [](const char* text) {
    return [text](proto::CProtoPlayType& o) { o.mutable_m_comm()->set_m_basescore(text); };
  };
  // Turns the table into a gold room first and then applies the given edit, so one case can
  // combine both changes.
  auto gold = [](Edit then) {
    return [then](proto::CProtoPlayType& o) {
      o.mutable_m_dezhou()->set_m_gold_type(1);
      then(o);
    };
  };
  // The multiples are numeric fields, so these values are set directly; the blind and the ante are
  // text and get theirs as the words "inf" and "nan".
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"valid", [](proto::CProtoPlayType&) {}, 0},
      {"no ante", ante(""), 0},
      {"ante 0", ante("0"), 0},
      {"small blind 0", sb("0"), -82},
      {"small blind below a tenth", sb("0.05"), -82},
      {"negative small blind", sb("-1"), -82},
      {"small blind not a number", sb("abc"), -82},
      {"small blind with junk", sb("1x"), -82},
      {"small blind infinite", sb("inf"), -82},
      {"small blind nan", sb("nan"), -82},
      {"empty small blind", sb(""), -82},
      {"negative ante", ante("-1"), -82},
      {"ante nan", ante("nan"), -82},
      {"fee rate 0", [](proto::CProtoPlayType& o) { o.mutable_m_comm()->set_m_cost_rate(0); }, 0},
      {"fee rate 100", [](proto::CProtoPlayType& o) { o.mutable_m_comm()->set_m_cost_rate(100); }, 0},
      {"fee rate 101", [](proto::CProtoPlayType& o) { o.mutable_m_comm()->set_m_cost_rate(101); }, -82},
      {"fee rate -1", [](proto::CProtoPlayType& o) { o.mutable_m_comm()->set_m_cost_rate(-1); }, -82},
      {"game time 0", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_game_time(0); }, -82},
      {"game time a week", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_game_time(10080); }, 0},
      {"game time over a week", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_game_time(10081); }, -82},
      {"min above max", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_min_multiple(3); }, -82},
      {"min equals max", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_min_multiple(2); }, 0},
      {"min 0", [](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_min_multiple(0); }, -82},
      {"max infinite", [inf](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_max_multiple(inf); }, -82},
      {"min nan", [nan](proto::CProtoPlayType& o) { o.mutable_m_dezhou()->set_m_min_multiple(nan); }, -82},
      {"gold room, fraction blind", gold(sb("0.5")), -82},
      {"gold room, fraction ante", gold([](proto::CProtoPlayType& o) {
         // The blind is made whole first. The valid options' 0.5 is refused in a gold room by
         // itself, which would hide whether the ante of 0.5 is refused too.
         o.mutable_m_dezhou()->set_m_small_blind("1");
         o.mutable_m_comm()->set_m_basescore("0.5");
       }), -82},
      {"gold room, whole amounts", gold(sb("2")), 0},
  };
  for (const Case& c : cases) {
    proto::CProtoPlayType options = Valid();
    c.edit(options);
    EXPECT_EQ(c.expected, CheckDeZhouOptions(options)) << c.what;
  }
}

// Goes through the registry instead of calling the check directly: a good and a bad set of options
// must give the same codes under both play types.
TEST(DeZhouOptionsTest, BothPlayTypesAreRegisteredWithTheCheck) {
  RegisterDeZhouRoomKinds();
  proto::CProtoPlayType bad = Valid();
  bad.mutable_m_dezhou()->set_m_small_blind("0");
  for (int play_type : {23, 24}) {
    EXPECT_TRUE(RoomKinds::Has(play_type));
    EXPECT_EQ(0, RoomKinds::CheckOptions(play_type, Valid()));
    EXPECT_EQ(-82, RoomKinds::CheckOptions(play_type, bad));
  }
  // The registry outlives this test, so both kinds are taken out again.
  RoomKinds::Unregister(23);
  RoomKinds::Unregister(24);
}

}  // namespace
