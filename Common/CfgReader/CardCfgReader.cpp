/*
 * Reads two room price tables from the configuration and answers price queries from them. Each
 * table is built in a local map keyed by game_max and reaches the members only when complete, so a
 * row that throws leaves the old prices in place. GetCardCost picks the table by play type, then
 * the row by game_max, then the price by who pays and how many play. A lookup that finds nothing
 * gives 0, the same value as a free room, so callers cannot tell the two apart.
 */
#include "Common/CfgReader/CardCfgReader.h"

#include <tinyxml.h>

#include "Common/CfgReader/xml_attributes.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "vantor2/configure.h"

namespace {

// Play types priced from the second table: the tile and card games that share it and
// hold'em.
bool PricedPerPlayer(int game_id) {
  // A play type not listed here is priced from the first table, so a new game that uses
  // card_cost_dn must be added to this switch.
  switch (game_id) {
    case 21:  // zhajinhua
    case 22:  // douniu
    case 8:   // shisanshui
    case 9:   // doudizhu
    case 10:  // laoyancai
    case 23:  // hold'em
      return true;
    default:
      return false;
  }
}

// The entry `index` of `prices` when it lies in [first, last], else 0.
int PriceAt(const std::vector<int>& prices, int index, int first, int last) {
  // The size test also covers a row whose price vector is shorter than the range the caller
  // allows, or empty.
  if (index < first || index > last || index >= static_cast<int>(prices.size())) return 0;
  return prices[index];
}

std::map<int, CardCostItem> ReadCardCost(const Configure& cfg) {
  const TiXmlElement* section =
      cfgreader::RequiredSection(cfg, "card_cost", "ASSERT(card_cost == nullptr)");
  std::map<int, CardCostItem> table;
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    CardCostItem item;
    item.game_max_ = cfgreader::RequiredInt(row, "game_max");
    item.aa_pay_ = cfgreader::RequiredInt(row, "aa_pay");
    // Seven slots let the player count serve as the index directly; slots 0 and 1 stay 0 and are
    // outside the range GetCardCost asks for.
    item.creater_pays_.assign(7, 0);
    item.creater_pays_[2] = cfgreader::RequiredInt(row, "creater_pay_2");
    item.creater_pays_[3] = cfgreader::RequiredInt(row, "creater_pay_3");
    item.creater_pays_[4] = cfgreader::RequiredInt(row, "creater_pay_4");
    // Rows may leave out the prices for five and six players; such a room then costs its creator
    // 0.
    item.creater_pays_[5] = cfgreader::OptionalInt(row, "creater_pay_5", 0);
    item.creater_pays_[6] = cfgreader::OptionalInt(row, "creater_pay_6", 0);
    FLOG_AS(INFO, "LoadCfg") << "game_max:" << item.game_max_ << ",aa_pay_:" << item.aa_pay_
                             << "data.creater_pays_:" << item.creater_pays_;
    // Of two rows with the same game_max, the later one wins.
    table[item.game_max_] = std::move(item);
  }
  if (table.empty()) LOG(FATAL) << "Check failed: card_cost_.empty() == false ";
  return table;
}

// The section card_cost_dn, or `current` when the file has none.
std::map<int, CardCostItemDN> ReadCardCostDN(const Configure& cfg,
                                             const std::map<int, CardCostItemDN>& current) {
  const TiXmlElement* section = cfg.GetElement("card_cost_dn");
  if (section == nullptr) return current;
  std::map<int, CardCostItemDN> table;
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    CardCostItemDN item;
    item.game_max_ = cfgreader::RequiredInt(row, "game_max");
    item.creater_pay_ = cfgreader::RequiredInt(row, "creat_pay");
    // Eight slots, so that aa_pays_[players] is the price for that many players; slot 0 is a
    // filler.
    item.aa_pays_.assign(8, 0);
    for (int players = 1; players <= 7; ++players) {
      std::string name = "aa_pay_" + std::to_string(players);
      item.aa_pays_[players] = cfgreader::RequiredInt(row, name.c_str());
    }
    FLOG_AS(INFO, "LoadCfgDN") << "game_max_dn:" << item.game_max_
                               << ",creat_pay_dn:" << item.creater_pay_
                               << "data.aa_pays_dn:" << item.aa_pays_;
    table[item.game_max_] = std::move(item);
  }
  if (table.empty()) LOG(FATAL) << "Check failed: card_cost_dn_.empty() == false ";
  return table;
}

}  // namespace

void CardCfgReader::LoadCfg(Configure* cfg) {
  // Both sections are read before card_cost_ is assigned. If the second read throws, neither
  // member has changed yet.
  std::map<int, CardCostItem> card_cost = ReadCardCost(*cfg);
  card_cost_dn_ = ReadCardCostDN(*cfg, card_cost_dn_);
  card_cost_ = std::move(card_cost);
}

void CardCfgReader::LoadCfgDN(Configure* cfg) {
  card_cost_dn_ = ReadCardCostDN(*cfg, card_cost_dn_);
}

int CardCfgReader::GetCardCost(int game_max, bool cost_aa, int player_count, int game_id) const {
  // Only play type 8 treats an unknown player count as one player: with cost_aa it gets
  // aa_pays_[1], while play type 23 with 0 players falls outside 1 to 7 and gets 0.
  if (game_id == 8 && player_count == 0) player_count = 1;
  if (PricedPerPlayer(game_id)) {
    auto row = card_cost_dn_.find(game_max);
    if (row == card_cost_dn_.end()) return 0;
    // In this table the creator's price is flat and the shared price depends on the player count;
    // the first table is the other way round. A shared room for 3 players costs each aa_pays_[3]
    // here, but aa_pay_ there whatever the count.
    return cost_aa ? PriceAt(row->second.aa_pays_, player_count, 1, 7) : row->second.creater_pay_;
  }
  auto row = card_cost_.find(game_max);
  if (row == card_cost_.end()) return 0;
  return cost_aa ? row->second.aa_pay_ : PriceAt(row->second.creater_pays_, player_count, 2, 6);
}
