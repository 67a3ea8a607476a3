// Behaviour the server relies on from the generated messages: declared defaults, required
// fields that make a parse fail, enumeration-typed fields that refuse undeclared numbers, and
// the links between files.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>

#include "Common/dezhou.pb.h"
#include "Common/doudizhu.pb.h"
#include "Common/game_client.pb.h"
#include "Common/laoyancai.pb.h"

namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;

// The declared default of a field as text, the way the schema writes it.
std::string DefaultText(const FieldDescriptor* f) {
  // The default_value accessors are each valid for one cpp_type only, so the type picks the call.
  // A field of a type without a case, such as int64, yields "?" and fails its row, so a new row of
  // that kind needs a case here first.
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL:
      return f->default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(f->default_value_int32());
    case FieldDescriptor::CPPTYPE_FLOAT:
      // std::to_string prints a float with six decimals, which is why an unset float is expected
      // as "0.000000" in the table.
      return std::to_string(f->default_value_float());
    case FieldDescriptor::CPPTYPE_STRING:
      return "'" + f->default_value_string() + "'";
    case FieldDescriptor::CPPTYPE_ENUM:
      return f->default_value_enum()->name();
    default:
      return "?";
  }
}

TEST(Messages, FieldsReadTheirDeclaredDefaultsWhileUnset) {
  struct Case {
    const char* message;
    const char* field;
    const char* expected;
  };
  const Case cases[] = {
      // What a room reads from a create request without hold'em options.
      {"proto.CProtoDeZhouOption", "m_room_name", "''"},
      {"proto.CProtoDeZhouOption", "m_small_blind", "''"},
      {"proto.CProtoDeZhouOption", "m_game_time", "0"},
      {"proto.CProtoDeZhouOption", "m_min_multiple", "0.000000"},
      {"proto.CProtoDeZhouOption", "m_think_time", "0"},
      {"proto.CProtoDeZhouOption", "m_allow_enter", "false"},
      {"proto.CProtoDeZhouOption", "allow_qz", "true"},
      {"proto.CProtoCommonOption", "m_AA", "false"},
      {"proto.CProtoRspQueryRoomInfo", "m_is_fix_players", "true"},
      {"proto.CProtoReqReady", "m_ready", "1"},
      {"proto.CProtoRspReady", "m_ready", "1"},
      {"proto.CProtoKaErTiaoOption", "m_fanMax", "4"},
      {"proto.CProtoKaErTiaoOption", "m_renPao", "true"},
      {"proto.CProtoLinCangOption", "m_hasFeng", "true"},
      {"proto.CProtoReqTransferCard", "op_user", "1"},
      {"proto.CProtoNotifyMakeDecisionCS", "can_pass", "true"},
      {"proto.CProtoNotifySettleAccount.CProtoScoreItem", "user_type", "emUserType_None"},
      {"proto.CProtoRspServerRegist", "err", "ERROR_OK"},
      {"proto_doudizhu.CProtoReqDouble", "m_double", "1"},
      {"pt_mtt.CProtoContestRankInfo", "money_reward", "0"},
  };
  for (const Case& c : cases) {
    // All rows share the same assertions, so the trace names the message and field of the row that
    // failed.
    SCOPED_TRACE(std::string(c.message) + "." + c.field);
    // The lookup takes the full name with its package. A nested message is reached through its
    // outer one, as in "proto.CProtoNotifySettleAccount.CProtoScoreItem".
    const auto* message = DescriptorPool::generated_pool()->FindMessageTypeByName(c.message);
    ASSERT_NE(message, nullptr);
    const FieldDescriptor* field = message->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(DefaultText(field), c.expected);
  }
}

TEST(Messages, RegistrationReplyWithAnUndeclaredErrorCodeFailsToParse) {
  // CProtoRspGmCmd carries a plain int32 as field 1, the wire form of a reply's `err`.
  proto::CProtoRspGmCmd wire;
  // A negative int32 and a negative enumeration value have the same wire form, a sign-extended
  // ten-byte varint, so this message can stand for the reply.
  wire.set_err(-17);
  proto::CProtoRspServerRegist reply;
  ASSERT_TRUE(reply.ParseFromString(wire.SerializeAsString()));
  EXPECT_EQ(reply.err(), proto::ERROR_REGIST_ID_CONFLICT);

  wire.set_err(-21);
  // The parser puts the undeclared -21 aside as an unknown field. That leaves `err` unset, and
  // because it is required the parse returns false.
  EXPECT_FALSE(reply.ParseFromString(wire.SerializeAsString()));
  // ParseFromString clears the message first, so the -17 from the earlier parse does not survive
  // the failed one.
  EXPECT_FALSE(reply.has_err());
}

