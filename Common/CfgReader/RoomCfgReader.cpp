/*
 * Fills the table of room levels, one record per row, from the attributes of systemroomcfg. The
 * rows gather in a local vector that replaces the member at the end, so a row without type leaves
 * the old table.
 */
#include "Common/CfgReader/RoomCfgReader.h"

#include <tinyxml.h>

#include "Common/CfgReader/xml_attributes.h"
#include "Common/helper.h"
#include "vantor2/configure.h"

void RoomCfgReader::LoadCfg(Configure* cfg) {
  const TiXmlElement* rooms =
      cfgreader::RequiredSection(*cfg, "systemroomcfg", "ASSERT(rooms == nullptr)");
  RoomsCfg table;
  for (const TiXmlElement& row : cfgreader::Rows(rooms)) {
    roomlevelcfg_type level;
    // The one attribute a row must have; the numbers below go through getAttribute and are not
    // required.
    level.type = cfgreader::RequiredText(row, "type");
    // The attribute names differ from the fields they fill: "sb" is the stake, "id" the play type
    // and "maxple" the highest multiplier.
    level.doubled_chips = getAttribute(&row, "sb");
    level.begin = static_cast<int32_t>(getAttribute(&row, "begin"));
    level.end = static_cast<int32_t>(getAttribute(&row, "end"));
    level.maxchips = getAttribute(&row, "max");
    level.minchips = getAttribute(&row, "min");
    level.maxplayer = static_cast<uint64_t>(getAttribute(&row, "maxplayer"));
    level.bettime = static_cast<time_t>(getAttribute(&row, "bettime"));
    level.taxation = getAttribute(&row, "taxation");
    // The bonus fields carry numbers in their names, but the amounts come from the file:
    // royalflush fills fan_800, straightflush fan_500 and fourofakind fan_200.
    level.fan_800 = static_cast<int32_t>(getAttribute(&row, "royalflush"));
    level.fan_500 = static_cast<int32_t>(getAttribute(&row, "straightflush"));
    level.fan_200 = static_cast<int32_t>(getAttribute(&row, "fourofakind"));
    level.robot_mode = static_cast<int32_t>(getAttribute(&row, "robot_mode"));
    level.type_id_ = static_cast<int32_t>(getAttribute(&row, "id"));
    level.seat = static_cast<uint64_t>(getAttribute(&row, "seat"));
    level.max_robot_amount = static_cast<uint64_t>(getAttribute(&row, "robot_amount"));
    level.max_multiplying_power = static_cast<int32_t>(getAttribute(&row, "maxple"));
    level.count = static_cast<int>(getAttribute(&row, "count"));
    table.push_back(level);
  }
  roomscfg_ = std::move(table);
}
