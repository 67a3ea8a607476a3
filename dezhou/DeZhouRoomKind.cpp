/*
 * Validates the options of a hold'em or Omaha room before it is opened, and registers both kinds
 * with one shared check and one shared factory. The check parses the amounts sent as text first,
 * since its later comparisons rely on finite numbers.
 */
#include "dezhou/DeZhouRoomKind.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Common/decimal_double.h"
#include "dezhou/DeZhouRoom.h"
#include "src/RoomKinds.h"

namespace {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr int kMaxGameMinutes = 7 * 24 * 60;

// The whole text read as a finite number; an empty text is 0 when `empty_is_zero`.
bool ParseNumber(const std::string& text, bool empty_is_zero, double* value) {
  // An empty text would pass the end test below, as strtod stops at its start, so it is settled
  // here.
  if (text.empty()) {
    *value = 0;
    return empty_is_zero;
  }
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older error would otherwise
  // reject a good number.
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  // The end test refuses trailing text: "1.5x" stops at the x and fails.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(*value);
}

bool IsWhole(double value) { return std::floor(value) == value; }

}  // namespace

int32_t CheckDeZhouOptions(const proto::CProtoPlayType& options) {
  const proto::CProtoCommonOption& comm = options.m_comm();
  const proto::CProtoDeZhouOption& dz = options.m_dezhou();
  double small_blind = 0;
  double ante = 0;
  if (!ParseNumber(dz.m_small_blind(), false, &small_blind) ||
      !(decimal_double(small_blind) > decimal_double(0))) {
    return proto::ERROR_SETTING_INFO;
  }
  if (!ParseNumber(comm.m_basescore(), true, &ante) || ante < 0) return proto::ERROR_SETTING_INFO;
  if (comm.m_cost_rate() < 0 || comm.m_cost_rate() > 100) return proto::ERROR_SETTING_INFO;
  if (dz.m_game_time() < 1 || dz.m_game_time() > kMaxGameMinutes) {
    return proto::ERROR_SETTING_INFO;
  }
  const float min_multiple = dz.m_min_multiple();
  const float max_multiple = dz.m_max_multiple();
  if (!std::isfinite(min_multiple) || !std::isfinite(max_multiple) || !(min_multiple > 0) ||
      min_multiple > max_multiple) {
    return proto::ERROR_SETTING_INFO;
  }
  // A gold room takes whole amounts, so a small blind of 0.5 is refused here though it passed
  // above.
  if (dz.m_gold_type() == GameRoom::emGt_Gold && (!IsWhole(small_blind) || !IsWhole(ante))) {
    return proto::ERROR_SETTING_INFO;
  }
  return 0;
}

void RegisterDeZhouRoomKinds() {
  DeZhouRoom::InitGlobalPlayCfg();
  auto make = [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                 RoomTimer* timer) -> std::unique_ptr<RoomInterface> {
    return std::make_unique<DeZhouRoom>(roomid, cfg, ios, timer);
  };
  RoomKinds::Register(kHoldem, make, CheckDeZhouOptions);
  RoomKinds::Register(kOmaha, make, CheckDeZhouOptions);
}
