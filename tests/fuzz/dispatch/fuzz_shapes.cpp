/*
 * Builds the serialized body of one request from a string of choice bytes. ShapeBody finds the
 * command's message type and offers it to the game shapers, then to the hold'em shapers; when both
 * decline, Fill walks the message's descriptor by reflection. For a number or text field, FillOne
 * takes a meaning from the field's name, now and then swaps it for another, and draws a value from
 * the matching pool, which PoolsFor has just built from the world. One Choices object serves every
 * draw, so adding, dropping or reordering a draw changes what a kept input produces.
 */
#include "fuzz_shapes.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_choices.h"
#include "fuzz_game_shapes.h"
#include "fuzz_holdem_shapes.h"
#include "fuzz_world.h"
#include "src/CommandTable.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"

namespace dispatchfuzz {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// What a field stands for, told by its name.
enum class Meaning { kRoom, kClub, kPlayer, kSeat, kFlag, kAmount, kCard, kCommandText, kOther };

bool Has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// The first test that matches wins, so the order settles names with several parts: "room_card" is
// a room, "seat_type" a seat and "card_type" a flag, not a card. A new test placed higher can take
// fields away from those below it.
Meaning MeaningOf(const FieldDescriptor* field) {
  const std::string& name = field->lowercase_name();
  if (Has(name, "room") || Has(name, "desk")) return Meaning::kRoom;
  if (Has(name, "club") || Has(name, "caff") || Has(name, "league")) return Meaning::kClub;
  // "mid" counts only as the whole name or next to an underscore, so that a name such as "middle"
  // is not taken for a player.
  if (name == "mid" || Has(name, "_mid") || Has(name, "mid_") || Has(name, "uid") ||
      Has(name, "player_id") || Has(name, "recver") || Has(name, "sender")) {
    return Meaning::kPlayer;
  }
  if (Has(name, "seat") || Has(name, "pos")) return Meaning::kSeat;
  if (Has(name, "agree") || Has(name, "ready") || Has(name, "type")) return Meaning::kFlag;
  if (Has(name, "card")) return Meaning::kCard;
  if (Has(name, "gold") || Has(name, "bet") || Has(name, "chip") || Has(name, "score") ||
      Has(name, "fund") || Has(name, "amount") || Has(name, "factor") || Has(name, "blind") ||
      Has(name, "cost")) {
    return Meaning::kAmount;
  }
  if (name == "cmd") return Meaning::kCommandText;
  return Meaning::kOther;
}

// What a field of each meaning may hold, for the world as it stands; the first value of each
// is the one that fits best (the table, a player at it, the sender's seat, yes, a buy-in).
struct Pools {
  std::vector<int64_t> rooms, clubs, players, seats, flags, amounts, other;
  std::vector<std::string> amount_texts, cards, commands, texts;
};

// Another player in the room of the table than `player`: the one a request about somebody
// else most likely means; player 1 when there is none.
int OtherAtTable(World& world, int player) {
  // The lowest index in the room wins. Without a table the loop does not run at all; the fallback
  // can then be the sender himself, when player 1 is the one asking.
  RoomInterface* table = world.Table();
  for (int other = 0; table != nullptr && other < kPlayerCount; ++other) {
    if (other != player && world.RoomOfPlayer(other) == table) return other;
  }
  return 1;
}

Pools PoolsFor(World& world, int player) {
  Pools p;
  RoomInterface* table = world.Table();
  RoomInterface* own = player >= 0 ? world.RoomOfPlayer(player) : nullptr;
  // A missing table or room is entered as 0, so the pool has values even before any table exists.
  // For another server (player -1), the sender's own room is also 0.
  p.rooms = {table != nullptr ? table->GetID() : 0, own != nullptr ? own->GetID() : 0, 100000, 0};
  // The official club's rooms, open only in a world with robots.
  for (int number : world.OfficialRooms()) p.rooms.push_back(number);
  p.clubs = {kClub, kOfficialClub, 0, 1};
  // The other player goes in first, ahead of the full list, because the first value is the best
  // fit; he therefore appears in the pool twice.
  p.players.push_back(World::Mid(OtherAtTable(world, player)));
  for (int i = 0; i < kPlayerCount; ++i) p.players.push_back(World::Mid(i));
  p.players.push_back(0);
  p.players.push_back(1);
  PlayerInterface* sender = player >= 0 ? world.PlayerOf(player) : nullptr;
  p.seats = {sender != nullptr ? sender->GetSeat() : 1, 1, 2, 3, 4, 5, 0, 6, 9, -1};
  p.flags = {1, 0, 2, 3, 4, -1};
  p.amounts = {200, 1, 2, 5, 10, 50, 100, 400, 1000, 0, -1, 10000, INT32_MAX};
  p.other = {0, 1, 2, 3, 4, 5, 10, 20, 26, 100, -1, INT32_MAX, INT32_MIN};
  for (int64_t amount : p.amounts) p.amount_texts.push_back(std::to_string(amount));
  // Printing the whole amounts above gives no fraction, exponent or non-number, so these spellings
  // are added by hand for amounts sent as text.
  for (const char* odd : {"0.5", "1.5", "0.05", "1e9", "-0.1", "nan", "abc", ""}) {
    p.amount_texts.emplace_back(odd);
  }
  p.cards = {"As", "Kd", "Th", "2c", "9s", "Qh", "5d", "XX", ""};
  p.commands = {"load cfg", "dismiss_stop 12", "dismiss_stop 10", "", "unknown"};
  p.texts = {"1", "", "fuzz", std::string(300, 'x'), "\xe4\xb8\xad\xe6\x96\x87", "'; --"};
  return p;
}

const std::vector<int64_t>& IntPool(Meaning meaning, const Pools& p) {
  switch (meaning) {
    case Meaning::kRoom:
      return p.rooms;
    case Meaning::kClub:
      return p.clubs;
    case Meaning::kPlayer:
      return p.players;
    case Meaning::kSeat:
      return p.seats;
    case Meaning::kFlag:
      return p.flags;
    case Meaning::kAmount:
      return p.amounts;
    // Cards and command texts have no numbers of their own; a number field named like one, or
    // drifted to one, draws from the general values.
    default:
      return p.other;
  }
}

const std::vector<std::string>& TextPool(Meaning meaning, const Pools& p) {
  switch (meaning) {
    case Meaning::kAmount:
      return p.amount_texts;
    case Meaning::kCard:
      return p.cards;
    case Meaning::kCommandText:
      return p.commands;
    default:
      return p.texts;
  }
}

// One in eight values ignores the field's name, so that every value reaches every field.
Meaning Drift(Meaning meaning, Choices& choices) {
  if (choices.Pick(8) != 0) return meaning;
  // The count of meanings is taken from kOther, so kOther must stay the last enumerator: one added
  // after it would not be drawn here. The redraw may also give the same meaning again.
  return static_cast<Meaning>(choices.Pick(static_cast<int>(Meaning::kOther) + 1));
}

int64_t IntFor(const FieldDescriptor* field, Choices& choices, const Pools& p) {
  return choices.Likely(IntPool(Drift(MeaningOf(field), choices), p));
}

std::string TextFor(const FieldDescriptor* field, Choices& choices, const Pools& p) {
  const Meaning meaning = Drift(MeaningOf(field), choices);
  // These meanings have pools of their own in text form. The rest (room, club, player, seat, flag)
  // are drawn as numbers and printed, so a text field for a seat may hold "3".
  if (meaning == Meaning::kAmount || meaning == Meaning::kCard ||
      meaning == Meaning::kCommandText || meaning == Meaning::kOther) {
    return choices.Likely(TextPool(meaning, p));
  }
  return std::to_string(choices.Likely(IntPool(meaning, p)));
}

constexpr int kMaxDepth = 4;
constexpr int kMaxRepeated = 4;

void Fill(Message* message, Choices& choices, const Pools& p, int depth);

void FillOne(Message* message, const FieldDescriptor* field, Choices& choices, const Pools& p,
             int depth) {
  const Reflection* r = message->GetReflection();
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_UINT32: {
      // Signed and unsigned fields share one draw and differ only in the cast: -1 from a pool
      // arrives in a uint32 field as 4294967295, and in the 64-bit case below as the largest
      // uint64.
      const auto value = static_cast<int32_t>(IntFor(field, choices, p));
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_INT32) {
        repeated ? r->AddInt32(message, field, value) : r->SetInt32(message, field, value);
      } else {
        repeated ? r->AddUInt32(message, field, static_cast<uint32_t>(value))
                 : r->SetUInt32(message, field, static_cast<uint32_t>(value));
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT64: {
      const int64_t value = IntFor(field, choices, p);
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_INT64) {
        repeated ? r->AddInt64(message, field, value) : r->SetInt64(message, field, value);
      } else {
        repeated ? r->AddUInt64(message, field, static_cast<uint64_t>(value))
                 : r->SetUInt64(message, field, static_cast<uint64_t>(value));
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE:
    case FieldDescriptor::CPPTYPE_FLOAT: {
      // Two draws, two statements: operands of one expression have no set order.
      const double whole = static_cast<double>(IntFor(field, choices, p));
      // Halving an odd value gives a fraction the whole-number pools lack: 5 becomes 2.5.
      const double value = whole / (choices.Flag() ? 2 : 1);
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) {
        repeated ? r->AddDouble(message, field, value) : r->SetDouble(message, field, value);
      } else {
        repeated ? r->AddFloat(message, field, static_cast<float>(value))
                 : r->SetFloat(message, field, static_cast<float>(value));
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
      const bool value = choices.Flag();
      repeated ? r->AddBool(message, field, value) : r->SetBool(message, field, value);
      break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
      const auto* type = field->enum_type();
      // Picked by position among the declared values, not by number, so gaps in the enum's
      // numbering do not matter and only declared values are set.
      const auto* value = type->value(choices.Pick(type->value_count()));
      repeated ? r->AddEnum(message, field, value) : r->SetEnum(message, field, value);
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      const std::string value = TextFor(field, choices, p);
      repeated ? r->AddString(message, field, value) : r->SetString(message, field, value);
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // Both calls return a message owned by its parent, so nothing is freed here. MutableMessage
      // also marks the field as present, even if Fill then sets nothing inside it.
      Fill(repeated ? r->AddMessage(message, field) : r->MutableMessage(message, field), choices, p,
           depth + 1);
      break;
  }
}

// Every required field, the optional ones the choices take, and up to three elements of each
// repeated one (none below the deepest level).
void Fill(Message* message, Choices& choices, const Pools& p, int depth) {
  const google::protobuf::Descriptor* type = message->GetDescriptor();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    int count = 1;
    if (field->is_repeated()) {
      // The outermost message is depth 0. At depth 4 repeated and optional fields are dropped
      // without drawing a choice, which is what ends the nesting of a message type that contains
      // itself; required fields are still filled there.
      count = depth >= kMaxDepth ? 0 : choices.Pick(kMaxRepeated);
    } else if (!field->is_required() && (depth >= kMaxDepth || !choices.Flag())) {
      count = 0;
    }
    for (int n = 0; n < count; ++n) FillOne(message, field, choices, p, depth);
  }
}

}  // namespace

std::string ShapeBody(World& world, int player, int cmd, const std::string& bytes) {
  Message* prototype = nullptr;
  // An unknown command and one without a message both give an empty body, before any choice is
  // drawn.
  if (!CommandTable::Find(cmd, &prototype) || prototype == nullptr) return std::string();
  std::unique_ptr<Message> message(prototype->New());
  Choices choices(bytes);
  // The second shaper runs only if the first returns false, and the general filling only if both
  // do. All of them work on the same message and the same choices.
  if (!ShapeGameRequest(world, player, cmd, choices, message.get()) &&
      !ShapeHoldemRequest(world, player, cmd, choices, message.get())) {
    // The pools are a temporary that lives until this whole call returns, so the references
    // IntPool and TextPool hand out stay valid throughout the filling.
    Fill(message.get(), choices, PoolsFor(world, player), 0);
  }
  std::string body;
  // The partial form does not insist on required fields, so a message that lacks some is still
  // serialized.
  message->SerializePartialToString(&body);
  return body;
}

}  // namespace dispatchfuzz
