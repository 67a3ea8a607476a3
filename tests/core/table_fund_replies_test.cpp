// Why fund records written in one round trip were not stored, read from their replies: the
// answers a live Redis gives (tests/players/fund_record_reasons_test.cpp) and those it gives
// only to a connection whose replies went astray (a transaction holding another caller's
// command, a reply taken for another command's), which must never pass for a record stored nor
// leave the line without a reason.

#include "src/money/TableFundReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using redis::Reply;

const Reply kOk = Reply::Status("OK");
const Reply kQueued = Reply::Status("QUEUED");

TEST(TableFundRepliesTest, ARecordSentAloneIsStoredOnOkAndRemovedOnACount) {
  const struct {
    Reply reply;
    bool remove;
    std::string why;
  } cases[] = {
      {kOk, false, ""},
      {Reply::Integer(0), true, ""},  // absent already
      {Reply::Integer(1), true, ""},
      {Reply::Error("no reply within 1000 ms"), false, "no reply within 1000 ms"},
      {Reply::Error("WRONGTYPE wrong kind"), true, "WRONGTYPE wrong kind"},
      {kQueued, false, "unexpected status reply: QUEUED"},
      {kOk, true, "unexpected status reply: OK"},
      {Reply::Integer(1), false, "unexpected integer reply: 1"},
      {Reply(), false, "unexpected null reply"},
      {Reply::String("OK"), false, "unexpected string reply: OK"},
      {Reply::Array({kOk, kOk}), false, "unexpected array reply of 2 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.ToString());
    EXPECT_EQ(c.why, TableFundReplies::WhyNot(c.reply, c.remove));
  }
}

// Two records, a write and a removal, as MULTI, HMSET, DEL, EXEC.
TEST(TableFundRepliesTest, EveryRecordOfATransactionGetsItsOwnReasonOrTheTransactions) {
  const std::vector<bool> removes = {false, true};
  const struct {
    const char* name;
    std::vector<Reply> replies;
    std::vector<std::string> why;
  } cases[] = {
      {"carried out", {kOk, kQueued, kQueued, Reply::Array({kOk, Reply::Integer(1)})}, {"", ""}},
      {"one refused when carried out",
       {kOk, kQueued, kQueued, Reply::Array({Reply::Error("WRONGTYPE x"), Reply::Integer(0)})},
       {"WRONGTYPE x", ""}},
      {"one refused when queued",
       {kOk, Reply::Error("OOM no memory"), kQueued, Reply::Error("EXECABORT discarded")},
       {"OOM no memory", "EXECABORT discarded"}},
      {"no reply in time",
       {Reply::Error("no reply within 1000 ms"), Reply::Error("no reply within 1000 ms"),
        Reply::Error("no reply within 1000 ms"), Reply::Error("no reply within 1000 ms")},
       {"no reply within 1000 ms", "no reply within 1000 ms"}},
      {"the last reply late",
       {kOk, kQueued, kQueued, Reply::Error("no reply within 1000 ms")},
       {"no reply within 1000 ms", "no reply within 1000 ms"}},
      {"discarded",
       {kOk, kQueued, kQueued, Reply()},
       {"transaction discarded", "transaction discarded"}},
      {"another caller's command in it",
       {kOk, kQueued, kQueued, Reply::Array({kOk, Reply::String("x"), Reply::Integer(1)})},
       {"transaction answered 3 replies for 2 commands",
        "transaction answered 3 replies for 2 commands"}},
      {"replies taken for other commands'",
       {kOk, kQueued, Reply::String("x"), kQueued},
       {"unexpected status reply to EXEC: QUEUED", "unexpected string reply when queued: x"}},
      {"MULTI refused",
       {Reply::Error("ERR MULTI calls can not be nested"), kOk, Reply::Integer(1), kOk},
       {"ERR MULTI calls can not be nested", "ERR MULTI calls can not be nested"}},
      {"MULTI answered otherwise",
       {kQueued, kQueued, kQueued, Reply::Array({kOk, Reply::Integer(1)})},
       {"unexpected status reply to MULTI: QUEUED", "unexpected status reply to MULTI: QUEUED"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.why, TableFundReplies::WhyNotInTransaction(c.replies, removes));
  }
}

TEST(TableFundRepliesTest, ABatchIsOneLineWithTheFirstKeyAndEachReasonOnce) {
  TableFundReplies::Tally tally;
  tally.Add("k1", "");
  tally.Add("k2", "OOM no memory");
  tally.Add("k3", "EXECABORT discarded");
  tally.Add("k4", "OOM no memory");
  EXPECT_EQ(3u, tally.failed());
  EXPECT_EQ("failed:3 of 5,first key:k2,reason:OOM no memory | EXECABORT discarded", tally.Line(5));
}

}  // namespace
