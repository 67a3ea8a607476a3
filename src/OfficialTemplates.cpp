/*
 * Turns the configured small blinds into a map of room templates under running indexes. BuildFund
 * and BuildGold go through their blinds, take the options from TableOptions, which fills in
 * BaseOptions, and pass them to Store, which signs them and writes the named copies. One `next`
 * index runs through the builders of a map, so that none overwrites another's entries. Options
 * that should count in the sign have to be set before Store is called.
 */
#include "src/OfficialTemplates.h"

#include <cstdlib>
#include <vector>

#include "Common/boost_md5.h"
#include "Common/helper.h"
#include "src/ConfigMgr.h"

namespace {

const int kHoldem = 23;
const int kOmaha = 24;
const int kBigPineapple = 25;
const int kOfficialClubType = 1;
const int kGameTime = 360;  // seconds a fund or gold session runs
const int kHundredSeats = 5;
const int kHundredCostRate = 5;

bool IsHoldemLike(int32_t play_type) { return play_type == kHoldem || play_type == kOmaha; }

std::string TypeName(int32_t play_type) {
  if (play_type == kOmaha) return "Omaha";
  if (play_type == kBigPineapple) return "OFC";
  return "";
}

// "1.0-2.0" for a small blind of 1 (hold'em-like), "1.0" on Big Pineapple.
std::string NamePrefix(int32_t play_type, const decimal_double& sb) {
  if (play_type == kBigPineapple) return sb.str(1);
  return sb.str(1) + "-" + (sb * 2).str(1);
}

// "0.5,1" gives the blinds 0.5 and 1, in list order; the order matters, as BuildFund takes the
// level from it. A piece that is not a number becomes 0, as atof has it.
std::vector<decimal_double> SmallBlinds(const std::string& list) {
  std::vector<std::string> pieces;
  SPLITSTR(list, pieces, ',');
  std::vector<decimal_double> blinds;
  for (const std::string& piece : pieces) blinds.emplace_back(std::atof(piece.c_str()));
  return blinds;
}

// The options every official template shares.
proto::CProtoPlayType BaseOptions(int32_t play_type, int32_t club_id) {
  proto::CProtoPlayType options;
  proto::CProtoCommonOption* comm = options.mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_aa(false);
  comm->set_m_roundcount(0);
  comm->set_m_gameid(play_type);
  comm->set_m_club_id(club_id);
  comm->set_m_club_type(kOfficialClubType);
  proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
  dz->set_m_game_time(kGameTime);
  dz->set_m_allow_enter(false);
  dz->set_m_checkgps(false);
  dz->set_m_checkip(false);
  dz->set_m_think_time(0);
  return options;
}

// A fund (gold false) or gold table of `seats` seats at small blind `sb`.
proto::CProtoPlayType TableOptions(int32_t play_type, int32_t club_id, const decimal_double& sb,
                                   int seats, bool ante, bool gold) {
  proto::CProtoPlayType options = BaseOptions(play_type, club_id);
  const std::string s = sb.str(1);
  const bool pineapple = play_type == kBigPineapple;
  proto::CProtoCommonOption* comm = options.mutable_m_comm();
  // The base score carries the ante. It is the one option in which an ante table differs from the
  // plain table of the same blind and seats, and so what gives the two different signs.
  comm->set_m_basescore(pineapple || ante ? s : "0.0");
  comm->set_m_playercount(seats);
  proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
  dz->set_m_small_blind(s);
  dz->set_m_min_multiple(pineapple ? 1.0f : 0.5f);
  // The range is 1 to 10 on Big Pineapple, 0.5 to 5 on other gold tables and 0.5 to 2 on other
  // fund tables.
  dz->set_m_max_multiple(pineapple ? 10.0f : (gold ? 5.0f : 2.0f));
  if (pineapple) {
    dz->set_m_min_bubi(0.4f);
  } else {
    dz->set_m_insurance(true);
  }
  dz->set_m_gold_type(gold ? 1 : 0);
  return options;
}

// Stores `copies` copies of the template from index `next` on, named by `name(n)` with n
// counting on from `counter`.
template <typename Name>
void Store(OfficialClubInfo& info, int32_t& next, proto::CProtoPlayType options, int copies,
           int& counter, Name name) {
  pt_club::CProtoOfficialClubRoom_CProtoItem item;
  // Signed while the options have no room name yet: signed inside the loop, each copy would get a
  // sign of its own and the copies could no longer be counted as one template.
  item.set_md5_sign(official::Sign(options));
  for (int i = 0; i < copies; ++i) {
    // `counter` is the caller's and goes on from call to call: at 2 on entry, two copies are named
    // with 3 and 4. `options` is this function's own copy, so the caller's stays without a name.
    options.mutable_m_dezhou()->set_m_room_name(name(++counter));
    *item.mutable_room_options() = options;
    info.auto_rooms_[next++] = item;
  }
}

// With Omaha, blinds "0.5,1" and 2 copies, blind 0.5 gives 4 entries (8 seats, with and without
// ante) and blind 1 gives 8 (6 and 8 seats, each with and without ante): indexes 0 to 11. A play
// type without seat counts here gets no fund templates.
void BuildFund(OfficialClubInfo& info, int32_t& next, const OfficialRoomSettings& st) {
  std::vector<int> seat_counts;
  std::vector<bool> antes{false};
  if (st.play_type == kOmaha) seat_counts = {6, 8};
  if (st.play_type == kHoldem) seat_counts = {6, 9};
  if (st.play_type == kBigPineapple) seat_counts = {3};
  if (IsHoldemLike(st.play_type)) antes = {false, true};
  const std::string type = TypeName(st.play_type);
  int level = 0;
  for (const decimal_double& sb : SmallBlinds(st.fund_small_blinds)) {
    // The level is the blind's place in the list, from 1. Reordering the setting therefore changes
    // the levels and, with them, the signs.
    ++level;
    // Numbering starts anew for each blind and runs on over its seat counts and antes. With 2
    // copies, Omaha at blind 1 has 1 and 2 for six seats plain, 3 and 4 for six seats with ante,
    // then 5 to 8 for eight seats.
    int counter = 0;
    const std::string prefix = NamePrefix(st.play_type, sb);
    const std::string letter = official::SmallBlindLetter(sb);
    for (int seats : seat_counts) {
      if (IsHoldemLike(st.play_type) && seats == 6 && sb < decimal_double(1)) continue;
      for (bool ante : antes) {
        proto::CProtoPlayType options =
            TableOptions(st.play_type, info.club_id_, sb, seats, ante, false);
        options.mutable_m_dezhou()->set_m_level(level);
        std::string head = prefix + " " + type + " " + letter;
        if (ante) {
          // The hold'em type name is empty, so its second space is left out: "1.0-2.0 (1.0) A3",
          // against "1.0-2.0 (1.0) Omaha A3".
          head = prefix + " (" + sb.str(1) + ") " + type + (st.play_type == kHoldem ? "" : " ") +
                 letter;
        }
        Store(info, next, options, st.rooms_per_template, counter,
              [&head](int n) { return head + std::to_string(n); });
      }
    }
  }
}

void BuildGold(OfficialClubInfo& info, int32_t& next, const OfficialRoomSettings& st) {
  const int seats =
      st.play_type == kOmaha ? 8 : (st.play_type == kBigPineapple ? 3 : 9);
  const std::string type = TypeName(st.play_type);
  for (const decimal_double& sb : SmallBlinds(st.gold_small_blinds)) {
    proto::CProtoPlayType options =
        TableOptions(st.play_type, info.club_id_, sb, seats, false, true);
    // The setting works in reverse: false turns the address check on. This replaces the false that
    // BaseOptions put there.
    options.mutable_m_dezhou()->set_m_checkip(!st.check_ip);
    // Fund levels start at 1, so no fund template has level 0.
    options.mutable_m_dezhou()->set_m_level(0);
    const std::string head =
        NamePrefix(st.play_type, sb) + " " + type + " " + official::SmallBlindLetter(sb);
    // Gold numbering starts at 1 again, with the same head as the plain fund table of that blind,
    // so a name alone does not tell the two apart; the gold type does.
    int counter = 0;
    Store(info, next, options, st.rooms_per_gold_template, counter,
          [&head](int n) { return head + std::to_string(n); });
  }
}

}  // namespace

