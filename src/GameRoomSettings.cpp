// The settings a player reads and changes at the table: his bet presets and insurance choice,
// the creator's room options, and the range of a top-up.

#include <cmath>
#include <optional>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/GameRoom.h"
#include "src/RefusalLine.h"
#include "src/RoomRequest.h"

namespace {

// Reads and changes settings kept in two places: presets and insurance choice on the player, the
// creator's options in the room's play type. The two setters that store something check the whole
// request first and keep nothing of it if one part fails. OnReqGetBuBiSetting stores nothing: it
// works out a top-up range from the room's limits, the player's money, and what he holds in his
// seat or left with.
constexpr int kBigPineapple = 25;
// Both ends are allowed: 10 and 30 pass, 9 and 31 are refused.
constexpr int kMinThinkTime = 10;
constexpr int kMaxThinkTime = 30;
constexpr int kMaxPresets = 10;

// Infinity and NaN are refused. A NaN must not reach the min > max test, which is false for it and
// would let it through.
bool PositiveFinite(float value) { return std::isfinite(value) && value > 0; }

}  // namespace

void GameRoom::OnReqGetPersonalSetting(PlayerInterface* user, google::protobuf::Message*) {
  if (user == nullptr) return;
  if (user->get_oper_options().empty()) user->InitOperOptions();
  proto::CProtoRspGetPersonalSetting rsp;
  for (const std::vector<int>& pair : user->get_oper_options()) {
    auto* item = rsp.mutable_item()->add_oper_options();
    // Zeros are set before the size check, so a malformed pair still takes its place in the list,
    // as 0/0, and the presets after it keep their positions.
    item->set_molecule(0);
    item->set_denominator(0);
    item->set_all_in(false);
    if (pair.size() != 2) continue;
    item->set_denominator(pair[1]);
    // The pair {0, 1} stands for all-in, and a first number of -1 for a plain zero. So {0, 1} goes
    // out as all-in, {-1, 1} as 0/1 and {2, 3} as 2/3.
    if (pair[0] == 0 && pair[1] == 1) {
      item->set_all_in(true);
    } else {
      item->set_molecule(pair[0] == -1 ? 0 : pair[0]);
    }
  }
  rsp.set_err(0);
  // The player's own choice shows as on only where the room offers insurance, and not for the
  // creator; the stored choice is not changed.
  rsp.set_is_insure(user->get_is_insure() && GetPlayType().m_dezhou().m_insurance() &&
                    user->GetUID() != static_cast<uid_type>(GetCreaterUID()));
  user->SendProto(proto::RspGetPersonalSetting, &rsp);
}

void GameRoom::OnReqPersonalSetting(PlayerInterface* user, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto::CProtoReqPersonalSetting>(msg, __FUNCTION__);
  if (user == nullptr || req == nullptr) return;
  const auto& items = req->item().oper_options();
  int err = items.size() > kMaxPresets ? proto::ERROR_SETTING_INFO : 0;
  for (const auto& item : items) {
    // An all-in item is not checked, since its fraction is ignored when it is stored.
    if (!item.all_in() && (item.denominator() <= 0 || item.molecule() < -1)) {
      err = proto::ERROR_SETTING_INFO;
    }
  }
  if (err == 0) {
    // The list is replaced as a whole. An empty request is accepted and leaves no presets, so the
    // next read calls InitOperOptions.
    user->clear_oper_options();
    std::string text;
    for (const auto& item : items) {
      std::vector<int> pair;
      if (item.all_in()) {
        pair = {0, 1};
        text += "(0,1)";
      } else {
        // A plain 0/1 would read as all-in in the player's list, so it is kept there as {-1, 1}.
        const bool plain_zero = item.molecule() == 0 && item.denominator() == 1;
        pair = {plain_zero ? -1 : item.molecule(), item.denominator()};
        text += "(" + std::to_string(item.molecule()) + "," +
                std::to_string(item.denominator()) + ")";
      }
      user->add_oper_options(pair);
    }
    user->set_is_insure(req->is_insure());
    user->update_oper_options(text);
  } else {
    REFUSAL_LOG(user) << "bet presets refused, mid:" << user->GetUID() << ",count:" << items.size();
  }
  proto::CProtoRspPersonalSetting rsp;
  rsp.set_err(err);
  // The answer repeats what was asked for, even when refused; only err tells whether it was
  // stored.
  rsp.set_is_insure(req->is_insure());
  *rsp.mutable_item() = req->item();
  user->SendProto(proto::RspPersonalSetting, &rsp);
}

void GameRoom::OnReqGetCreaterSetting(PlayerInterface* user, google::protobuf::Message*) {
  if (user == nullptr) return;
  const proto::CProtoDeZhouOption& options = GetPlayType().m_dezhou();
  proto::CProtoRspGetCreaterSetting rsp;
  rsp.set_err(0);
  rsp.mutable_item()->set_m_allow_enter(options.m_allow_enter());
  rsp.mutable_item()->set_m_think_time(options.m_think_time());
  rsp.mutable_item()->set_m_max_multiple(options.m_max_multiple());
  rsp.mutable_item()->set_m_min_multiple(options.m_min_multiple());
  user->SendProto(proto::RspGetCreaterSetting, &rsp);
}

