#pragma once
// How long each text a client sends may be, once it ends in a stored column or in a record
// that the logger service runs: the length, in characters as a utf8mb4 column counts them
// (StoredLength), of the shortest column the text goes to, so that wherever it goes it is
// stored whole and no record carrying it fails. A text over its limit is refused at the
// request with a clear error when the player chose it as it is (a room's name, a mark), and cut
// at a character boundary (CutToLength) when the server writes it down from what the player
// did (the stakes a bet's step row notes).
//
// The schemas are sql/*.sql; a column changed there changes its limit here.

#include <cstddef>
#include <string>

namespace proto {
class CProtoPlayType;
}  // namespace proto

namespace text_limits {

// A room's name: `room_log`.`room_name`, `player_room_log`.`room_name` and `club_news`.`param3`
// hold 255; `texas_hundred_player_log`.`room_name` 128.
constexpr size_t kRoomName = 128;
// An amount of a room's options (small blind, ante, the banker's amounts, the stake cap):
// carried whole in the options that every room record and the club's room row keep. No amount
// of a DECIMAL(16,1) column needs more: a sign, 15 digits, the point and a tenth.
constexpr size_t kOptionAmount = 18;
// A remark and a play mark on another player: `user_mark`.`remark`, `user_mark`.`playmark`.
constexpr size_t kMark = 255;
// What a hundred-player step row notes of a bet or a deal: `texas_hundred_player_log`.`betinfo`
// and `cardinfo`.
constexpr size_t kStepInfo = 1024;
// A player's country as the web site keeps it beside his account, outside the server's
// control: every money record's `gold_log`.`country`.
constexpr size_t kCountry = 64;

}  // namespace text_limits

// Whether every text of a room's options is within its limit; when one is not, *field names
// it (for the refusal's log line).
bool OptionTextsFit(const proto::CProtoPlayType& options, std::string* field);
