// The enumerations carry the wire's command numbers and error codes: a wrong number or name
// misroutes or mislabels packets, so every value of every enumeration is checked here against
// the platform's table, and the generated name and validity functions on the cases the server
// relies on.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/bigpinea.pb.h"
#include "Common/club.pb.h"
#include "Common/contest.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/doudizhu.pb.h"
#include "Common/game_client.pb.h"
#include "Common/game_client_douniu.pb.h"
#include "Common/game_client_ninepoint.pb.h"
#include "Common/game_client_zhajinhua.pb.h"
#include "Common/hundred.pb.h"
#include "Common/koreahuapai.pb.h"
#include "Common/laoyancai.pb.h"
#include "Common/lottery.pb.h"
#include "Common/shisanshui.pb.h"

namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;

// Checks the generated protobuf enumerations in two ways. The descriptors found by full name are
// rendered as text and compared with the table included from enumerations.inc, and the generated
// name and validity functions are called on chosen numbers. The two checks are independent: the
// first reads descriptors, the second the functions that server code calls.
struct EnumTable {
  const char* full_name;
  const char* values;  // "name=number ..." in declaration order
};

// The included text lands inside this initialiser, so it may hold nothing but EnumTable entries:
// the full name with its package, then the values.
const EnumTable kEnumTables[] = {
#include "enumerations.inc"
};

// Gives text such as "A=0 B=1", with one space between values and none at the end. The comparison
// is on the whole string, so spacing and order in the table count too. Descriptor indexes follow
// the declaration, not the numbers, and two names for one number both appear.
std::string Render(const EnumDescriptor* e) {
  std::string out;
  for (int i = 0; i < e->value_count(); ++i) {
    if (i) out += ' ';
    out += e->value(i)->name() + '=' + std::to_string(e->value(i)->number());
  }
  return out;
}

TEST(Enumerations, EveryValueHasItsNameAndNumberInDeclarationOrder) {
  for (const EnumTable& table : kEnumTables) {
    // Puts the enumeration's name into the failure message, as the checks below are shared by all
    // tables.
    SCOPED_TRACE(table.full_name);
    const EnumDescriptor* e = DescriptorPool::generated_pool()->FindEnumTypeByName(table.full_name);
    // A name that is not found ends the whole test here, so the tables after it go unchecked until
    // it is fixed.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Render(e), table.values);
  }
  // Guards against an entry dropped from the table, which the loop could not notice. Adding an
  // enumeration means raising this number.
  EXPECT_EQ(sizeof(kEnumTables) / sizeof(kEnumTables[0]), 56u);
}

TEST(Enumerations, CommandNamesComeFromTheClientProtocolOnly) {
  // The cast is needed because a plain int does not convert to an enumeration. For a number that
  // is not declared the name function gives an empty string, not an error.
  EXPECT_EQ(proto::cmd_Name(static_cast<proto::cmd>(1146)), "ReqPlayerStat");
  // 5202 is a hold'em command, not one of the client protocol's.
  EXPECT_EQ(proto::cmd_Name(static_cast<proto::cmd>(5202)), "");
  EXPECT_EQ(proto::cmd_Name(proto::ReqJoinRoom), "ReqJoinRoom");
  EXPECT_EQ(proto::error_code_Name(proto::ERROR_REGIST_ID_CONFLICT), "ERROR_REGIST_ID_CONFLICT");
  EXPECT_EQ(proto::error_code_Name(static_cast<proto::error_code>(-21)), "");
}

TEST(Enumerations, ValidityTestsAcceptExactlyTheDeclaredNumbers) {
  struct Case {
    const char* what;
    // The validity functions share the signature bool(int), so those of different enumerations fit
    // in one table.
    std::function<bool(int)> is_valid;
    int value;
    bool valid;
  };
  // Several cases sit next to a gap: -50 is declared and -51 is not, likewise -259 and -260, or
  // -6215 and -6216. A plain range test between the lowest and highest number would fail them. The
  // same number may also differ by protocol, so each case names its own function.
  const Case cases[] = {
      {"error_code", proto::error_code_IsValid, 0, true},
      {"error_code", proto::error_code_IsValid, -24, true},
      {"error_code", proto::error_code_IsValid, -50, true},
      {"error_code", proto::error_code_IsValid, -73, true},
      {"error_code", proto::error_code_IsValid, -259, true},
      {"error_code", proto::error_code_IsValid, -6215, true},
      {"error_code", proto::error_code_IsValid, -21, false},
      {"error_code", proto::error_code_IsValid, -51, false},
      {"error_code", proto::error_code_IsValid, -211, false},
      {"error_code", proto::error_code_IsValid, -260, false},
      {"error_code", proto::error_code_IsValid, -6216, false},
      {"action_event", proto::action_event_IsValid, 209, false},
      {"emPlayType", proto::emPlayType_IsValid, 12, false},
      {"emRouteType", proto::CProtoClientHead_emRouteType_IsValid, 0, true},
      {"emUserType", proto::CProtoNotifySettleAccount_emUserType_IsValid, 0, true},
      {"proto::cmd", proto::cmd_IsValid, 8000, true},
      {"proto::cmd", proto::cmd_IsValid, 5202, false},
      {"proto_dezhou::cmd", proto_dezhou::cmd_IsValid, 5208, false},
      {"proto_dezhou::cmd", proto_dezhou::cmd_IsValid, 1173, true},
      {"E_SCORE_ITEM_DZ", proto_dezhou::E_SCORE_ITEM_DZ_IsValid, 10, false},
      {"proto_bigpinea::cmd", proto_bigpinea::cmd_IsValid, 1274, true},
      {"proto_hundred::cmd", proto_hundred::cmd_IsValid, 5827, false},
      {"proto_lottery::cmd", proto_lottery::cmd_IsValid, 6230, false},
      {"pt_club::cmd", pt_club::cmd_IsValid, 1255, true},
      {"pt_mtt::cmd", pt_mtt::cmd_IsValid, 5350, true},
      {"pt_mtt::cmd", pt_mtt::cmd_IsValid, 5327, false},
      {"proto_doudizhu::cmd", proto_doudizhu::cmd_IsValid, 4604, false},
      {"proto_korea::cmd", proto_korea::cmd_IsValid, 5033, false},
      {"proto_douniu::cmd", proto_douniu::cmd_IsValid, 4213, false},
      {"proto_ninepoint::cmd", proto_ninepoint::cmd_IsValid, 1154, true},
      {"proto_zhajinhua::cmd", proto_zhajinhua::cmd_IsValid, 4422, true},
      {"proto_laoyancai::cmd", proto_laoyancai::cmd_IsValid, 4810, false},
      {"shisanshui::cmd", shisanshui::cmd_IsValid, 4045, true},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining cases run after a failure, and the message names the enumeration
    // and number because this one line serves them all.
    EXPECT_EQ(c.is_valid(c.value), c.valid) << c.what << " " << c.value;
  }
}

}  // namespace
