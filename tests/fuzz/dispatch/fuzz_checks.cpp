#include "fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Common/Tracer.h"
#include "db/DataLayer.h"
#include "fuzz_site.h"
#include "fuzz_world.h"
#include "hundred/HundredRoom.h"
#include "src/DispatchGuard.h"

namespace dispatchfuzz {
namespace {

// The charges for the platform's services, paid from a player's account to nobody.
const std::set<int> kServiceCharges = {Tracer::emHideRecord,   Tracer::emDelayTime,
                                       Tracer::emShowCardCost, Tracer::emPermCost,
                                       Tracer::emChatCost,     Tracer::emGiftGivingCost};
constexpr int kInsurance = Tracer::emInsurance;
constexpr int kFundType = 0;  // the pools' row of club-fund rooms; 1 is gold rooms'

// A unit of money: club fund of one club, or gold.
struct Unit {
  std::string name;
  int club = 0;  // 0: gold
  bool gold() const { return club == 0; }
};

const std::vector<Unit>& Units() {
  static const std::vector<Unit> units = {
      {"club " + std::to_string(kClub) + " fund", kClub},
      {"club " + std::to_string(kOfficialClub) + " fund", kOfficialClub},
      {"gold", 0}};
  return units;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "dispatch fuzzer: money does not add up: %s\n", what.c_str());
  std::abort();
}

// The players' accounts, and the robots' gold (robots keep no club fund: in a fund room their
// stacks come from nowhere and go back there, and no player shares a robots' table).
fund_type PlayersHold(World& world, const Unit& unit) {
  fund_type total = 0;
  for (int i = 0; i < kPlayerCount; ++i) {
    total += unit.gold() ? fund_type(world.ledger().Gold(World::Mid(i)))
                         : world.ledger().Fund(World::Mid(i), unit.club);
  }
  for (int robot : world.robots()) {
    if (unit.gold()) total += fund_type(world.ledger().Gold(robot));
  }
  return total;
}

// The applied changes of the unit's accounts whose occasion is in `types`.
fund_type Changes(World& world, const Unit& unit, const std::set<int>& types) {
  fund_type total = 0;
  for (const roomtest::Ledger::Call& call : world.ledger().calls()) {
    const bool in_unit =
        unit.gold() ? call.op == "gold" : call.op == "fund" && call.club_id == unit.club;
    if (call.applied && in_unit && types.count(call.type) != 0) total += call.change;
  }
  return total;
}

// What the records of the unit (gold_log rows of its club, card_log rows for gold) of
// occasion `type` add up to, and how many there are; with `system`, only the system's rows.
struct Booked {
  fund_type sum = 0;
  long rows = 0;
};

Booked Records(const Unit& unit, int type, bool system = false) {
  std::string sql = "SELECT COALESCE(SUM(`change`), 0), COUNT(*) FROM `" + FuzzSite::Database() +
                    "`.`" + (unit.gold() ? "card_log" : "gold_log") +
                    "` WHERE `type` = " + std::to_string(type);
  if (!unit.gold()) sql += " AND `club_id` = " + std::to_string(unit.club);
  if (system) sql += " AND `mid` = 0";
  auto rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() != 1) Fail("the records cannot be read: " + sql);
  return Booked{fund_type(rows->GetItemDouble(0, 0u)), rows->GetItemLong(0, 1u)};
}

// The stored jackpot and reservoir of every money type.
std::map<int, std::pair<fund_type, fund_type>> Pools() {
  std::map<int, std::pair<fund_type, fund_type>> pools;
  auto rows = DataLayer::getInstance()->Query("SELECT `type`, `jackpot`, `reservoir` FROM `" +
                                              FuzzSite::Database() + "`.`texas_100_game_config`");
  for (size_t i = 0; rows != nullptr && i < rows->RowCount(); ++i) {
    pools[static_cast<int>(rows->GetItemLong(i, 0u))] = {fund_type(rows->GetItemDouble(i, 1u)),
                                                         fund_type(rows->GetItemDouble(i, 2u))};
  }
  return pools;
}

// The fees the creators of the unit's tables paid on their own winnings: taken from their
// chips and credited to nobody, they are the platform's; the player's row of the room's
// session records them.
fund_type CreatorsOwnFees(World& world, const Unit& unit) {
  auto rows = DataLayer::getInstance()->Query(
      "SELECT `roomid`, COALESCE(SUM(`fuwu_cost`), 0) FROM `" + FuzzSite::Database() +
      "`.`player_room_log` WHERE `mid` = `creater_mid` GROUP BY 1");
  fund_type fees = 0;
  for (size_t i = 0; rows != nullptr && i < rows->RowCount(); ++i) {
    const auto room = world.room_money().find(static_cast<int>(rows->GetItemLong(i, 0u)));
    if (room == world.room_money().end()) Fail("a session row of a room never seen open");
    if (room->second == unit.club) fees += fund_type(rows->GetItemDouble(i, 1u));
  }
  return fees;
}