TEST(Messages, AnUndeclaredNumberInAnOptionalEnumFieldIsKeptAside) {
  proto::CProtoRspGmCmd wire;  // field 1 varint, like `score_type`
  wire.set_err(9);
  proto::CProtoNotifySettleAccount_CProtoUserScore score;
  // The same kind of undeclared number does not fail the parse here, because nothing requires
  // `score_type` to be present.
  ASSERT_TRUE(score.ParseFromString(wire.SerializeAsString()));
  EXPECT_FALSE(score.has_score_type());
  // The 9 sits in the unknown fields and is written out again, so a message passed on by this
  // program keeps a value it cannot name.
  EXPECT_EQ(score.SerializeAsString(), wire.SerializeAsString());
}

TEST(Messages, MissingRequiredFieldsFailTheParse) {
  // An empty string holds no fields at all, so one required field in the message is enough to make
  // the parse return false.
  EXPECT_FALSE(proto::CProtoReqJoinRoom().ParseFromString(""));
  EXPECT_FALSE(proto::CProtoReqCreateCsRoom().ParseFromString(""));
  EXPECT_FALSE(proto_dezhou::CProtoReqDoubleDZ().ParseFromString(""));
  // Messages without required fields accept an empty block.
  EXPECT_TRUE(proto::CProtoReqMyRoomList().ParseFromString(""));
  EXPECT_TRUE(proto_dezhou::CProtoReqFlowDZ().ParseFromString(""));

  // A card type beyond the declared ones leaves the required field unset.
  proto::CProtoRspGmCmd wire;
  wire.set_err(13);
  EXPECT_FALSE(proto_doudizhu::CProtoThinkItem().ParseFromString(wire.SerializeAsString()));
  // 255 is accepted although the smaller 13 is not: the parser checks for declared values, not for
  // a range.
  wire.set_err(255);
  EXPECT_TRUE(proto_doudizhu::CProtoThinkItem().ParseFromString(wire.SerializeAsString()));
}

TEST(Messages, CreateRequestWithoutHoldemOptionsParsesAndReadsDefaults) {
  proto::CProtoReqCreateCsRoom request;
  proto::CProtoCommonOption* common = request.mutable_m_playtype()->mutable_m_comm();
  // In proto2, setting a field to false still marks it as present and puts it on the wire. Leaving
  // it out would read the same but would not satisfy a required field.
  common->set_create_for_other(false);
  common->set_m_roundcount(10);
  common->set_m_aa(false);
  common->set_m_basescore("1");
  common->set_m_playercount(9);
  common->set_m_gameid(proto::emPlayType_DeZhou);

  proto::CProtoReqCreateCsRoom parsed;
  ASSERT_TRUE(parsed.ParseFromString(request.SerializeAsString()));
  EXPECT_FALSE(parsed.m_playtype().has_m_dezhou());
  // Reading through an unset submessage gives its default instance and creates nothing. The
  // mutable accessor would create the options and make has_m_dezhou() true.
  EXPECT_EQ(parsed.m_playtype().m_dezhou().m_room_name(), "");
  EXPECT_TRUE(parsed.m_playtype().m_dezhou().allow_qz());
  EXPECT_EQ(parsed.m_robotnum(), 0);
}

TEST(Messages, RepeatedEnumFieldAcceptsPackedAndUnpackedAndWritesOnePerTag) {
  // m_opt_list is field 2: values 1 and 4, first one per tag, then packed.
  const std::string unpacked("\x10\x01\x10\x04", 4);
  // Field 2 as a length-delimited block gives 0x12, followed by the length 2 and both values.
  const std::string packed("\x12\x02\x01\x04", 4);
  for (const std::string& wire : {unpacked, packed}) {
    proto_laoyancai::CProtoRspStartXianJiaOpt opt;
    ASSERT_TRUE(opt.ParseFromString(wire));
    ASSERT_EQ(opt.m_opt_list_size(), 2);
    EXPECT_EQ(opt.m_opt_list(0), proto_laoyancai::emOpt_ZhaPai);
    EXPECT_EQ(opt.m_opt_list(1), proto_laoyancai::emOpt_BiPai);
    // Both inputs come out unpacked, because the schema's declaration decides the written form and
    // not the form that was read.
    EXPECT_EQ(opt.SerializeAsString(), unpacked);
  }
}

TEST(Messages, DefaultInstancesPointAcrossFiles) {
  const proto_doudizhu::CProtoRspReplayDDZ& replay =
      proto_doudizhu::CProtoRspReplayDDZ::default_instance();
  // The addresses are compared, not the contents: the getter of the unset field must return the
  // one shared default instance of a type defined in another schema file.
  EXPECT_EQ(&replay.m_playtype(), &proto::CProtoPlayType::default_instance());
}

TEST(Messages, RepeatedScalarsAreNotPacked) {
  proto::CProtoNotifyBridgeGameServer bridge;
  bridge.add_mid_list(7);
  bridge.add_mid_list(1234);
  // Each value has its own tag 0x08 (field 1, varint). 1234 is 9 * 128 + 82, so it is written low
  // bits first as 0x52 with the continuation bit, 0xd2, and then 0x09. Packed, it would read 0a 03
  // 07 d2 09.
  EXPECT_EQ(bridge.SerializeAsString(), std::string("\x08\x07\x08\xd2\x09", 5));
}

}  // namespace
