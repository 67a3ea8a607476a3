/*
 * Turns a winning hand into honor progress for the players of the room. For each player, OnHuPai
 * loads the honor records and calls Advance once per category the hand counts for. Advance picks
 * the definitions that apply and hands them to UpdateHonorRecord, which changes the records in
 * memory only. Their update and complete flags carry the outcome back to OnHuPai, which announces
 * completed honors and stores the list if a record changed.
 */
#include "src/HonorSystem.h"

#include <json/value.h>

#include <algorithm>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "src/HuPaiContext.h"
#include "src/PlayerInterface.h"
#include "src/RoomClock.h"
#include "src/RoomInterface.h"
#include "vantor2/json_wrapper.h"
#include "vantor2/platform_wrapper.h"
#include "vantor2/stream.h"

namespace {

// Compares calendar days in local time, not elapsed hours: 23:59 and 00:01 are two minutes apart
// yet differ. The year is needed because tm_yday repeats every year.
bool SameDate(time_t a, time_t b) {
  struct tm la {};
  struct tm lb {};
  vantor2::os::localtime_r(&a, &la);
  vantor2::os::localtime_r(&b, &lb);
  return la.tm_year == lb.tm_year && la.tm_yday == lb.tm_yday;
}

// Element `i` of a definition's data, null when absent.
const Json::Value& Param(const Honor_type& honor, Json::ArrayIndex i) {
  // Static, so the reference returned for an absent element stays valid after the call.
  static const Json::Value kNull;
  return honor.data.isArray() && i < honor.data.size() ? honor.data[i] : kNull;
}

}  // namespace

HonorSystem::HonorSystem(const RoomClock& clock) : clock_(clock) {}

bool HonorSystem::CaseRoomType(const std::string& room_type, const Json::Value& target) {
  // A single name may stand without an array; an empty array matches no room.
  if (!target.isArray()) return vantor2::ToString(target) == room_type;
  for (const Json::Value& name : target) {
    if (vantor2::ToString(name) == room_type) return true;
  }
  return false;
}

bool HonorSystem::UpdateHonorRecord(HonorRecords_type& records, const Honor_type& honor, int incr,
                                    int target, time_t now) {
  const bool daily = honor.type == kDailyHonor;
  auto record = std::find(records.begin(), records.end(), honor);
  if (record == records.end()) {
    HonorRecord_type fresh;
    fresh.pcate = honor.pcate;
    fresh.pframe = honor.pframe;
    // Only daily honors are dated; the others keep 0, as their timestamp is never compared.
    fresh.timestamp = daily ? GetDayBeginTs(now) : 0;
    fresh.data = Json::Value(Json::arrayValue);
    fresh.data.append(target);
    fresh.data.append(incr);
    fresh.complete = incr >= target ? 1 : 0;
    fresh.update = true;
    records.push_back(fresh);
    return fresh.complete == 1;
  }
  // Must come before the completeness test, or a daily honor completed yesterday could never start
  // again. The emptied data makes the count below begin at zero.
  if (daily && !SameDate(record->timestamp, now)) {
    record->data = Json::Value(Json::arrayValue);
    record->timestamp = GetDayBeginTs(now);
    record->complete = 0;
  }
  if (record->complete != 0) return false;
  int count = incr;
  if (record->data.isArray() && record->data.size() == 2) count += vantor2::ToInt(record->data[1]);
  // Caps the count so that overshooting still equals the target: with [5, 3] stored and incr 4, 7
  // becomes 5 and the record completes.
  count = std::min(count, target);
  record->data = Json::Value(Json::arrayValue);
  record->data.append(target);
  record->data.append(count);
  record->update = true;
  if (count != target) return false;
  record->complete = 1;
  return true;
}

template <typename Applies>
void HonorSystem::Advance(HonorRecords_type& records, int32_t pcate, int incr,
                          Applies applies) const {
  // Read once, so all definitions of this call are judged against the same day.
  const time_t now = clock_.WallNow();
  for (const Honor_type& honor : honorcfg_) {
    if (honor.pcate != pcate || !applies(honor)) continue;
    UpdateHonorRecord(records, honor, incr, vantor2::ToInt(Param(honor, 1)), now);
  }
}

void HonorSystem::OnEvent(int32_t event, Context* ctx) {
  if (event != HU_PAI) return;
  auto* hupai = dynamic_cast<HuPaiContext*>(ctx);
  if (hupai == nullptr || hupai->room_ == nullptr) {
    FLOG(ERROR) << "HU_PAI without its context";
    return;
  }
  OnHuPai(hupai);
}

void HonorSystem::OnHuPai(HuPaiContext* ctx) {
  RoomInterface* room = ctx->room_;
  const std::string& room_type = room->getRoomCfg().type;
  auto in_room_kind = [&room_type](const Honor_type& honor) {
    return CaseRoomType(room_type, Param(honor, 0));
  };
  auto always = [](const Honor_type&) { return true; };
  DataLayer* data = DataLayer::getInstance();
  for (const auto& [mid, player] : room->GetPlayers()) {
    if (player == nullptr) {
      FLOG(ERROR) << "no player object, mid:=" << mid << ", room:=" << room->GetID();
      continue;
    }
    HonorRecords_type records;
    // Skipping the player when his records can't be read keeps a list of fresh records from being
    // stored over his progress.
    if (data->GetHonorRecords(mid, records) != 0) continue;

    if (ctx->player_ != nullptr && ctx->player_->GetUID() == mid) {
      Advance(records, kWonChips, 1, [ctx](const Honor_type& honor) {
        return ctx->win_gold_ >= vantor2::ToInt64(Param(honor, 0));
      });
      Advance(records, kWinRound, 1, in_room_kind);
      Advance(records, kAllWinRound, 1, always);
      const int64_t gold = player->GetGameInfo().gold();
      Advance(records, kRiches, 1, [gold](const Honor_type& honor) {
        return gold >= vantor2::ToInt64(Param(honor, 0));
      });
      Advance(records, kWinFan, 1, [ctx](const Honor_type& honor) {
        return ctx->fan_ >= vantor2::ToInt(Param(honor, 0));
      });
      if (ctx->ko_) {
        Advance(records, kKO, 1, in_room_kind);
        Advance(records, kAllKO, 1, always);
      }
      // An increment of 0 would still create or mark a record as changed, so a win without
      // doublings is left out.
      if (ctx->double_count_ > 0) Advance(records, kDouble, ctx->double_count_, in_room_kind);
    }
    // Outside the winner's branch: the hand counts as played for winner and losers alike.
    Advance(records, kRound, 1, in_room_kind);
    Advance(records, kAllRound, 1, always);

    bool changed = false;
    for (const HonorRecord_type& record : records) {
      if (!record.update) continue;
      changed = true;
      if (record.complete == 1) OnHonorComplete(player, record.pcate, record.pframe);
    }
    if (changed) data->UpdateHonorRecord(mid, records);
  }
}

void HonorSystem::OnHonorComplete(PlayerInterface* player, int32_t pcate, int32_t pframe) const {
  // Without a room there is no way to send the notice, so it is dropped; the caller still stores
  // the completed record.
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    FLOG(ERROR) << "not in a room, mid:=" << player->GetUID() << ", pcate:=" << pcate
                << ", pframe:=" << pframe;
    return;
  }
  vantor2::Stream notice(kCmdHonorComplete);
  notice.Write(pcate);
  notice.Write(pframe);
  notice.End();
  room->SendTo(player, notice);
}