// The fees taken from winners' chips in the official gold rooms. Those rooms have no creator:
// the fee is credited to nobody and is the platform's, and the winner's card-log row of the
// fee (negative, in whole units, the room number as its parameter) is all that records it.
fund_type OfficialGoldRoomFees(World& world) {
  auto rows = DataLayer::getInstance()->Query(
      "SELECT `param`, COALESCE(SUM(`change`), 0) FROM `" + FuzzSite::Database() +
      "`.`card_log` WHERE `type` = " + std::to_string(Tracer::emRecordCost) + " GROUP BY 1");
  if (rows == nullptr) Fail("the gold rooms' fee records cannot be read");
  fund_type fees = 0;
  for (size_t i = 0; i < rows->RowCount(); ++i) {
    const int number = std::atoi(rows->GetItemString(i, 0u).c_str());
    const auto room = world.room_money().find(number);
    if (world.official_rooms().count(number) == 0 || room == world.room_money().end() ||
        room->second != 0) {
      continue;
    }
    fees -= fund_type(rows->GetItemDouble(i, 1u));
  }
  return fees;
}

// The fees of gold rooms' winners credited to their creators' club funds: the gold is taken
// from the winner's chips and the creator is paid in club fund, the platform changing the one
// for the other. For a club unit, what the platform paid out of its own; for gold, what it
// took, with what it kept in the official gold rooms.
fund_type GoldRoomFees(World& world, const Unit& unit) {
  fund_type fees = 0;
  for (const roomtest::Ledger::Call& call : world.ledger().calls()) {
    if (!call.applied || call.op != "fund" || call.type != Tracer::emRecordCost) continue;
    const auto room = world.room_money().find(std::atoi(call.param.c_str()));
    if (room == world.room_money().end() || room->second != 0) continue;
    if (unit.gold() || call.club_id == unit.club) fees += call.change;
  }
  return unit.gold() ? fees + OfficialGoldRoomFees(world) : -fees;
}

// The agents' share of a system banker's profit in gold rooms: they book no fee against the
// round's losers, and with it no record of that share, yet the players lost it to the house.
// Each round's share is the configured percent of the banker's net, which his result and gain
// rows of the play log give.
fund_type GoldAgentsShare() {
  const std::string db = FuzzSite::Database();
  auto rate = DataLayer::getInstance()->Query(
      "SELECT `into_return_agent` FROM `" + db + "`.`texas_100_game_config` WHERE `type` = 1");
  if (rate == nullptr || rate->RowCount() != 1) Fail("the gold rooms' agent rate cannot be read");
  const fund_type percent(rate->GetItemDouble(0, 0u));
  auto nets = DataLayer::getInstance()->Query(
      "SELECT SUM(`change_money`) FROM `" + db + "`.`texas_hundred_player_log` WHERE `mid` = 0 " +
      "AND `dealer_type` = " + std::to_string(HundredRoom::emDlt_SysDealer) +
      " AND `room_type` = 1 AND `type` IN (" + std::to_string(HundredRoom::emGA_Settlement) + ", " +
      std::to_string(HundredRoom::emGA_SysNetProfit) + ") GROUP BY `desk_guid`, `game_count`");
  if (nets == nullptr) Fail("the system bankers' results cannot be read");
  fund_type share = 0;
  for (size_t i = 0; i < nets->RowCount(); ++i) {
    const fund_type net(nets->GetItemDouble(i, 0u));
    if (net > fund_type(0)) share += net * percent / fund_type(100);
  }
  return share;
}

// What the house won in `unit` (lost when negative), as its records say, and how many of them
// may each have dropped a fraction (a gold room records the system's gain in whole units).
struct House {
  fund_type won = 0;
  long truncated_rows = 0;
};