int OfficialClubInfo::GetOfficialClubRoomCountOneType(const std::string& sign) const {
  int count = 0;
  // Counts by sign alone: a blind listed twice among the gold ones gives equal options, hence one
  // sign, and the copies of both are counted together.
  for (const auto& [index, item] : auto_rooms_) count += item.md5_sign() == sign ? 1 : 0;
  return count;
}

OfficialRoomSettings OfficialRoomSettings::FromConfig(int32_t play_type) {
  const ConfigMgr& cfg = *ConfigMgr::getInstance();
  OfficialRoomSettings st;
  st.play_type = play_type;
  st.fund_small_blinds = cfg.GetOfficialCreateRoomSb();
  st.gold_small_blinds = cfg.GetOfficialCreateGoldRoomSb();
  st.rooms_per_template = cfg.GetOfficialClubRoomLimitOneType();
  st.rooms_per_gold_template = cfg.GetOfficialClubRoomLimitOneTypeGold();
  st.check_ip = cfg.OfficialClubRoomCheckIp();
  st.hundred_room_name = cfg.GetOfficialClubHundredRoomName();
  return st;
}

namespace official {

std::string SmallBlindLetter(const decimal_double& small_blind) {
  static const struct {
    double sb;
    const char* letter;
  } kLetters[] = {{0.2, "I"}, {0.5, "J"}, {1, "A"},  {2, "B"},   {5, "C"},
                  {10, "D"},  {25, "E"},  {50, "F"}, {100, "G"}, {200, "H"}};
  for (const auto& entry : kLetters) {
    // Both sides are made from a double in the same way, so a configured "0.2" meets the table's
    // 0.2. The match is exact: a blind of 3 has no letter.
    if (small_blind == decimal_double(entry.sb)) return entry.letter;
  }
  return "";
}

std::string Sign(const proto::CProtoPlayType& options) {
  // The partial form serialises even when required fields are unset. The club id is among the
  // options, so the same table in two clubs has two signs.
  const std::string bytes = options.SerializePartialAsString();
  boost::md5 hash(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return hash.digest().hex_str_value();
}

OfficialClubInfo BuildTemplates(int32_t club_id, const OfficialRoomSettings& settings) {
  OfficialClubInfo info;
  info.club_id_ = club_id;
  int32_t next = 0;
  BuildFund(info, next, settings);
  BuildGold(info, next, settings);
  return info;
}

OfficialClubInfo BuildHundredTemplates(int32_t club_id, const OfficialRoomSettings& settings) {
  OfficialClubInfo info;
  info.club_id_ = club_id;
  int32_t next = 0;
  for (int variant = 0; variant < 2; ++variant) {
    proto::CProtoPlayType options = BaseOptions(settings.play_type, club_id);
    proto::CProtoCommonOption* comm = options.mutable_m_comm();
    comm->set_m_basescore("0.0");
    comm->set_m_playercount(kHundredSeats);
    comm->set_m_cost_rate(kHundredCostRate);
    proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
    dz->set_m_small_blind("0.0");
    dz->set_m_game_time(0);
    dz->set_m_min_multiple(0);
    dz->set_m_max_multiple(0);
    dz->set_m_insurance(false);
    // The variant is both gold type and level, which gives the two templates different signs. With
    // 3 copies, indexes 0 to 2 hold variant 0 and 3 to 5 hold variant 1.
    dz->set_m_gold_type(variant);
    dz->set_m_level(variant);
    int counter = 0;
    Store(info, next, options, settings.rooms_per_template, counter,
          [&settings](int) { return settings.hundred_room_name; });
  }
  return info;
}

}  // namespace official
