// The positional JSON form of protobuf messages.
#include <gtest/gtest.h>
#include <json/reader.h>

#include "Common/game_client.pb.h"
#include "db/ProtoJson.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "support/log_capture.h"
#include "vantor2/json_wrapper.h"

namespace {

// The outcome of the parse is not checked, so callers must pass valid JSON.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

TEST(ProtoJsonTest, FieldsBecomeAnArrayInDeclarationOrderAndComeBack) {
  MaJiangMemberGame game;
  game.set_mid(7);
  // 2^40 does not fit in 32 bits, so this shows that the whole int64 survives both directions.
  game.set_gold(int64_t{1} << 40);
  game.set_vip(3);  // the others stay unset: their defaults
  game.set_bankpasswd("pw");
  Json::Value value;
  // Unset fields must be written as defaults because position alone identifies a field: vip is
  // always index 3 and bankpasswd index 6 of the 15 elements.
  EXPECT_EQ("[7,1099511627776,0,3,0,0,\"pw\",0,0,0,0,0,0,0,0]",
            vantor2::ToString(ToJson(game, value)));

  MaJiangMemberGame back;
  ASSERT_EQ(0, ToMessage(value, back));
  EXPECT_EQ(game.mid(), back.mid());
  EXPECT_EQ(game.gold(), back.gold());
  EXPECT_EQ(3, back.vip());
  EXPECT_EQ("pw", back.bankpasswd());
}

// The bool is skipped, leaving two elements for a message of three fields. Reading it back fails
// on the size before anything is set, which keeps 23 from landing in the wrong field.
TEST(ProtoJsonTest, FieldsOfOtherTypesAreLeftOutSoTheArrayIsRefused) {
  proto::CProtoRspLimitFree limit;  // bool, int32, string
  limit.set_enable(true);
  limit.set_game_id(23);
  limit.set_desc("d");
  Json::Value value;
  ToJson(limit, value);
  EXPECT_EQ("[23,\"d\"]", vantor2::ToString(value));
  proto::CProtoRspLimitFree back;
  EXPECT_EQ(-1, ToMessage(value, back));
  EXPECT_FALSE(back.has_game_id());
}

// An object becomes its compact JSON text, without the blank after the colon, and the number 12
// becomes "12".
TEST(ProtoJsonTest, AStringFieldTakesAnyOtherValueAsItsJsonText) {
  proto::CProtoNotifyNotice notice;
  ASSERT_EQ(0, ToMessage(Parse("[2, {\"a\": 1}]"), notice));
  EXPECT_EQ(2, notice.type());
  EXPECT_EQ("{\"a\":1}", notice.msg());
  ASSERT_EQ(0, ToMessage(Parse("[2, 12]"), notice));
  EXPECT_EQ("12", notice.msg());
}

// Fields are set one by one with no rollback: after -1 the message holds the elements before the
// failing index, so a caller must not use it as if untouched.
TEST(ProtoJsonTest, AnElementThatDoesNotFitStopsAtItsIndex) {
  testsupport::LogCapture log;
  proto::CProtoNotifyFortune fortune;
  EXPECT_EQ(-1, ToMessage(Parse("[1, \"x\", 3, 4]"), fortune));
  EXPECT_EQ(1, fortune.m_card1());  // set before the failing element
  EXPECT_FALSE(fortune.has_m_card2());
  EXPECT_FALSE(fortune.has_m_card3());
  ASSERT_EQ(1u, log.Entries().size());
  const std::string line = log.Entries()[0].message;
  EXPECT_EQ(0u, line.find("ToMessage, err:=")) << line;
  EXPECT_NE(std::string::npos, line.find(", json:=[1,\"x\",3,4], index:=1")) << line;

  MaJiangMemberGame game;
  EXPECT_EQ(-1, ToMessage(Parse("[1, 2.5, 0, 0]"), game));         // a fraction is no int64
  EXPECT_EQ(-1, ToMessage(Parse("[4294967296, 0, 0, 0]"), game));  // beyond int32
}

TEST(ProtoJsonTest, AValueThatIsNoArrayOrOfTheWrongSizeIsRefused) {
  MaJiangMemberGame game;
  // An object is refused even when its key names a real field, since only positions count.
  for (const char* text : {"{\"mid\": 1}", "7", "\"s\"", "[1, 2, 3]", "[]"}) {
    EXPECT_EQ(-1, ToMessage(Parse(text), game)) << text;
  }
  EXPECT_FALSE(game.has_mid());
}

}  // namespace