House HouseOf(World& world, const Unit& unit,
              const std::map<int, std::pair<fund_type, fund_type>>& pools_before) {
  House house;
  house.won = -Changes(world, unit, kServiceCharges);
  switch (world.play_type()) {
    case kHoldem:
    case kOmaha:
      // What the buyers were paid and owed, less what the creator insured, the system paid.
      house.won -= Records(unit, kInsurance).sum + Changes(world, unit, {kInsurance});
      house.won += CreatorsOwnFees(world, unit) + GoldRoomFees(world, unit);
      break;
    case kBigPineapple:
      house.won += CreatorsOwnFees(world, unit) + GoldRoomFees(world, unit);
      break;
    case kHundred: {
      if (unit.club == kOfficialClub) break;
      const auto now = Pools();
      const int type = unit.gold() ? 1 : kFundType;
      const auto& before = pools_before.at(type);
      house.won += (now.at(type).first - before.first) + (now.at(type).second - before.second);
      const Booked gain = Records(unit, Tracer::emHundredSysGain);
      const Booked fees = Records(unit, Tracer::emRecordCost);
      house.won += gain.sum - fees.sum;
      if (unit.gold()) {
        house.won += GoldAgentsShare();
        house.truncated_rows = gain.rows;  // fees in gold are whole already
      }
      break;
    }
    case kLottery:
      house.won += Records(unit, Tracer::emLotterySysGain, true).sum -
                   Records(unit, Tracer::emRecordCost).sum;
      break;
    default:
      break;
  }
  return house;
}

// The pools move by their change records exactly (by less than a unit per record in gold).
void CheckPools(const std::map<int, std::pair<fund_type, fund_type>>& before) {
  const auto now = Pools();
  for (const Unit& unit : Units()) {
    if (unit.club == kOfficialClub) continue;
    const int type = unit.gold() ? 1 : kFundType;
    if (before.count(type) == 0 || now.count(type) == 0)
      Fail("no pool row of money type " + std::to_string(type));
    const Booked jackpot = Records(unit, Tracer::emHundredPriChnage, true);
    const Booked reservoir = Records(unit, Tracer::emHundredStoChange, true);
    const fund_type jackpot_moved = now.at(type).first - before.at(type).first;
    const fund_type reservoir_moved = now.at(type).second - before.at(type).second;
    const bool fits =
        unit.gold() ? (jackpot_moved - jackpot.sum).GetValue() < jackpot.rows + 0.05 &&
                          (jackpot.sum - jackpot_moved).GetValue() < jackpot.rows + 0.05 &&
                          (reservoir_moved - reservoir.sum).GetValue() < reservoir.rows + 0.05 &&
                          (reservoir.sum - reservoir_moved).GetValue() < reservoir.rows + 0.05
                    : jackpot_moved == jackpot.sum && reservoir_moved == reservoir.sum;
    if (!fits) {
      Fail("the pools of money type " + std::to_string(type) + " moved by " + jackpot_moved.str(1) +
           " (jackpot) and " + reservoir_moved.str(1) + " (reservoir), their records say " +
           jackpot.sum.str(1) + " and " + reservoir.sum.str(1));
    }
  }
}

}  // namespace

void WatchTheDispatchGuard() {
  static const bool installed = [] {
    DispatchGuard::SetObserver([](const GuardedRequest& request, const std::string& what) {
      std::fprintf(stderr, "dispatch fuzzer: request cmd %d of player %d (room %d) threw: %s\n",
                   request.cmd, request.sender, request.room, what.c_str());
      std::abort();
    });
    return true;
  }();
  (void)installed;
}

MoneyWatch::MoneyWatch(World& world) {
  for (const Unit& unit : Units()) start_[unit.name] = PlayersHold(world, unit);
  pools_before_ = Pools();
}

void MoneyWatch::CheckRequest(World& world) {
  const auto& records = world.records().records();
  for (; records_checked_ < records.size(); ++records_checked_) {
    const roomtest::SqlCapture::Record& record = records[records_checked_];
    if (!record.sql.empty() && !record.error.empty()) {
      std::fprintf(stderr, "dispatch fuzzer: a record the logger cannot run: %s | %s\n",
                   record.error.c_str(), record.sql.c_str());
      std::abort();
    }
  }
}

void MoneyWatch::CheckDrained(World& world, bool drained) {
  CheckRequest(world);
  // A room the stopped server never closes keeps its players' chips for good.
  if (!drained) {
    Fail(std::to_string(world.OpenRooms()) + " room(s) still open after the stop, holding " +
         "their players' chips");
  }
  for (const auto& [key, amount] : world.ledger().records()) {
    Fail("table amount " + amount.str(1) + " left parked at " + key);
  }
  CheckPools(pools_before_);
  for (const Unit& unit : Units()) {
    const fund_type moved = PlayersHold(world, unit) - start_[unit.name];
    const House house = HouseOf(world, unit, pools_before_);
    const fund_type imbalance = moved + house.won;
    // A record cut to whole units shows less than the house won, by less than a unit: the
    // players may have lost that much more than the records say, never less.
    const bool fits = imbalance == fund_type(0) ||
                      (imbalance < fund_type(0) && -imbalance < fund_type(house.truncated_rows));
    if (!fits) {
      Fail(unit.name + ": the players' accounts moved by " + moved.str(1) +
           " while the house won " + house.won.str(1));
    }
  }
}

}  // namespace dispatchfuzz
