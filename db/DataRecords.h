#pragma once
// The records that the data layer's operations fill and the callers hand in: player ids,
// amounts, profiles, props, honor and task definitions, honor progress and room gifts.

#include <json/value.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

using uid_type = uint32_t;   // a player id
using chips_type = int64_t;  // a whole amount

// A player's profile as the legacy profile tables hold it. The strings start empty, the
// numbers unset.
struct PlayerBaseInfo {
  int32_t platform_id;
  int32_t style_id;
  int32_t sex;
  int32_t yellowvip;
  int32_t isyearvip;
  uid_type mid;
  std::string name;
  std::string url;
  std::string sitemid;
  std::string identity;
  std::string new_identity;
};

// A prop's category and kind.
struct PropsBase_type {
  PropsBase_type(int32_t cate = 0, int32_t frame = 0) : pcate(cate), pframe(frame) {}
  int32_t pcate;
  int32_t pframe;
};

// A prop a player owns: its id, status, start and end times (Unix seconds; `sltime` 0
// never ends) and the player who gave it.
struct Prop_type : PropsBase_type {
  int32_t pid;
  int32_t status;
  int32_t sptime;
  int32_t sltime;
  int32_t sendmid;
};
using Props_type = std::vector<Prop_type>;

// One row of the prop shop settings.
struct PropsCfg_type : PropsBase_type {
  int32_t price;
  int32_t bind;
  int32_t validity;
  int32_t authority;
  int32_t discount;
  int32_t recount;
};
using PropsCfgs_type = std::vector<PropsCfg_type>;

// The identity shared by honor definitions and honor progress.
struct HonorBase_type {
  HonorBase_type() = default;
  HonorBase_type(int32_t cate, int32_t frame) : pcate(cate), pframe(frame) {}
  virtual ~HonorBase_type() = default;
  int32_t pcate = 0;
  int32_t pframe = 0;
};

// An honor or task definition; `data` is a JSON array whose meaning depends on `type`.
struct Honor_type : HonorBase_type {
  int32_t type = 0;
  chips_type award = 0;
  Json::Value data{Json::arrayValue};
};
using HonorCfg_type = std::vector<Honor_type>;

// A player's progress on one honor; `update` marks a record changed since it was read
// and is never stored.
struct HonorRecord_type : HonorBase_type {
  // True when this is the progress on `honor`: the same category and item.
  bool operator==(const HonorBase_type& honor) const {
    return pcate == honor.pcate && pframe == honor.pframe;
  }

  time_t timestamp = 0;
  Json::Value data;
  int32_t complete = 0;
  bool update = false;
};
using HonorRecords_type = std::vector<HonorRecord_type>;

// One gift of a timed room gift.
struct GiftProps {
  PropsBase_type prop_;
  time_t expire_;
  int32_t probability_;
  int32_t num_;
};

// A timed gift of one room kind: the gifts given between the two times.
struct GiftCfg {
  time_t begin_time_ = 0;
  time_t end_time_ = 0;
  int32_t room_type_id_ = 0;
  std::vector<GiftProps> props_;
};
using RoomGiftCfg = std::vector<GiftCfg>;