void GameRoom::OnReqCreaterSetting(PlayerInterface* user, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto::CProtoReqCreaterSetting>(msg, __FUNCTION__);
  if (user == nullptr || req == nullptr) return;
  const proto::CProtoCreaterSettingItem& item = req->item();
  // The first failing check decides the error, and permission comes first. Equal multiples pass.
  int err = 0;
  if (user->GetUID() != static_cast<uid_type>(GetCreaterUID())) {
    REFUSAL_LOG(user) << "not the creator, mid:" << user->GetUID()
                      << ",creater:" << GetCreaterUID();
    err = proto::EROOR_NO_PERMISSION;
  } else if (item.m_think_time() < kMinThinkTime || item.m_think_time() > kMaxThinkTime) {
    REFUSAL_LOG(user) << "think_time:" << item.m_think_time();
    err = proto::ERROR_SETTING_INFO;
  } else if (!PositiveFinite(item.m_min_multiple()) || !PositiveFinite(item.m_max_multiple()) ||
             item.m_min_multiple() > item.m_max_multiple()) {
    REFUSAL_LOG(user) << "multiple, min:" << item.m_min_multiple()
                      << ",max:" << item.m_max_multiple();
    err = proto::ERROR_SETTING_INFO;
  }
  if (err == 0) {
    proto::CProtoDeZhouOption* options = GetPlayType().mutable_m_dezhou();
    options->set_m_think_time(item.m_think_time());
    options->set_m_min_multiple(item.m_min_multiple());
    options->set_m_max_multiple(item.m_max_multiple());
    options->set_m_allow_enter(item.m_allow_enter());
  }
  proto::CProtoRspCreaterSetting rsp;
  rsp.set_err(err);
  *rsp.mutable_item() = item;
  user->SendProto(proto::RspCreaterSetting, &rsp);
}

void GameRoom::OnReqGetBuBiSetting(PlayerInterface* user, google::protobuf::Message*) {
  if (user == nullptr) return;
  const RoomLimits limits = Limits();
  const int decimals = GetRetainDecimalBit();
  proto::CProtoRspGetBuBiSetting rsp;
  const std::optional<fund_type> read = UsableMoney(user);
  if (!read) {
    // What he may bring is bounded by his money: unread, he is told to try again, with the
    // room's range and no amount of his.
    REFUSAL_LOG(user) << "money not read, mid:" << user->GetUID() << ",roomid:" << GetID();
    rsp.set_err(proto::ERROR_SERVER_ERROR);
    rsp.set_m_min_gold(limits.MinGold().str(decimals));
    rsp.set_m_max_gold(limits.MaxGold().str(decimals));
    rsp.set_m_usable_gold("");
    user->SendProto(proto::RspGetBuBiSetting, &rsp);
    return;
  }
  const fund_type usable = *read;
  fund_type min_gold = limits.MinGold();
  fund_type max_gold;
  int err = 0;
  if (MaJiangSeatData* seat = GetSeatData(user->GetSeat())) {
    const fund_type held = seat->final_score_ + seat->add_score_;
    // With a maximum of 1000 and 700 held, 300 may be added, or 200 if that is all his money. At
    // or above the maximum the answer is 0.
    max_gold = held >= limits.MaxGold() ? fund_type(0) : limits.MaxGold() - held;
    max_gold = GetMaxFundType(GetMinFundType(max_gold, usable), fund_type(0));
    if (seat->seat_state_ == SeatData::emStatus_SitDown) {
      // A seated big pineapple player below the minimum must make up the rest: minimum 100, score
      // 30, so at least 70. Other players in this state may add any amount from 0.
      const bool pineapple = GetCommPlayType()->m_gameid() == kBigPineapple;
      min_gold = pineapple && seat->final_score_ < min_gold ? min_gold - seat->final_score_
                                                            : fund_type(0);
    }
  } else {
    const int mid = static_cast<int>(user->GetUID());
    auto left = GetLeavePlayers().find(mid);
    // Having left with 500, with 300 usable and a room minimum of 100, he is told 500 and the
    // error. The range is still sent along with it.
    if (left != GetLeavePlayers().end() && left->second > usable &&
        left->second > limits.MinGold()) {
      min_gold = left->second;
      err = proto::ERROR_FUND_LESS_LEAVE_FUND;
    }
    auto won = GetLeaveWinPlayers().find(mid);
    // Checked second, so when both cases apply this minimum and error replace the ones above.
    if (won != GetLeaveWinPlayers().end() && won->second > limits.WinTop() &&
        GetCommPlayType()->m_gameid() != kBigPineapple && IsFundRoom()) {
      min_gold = won->second;
      err = proto::ERROR_WIN_MOER_TOP_FUND;
    }
    // His money caps the range only when it lies between the minimum and the room's maximum. For a
    // range of 100 to 1000, 400 usable gives 400, while 50 or 1500 gives 1000.
    if (!(limits.MaxGold() > usable) || usable < min_gold) {
      max_gold = limits.MaxGold();
    } else {
      max_gold = usable;
    }
  }
  rsp.set_err(err);
  rsp.set_m_min_gold(min_gold.str(decimals));
  rsp.set_m_max_gold(max_gold.str(decimals));
  rsp.set_m_usable_gold(usable.str(decimals));
  user->SendProto(proto::RspGetBuBiSetting, &rsp);
}

void GameRoom::OnReqBuBiSetting(PlayerInterface* user, google::protobuf::Message*) {
  if (user == nullptr) return;
  proto::CProtoRspBuBiSetting rsp;
  rsp.set_err(0);
  user->SendProto(proto::RspBuBiSetting, &rsp);
}
