#pragma once
// The official club's room templates: the table options that the room manager opens its
// own rooms with, built from the small blinds and limits of the configuration.
//
// A template is the options of one kind of room and its sign, the MD5 of the serialised
// options without the room name; every room opened from a template keeps the sign, which
// is how the manager finds the rooms of one template. A template is stored once per room
// the configuration asks for, each copy with its own name ("1.0-2.0 Omaha A1").

#include <cstdint>
#include <map>
#include <string>

#include "Common/club.pb.h"
#include "Common/decimal_double.h"

// The official club and its templates by running index, from 0, in the order built.
struct OfficialClubInfo {
  int32_t club_id_ = 0;
  std::map<int32_t, pt_club::CProtoOfficialClubRoom_CProtoItem> auto_rooms_;

  // The number of stored templates that carry `sign`.
  int GetOfficialClubRoomCountOneType(const std::string& sign) const;
};

// What the templates are built from (the `club` and `hundred` settings of cfg.xml).
struct OfficialRoomSettings {
  int32_t play_type = 0;               // this server's
  std::string fund_small_blinds;       // comma-separated, e.g. "0.5,1"
  std::string gold_small_blinds;       // comma-separated
  int32_t rooms_per_template = 0;      // copies of every fund and hundred-player template
  int32_t rooms_per_gold_template = 0;
  bool check_ip = false;               // gold rooms check addresses when this is false
  std::string hundred_room_name;

  // The settings of the loaded configuration for play type `play_type`.
  static OfficialRoomSettings FromConfig(int32_t play_type);
};

namespace official {

// The letter a room name carries for a small blind; "" for a blind not in the table.
std::string SmallBlindLetter(const decimal_double& small_blind);
// The sign of options: 32 lower-case hexadecimal digits of the MD5 of their serialised form.
std::string Sign(const proto::CProtoPlayType& options);

// The fund templates, then the gold templates, of a hold'em, Omaha or Big Pineapple server
// (only gold ones, with nine seats, on any other play type) for club `club_id`.
OfficialClubInfo BuildTemplates(int32_t club_id, const OfficialRoomSettings& settings);
// The two templates of the hundred-player server (gold type and level 0, then 1).
OfficialClubInfo BuildHundredTemplates(int32_t club_id, const OfficialRoomSettings& settings);

}  // namespace official
