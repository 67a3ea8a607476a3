/*
 * Checks the texts of a room's options against their length limits, using one table that pairs
 * each text with its name and limit.
 */
#include "src/TextLimits.h"

#include "Common/game_client.pb.h"
#include "Common/utf8_text.h"

bool OptionTextsFit(const proto::CProtoPlayType& options, std::string* field) {
  const proto::CProtoCommonOption& comm = options.m_comm();
  const proto::CProtoDeZhouOption& dezhou = options.m_dezhou();
  const struct {
    const char* name;
    const std::string& text;
    size_t limit;
  } texts[] = {
      {"room name", dezhou.m_room_name(), text_limits::kRoomName},
      {"small blind", dezhou.m_small_blind(), text_limits::kOptionAmount},
      {"base score", comm.m_basescore(), text_limits::kOptionAmount},
      {"banker's least", dezhou.up_dealer_gold(), text_limits::kOptionAmount},
      {"banker's floor", dezhou.down_dealer_gold(), text_limits::kOptionAmount},
      {"stake cap", dezhou.max_bet_gold(), text_limits::kOptionAmount},
  };
  for (const auto& text : texts) {
    // A text exactly at its limit passes. The first one over it ends the check, so `field` names
    // that text alone and stays untouched when all fit.
    if (StoredLength(text.text) > text.limit) {
      *field = text.name;
      return false;
    }
  }
  return true;
}
