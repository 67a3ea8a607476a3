// The room's settings: the settings row and the personas of its money type, the chip values,
// and the settings block the clients see.

#include <exception>
#include <memory>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredRoom.h"
#include "poker/RandomSource.h"
#include "src/ConfigMgr.h"

namespace {

// Both bounds are included, so 0 and 100 pass. A NaN fails either comparison and is refused like a
// value out of range.
bool IsPercent(double value) { return value >= 0 && value <= 100; }

// The first rule `cfg` breaks, as the column to name; empty when it keeps them all. A row
// that breaks one would let a round pay out more than it takes or stall the banker rules.
std::string BrokenRule(const GameConfig& cfg) {
  if (!IsPercent(cfg.priPro)) return "into_jackpot";
  if (!IsPercent(cfg.stoPro)) return "into_reservoir";
  if (!IsPercent(cfg.agentPro)) return "into_return_agent";
  // Each share may pass alone and the three still take more than the whole: 50, 30 and 30 make 110
  // and are refused, while a sum of exactly 100 is kept.
  if (cfg.priPro + cfg.stoPro + cfg.agentPro > 100) return "into_jackpot+into_reservoir+into_return_agent";
  if (!IsPercent(cfg.fkPro)) return "st";
  if (!IsPercent(cfg.sfPro)) return "ths";
  if (!IsPercent(cfg.rfPro)) return "hjths";
  if (cfg.banDown < 0) return "banker_down_max";
  // The gap must be strict because the two limits are tested differently: a queued player needs at
  // least banUp, but a banker stays only while his fund is above banDown. With both at 1000, a
  // player holding 1000 could take the seat and have to leave it at once.
  if (cfg.banUp <= cfg.banDown) return "banker_up_min";
  // CheckDealerStepDown keeps a banker while his round count is below this number, so 1 gives him
  // a single round.
  if (cfg.banMaxCount < 1) return "banker_num";
  if (!(cfg.bet_max_ > 0)) return "bet_max";
  return "";
}

}  // namespace

// Fills a local copy from the one row of the room's money type and puts it in force only when
// every column was readable and BrokenRule found nothing. Each failure resets game_config through
// init() and returns -1. StartNewGame does not look at the result, so the round goes on with
// whatever game_config holds afterwards.
int HundredRoom::InitGameConfig() {
  const std::string sql =
      Sprintf("SELECT * FROM `%s`.`texas_100_game_config`  WHERE `type` = %d LIMIT 1;;",
              g_game_db.c_str(), gold_type_);
  std::shared_ptr<IQueryResult> rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG(ERROR) << " Sql:" << sql;
    game_config.init();
    return -1;
  }
  // Reading into a separate object keeps a row that throws halfway from leaving old and new
  // settings mixed.
  GameConfig read;
  try {
    read.priPro = rows->GetItemDouble(0, "into_jackpot");
    read.stoPro = rows->GetItemDouble(0, "into_reservoir");
    read.agentPro = rows->GetItemDouble(0, "into_return_agent");
    read.fkPro = static_cast<int32_t>(rows->GetItemLong(0, "st"));
    read.sfPro = static_cast<int32_t>(rows->GetItemLong(0, "ths"));
    read.rfPro = static_cast<int32_t>(rows->GetItemLong(0, "hjths"));
    // The two pools come with the settings, so a reload also replaces the amounts held in memory
    // by those in the row.
    read.priPool = decimal_double(rows->GetItemDouble(0, "jackpot"));
    read.stoPool = decimal_double(rows->GetItemDouble(0, "reservoir"));
    read.banUp = static_cast<int32_t>(rows->GetItemLong(0, "banker_up_min"));
    read.banDown = static_cast<int32_t>(rows->GetItemLong(0, "banker_down_max"));
    read.banMaxCount = static_cast<int32_t>(rows->GetItemLong(0, "banker_num"));
    read.banMinCount = static_cast<int32_t>(rows->GetItemLong(0, "banker_active_min_num"));
    read.sysDealCarry = static_cast<int32_t>(rows->GetItemLong(0, "banker_system_show"));
    read.bet_max_ = decimal_double(rows->GetItemDouble(0, "bet_max"));
  } catch (const std::exception& e) {
    FLOG(ERROR) << "Roomid:" << GetID() << " unreadable row:" << e.what() << " Sql:" << sql;
    game_config.init();
    return -1;
  }
  const std::string broken = BrokenRule(read);
  if (!broken.empty()) {
    FLOG(ERROR) << "Roomid:" << GetID() << " gold_type:" << gold_type_
                << " refused column:" << broken << ", defaults apply";
    game_config.init();
    return -1;
  }
  game_config = read;
  FLOG(INFO) << "Roomid:" << GetID() << " gold_type:" << gold_type_
             << " stoPool:" << game_config.stoPool << " banMaxCount:" << game_config.banMaxCount
             << " priPool:" << game_config.priPool;
  return 0;
}

// Fills two structures that belong together: the map finds a persona by mid, and sys_dealer_mids
// is the pile from which ChoseSysDealerMid draws. Both are emptied first, so after a failure there
// are no personas and SetDealer falls back to the configured system banker. A result without rows
// counts as success.
int HundredRoom::LoadSysDealerInfo() {
  m_sys_dealer_infos.clear();
  sys_dealer_mids.clear();
  const std::string sql = Sprintf(
      "SELECT * FROM `%s`.`texas_100_sys_dealer_player` WHERE `game_type` = %d ORDER BY `mid`; ",
      g_game_db.c_str(), gold_type_);
  std::shared_ptr<IQueryResult> rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr) {
    FLOG(ERROR) << " Sql:" << sql;
    return -1;
  }
  try {
    for (size_t row = 0; row < rows->RowCount(); ++row) {
      SysDealerInfo persona;
      persona.mid = static_cast<int32_t>(rows->GetItemLong(row, "mid"));
      persona.sex = static_cast<int32_t>(rows->GetItemLong(row, "sex"));
      persona.name = rows->GetItemString(row, "name");
      persona.icon = rows->GetItemString(row, "icon");
      persona.score = decimal_double(static_cast<double>(rows->GetItemLong(row, "score")));
      m_sys_dealer_infos[persona.mid] = persona;
      sys_dealer_mids.push_back(persona.mid);
    }
  } catch (const std::exception& e) {
    FLOG(ERROR) << "unreadable row:" << e.what() << " Sql:" << sql;
    // Rows read before the bad one are dropped too, so the pile and the map never hold part of a
    // list.
    m_sys_dealer_infos.clear();
    sys_dealer_mids.clear();
    return -1;
  }
  // The query sorts by mid, so the order of turns comes from the random source alone. Draws are
  // taken from the back.
  ShuffleWith(sys_dealer_mids, GameRandom());
  return 0;
}

// Rebuilds the chip list at each round start, before NotifyStartGame sends it; without the clear
// the chips would pile up round after round. A configured 50 stays 50 for emGt_Fund and becomes
// 500 for emGt_Gold. With another money type the list stays empty.
void HundredRoom::loadBaseConfig() {
  base_bets.clear();
  std::vector<std::string> pieces;
  SPLITSTR(ConfigMgr::getInstance()->GetOfficialClubHundredRoomBase(), pieces, ',');
  for (const std::string& piece : pieces) {
    const int value = STOI(piece);
    if (gold_type_ == emGt_Fund) {
      base_bets.push_back(value);
    } else if (gold_type_ == emGt_Gold) {
      base_bets.push_back(value * 10);
    }
  }
}

// Copies only part of the settings: the three pool shares, the reservoir amount and the player's
// stake cap are not sent to clients here.
void HundredRoom::PackGameConfig(proto_hundred::CsubGameConfig* cfg) {
  cfg->set_m_ipripool(Money(game_config.priPool));
  cfg->set_m_ibanupmin(game_config.banUp);
  cfg->set_m_ibandownmax(game_config.banDown);
  cfg->set_m_ibanmincount(game_config.banMinCount);
  cfg->set_m_ibanmaxcount(game_config.banMaxCount);
  cfg->set_m_ifkpro(game_config.fkPro);
  cfg->set_m_isfpro(game_config.sfPro);
  cfg->set_m_irfpro(game_config.rfPro);
  cfg->set_m_isysdealcarry(game_config.sysDealCarry);
}
