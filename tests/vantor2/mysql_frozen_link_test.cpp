// A frozen MariaDB of the test's own met by a watched connection on the event loop: whether the
// text meets the freeze on a live link, or the link, lost before, is made again into it, the loop
// waits once, that wait ran out its time-out and the watch is told; making the link is one
// attempt (the client library's own reconnection tried twice, each attempt waiting out its own
// time-outs). Once the server is thawed the next text makes the link again and goes through.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/db_config.h"
#include "support/eventually.h"
#include "support/private_mariadb_suite.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/mysql_wrapper.h"
#include "vantor2/store_watch.h"

namespace {

class FrozenLinkTest : public testsupport::PrivateMariaDbSuite {
 protected:
  void SetUp() override {
    PrivateMariaDbSuite::SetUp();
    if (HasFatalFailure()) return;
    vantor2::BlockingCalls::MarkLoopThread();
    ASSERT_TRUE(admin_.Connect(testsupport::GameDbConfig(db_->endpoints())))
        << admin_.GetLastError();
  }

  // Short time-outs, so that the freeze is met soon.
  static DBConfig_type Config() {
    DBConfig_type config = testsupport::GameDbConfig(db_->endpoints());
    config.timeouts = DBTimeouts{1, 1, 1};
    return config;
  }

  // The server's count of connection attempts, answered or not; -1 when it cannot be read.
  long Attempts() {
    std::unique_ptr<IQueryResult> rows(admin_.PQuery("SHOW GLOBAL STATUS LIKE 'Connections'"));
    return rows != nullptr && rows->RowCount() == 1 ? std::stol(rows->GetItemString(0, "Value"))
                                                     : -1;
  }

  // Ends `connection`'s link from the server's side and waits until the server has closed it.
  void Kill(Database& connection) {
    std::unique_ptr<IQueryResult> id(connection.PQuery("SELECT CONNECTION_ID() AS id"));
    ASSERT_NE(nullptr, id) << connection.GetLastError();
    const std::string killed = id->GetItemString(0, "id");
    ASSERT_LE(0, admin_.PExecute_("KILL " + killed)) << admin_.GetLastError();
    ASSERT_TRUE(testsupport::Eventually([&] {
      std::unique_ptr<IQueryResult> left(admin_.PQuery(
          "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID = " + killed));
      return left != nullptr && left->GetItemString(0, "n") == "0";
    }));
  }

  Database admin_;  // a link of its own, idle while the server is frozen
};

TEST_F(FrozenLinkTest, TheLoopWaitsOnceWhetherTheTextOrTheLinkMeetsTheFreeze) {
  struct Case {
    const char* name;
    bool link_lost;  // the server ended the link before the freeze
    long attempts;   // links the text tries to make meanwhile
  };
  const Case cases[] = {{"the text meets it", false, 0}, {"the link made again meets it", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database loop;
    ASSERT_TRUE(loop.Connect(Config())) << loop.GetLastError();
    vantor2::StoreWatch watch("mysql", [](std::string* why) {
      *why = "kept away by the test";
      return false;
    }, nullptr);
    loop.SetWatch(&watch);
    if (c.link_lost) {
      ASSERT_NO_FATAL_FAILURE(Kill(loop));
    }
    const long attempts = Attempts();
    const vantor2::BlockingCalls::Figures before = vantor2::BlockingCalls::Read();

    db_->Pause();
    EXPECT_EQ(-1, loop.PExecute_("DO 1"));
    EXPECT_EQ(-1, loop.PExecute_("DO 2"));  // refused at once, the database away
    db_->Resume();

    const vantor2::BlockingCalls::Figures after = vantor2::BlockingCalls::Read();
    EXPECT_EQ(1u, after.mysql - before.mysql);
    EXPECT_EQ(1u, after.mysql_timeouts - before.mysql_timeouts);
    EXPECT_FALSE(watch.Up());

    // Unwatched, the next text makes the link it needs and goes through. The thawed server takes
    // the attempts that waited for it before that link, in the order they came.
    loop.SetWatch(nullptr);
    EXPECT_EQ(0, loop.PExecute_("DO 3")) << loop.GetLastError();
    EXPECT_EQ(c.attempts + 1, Attempts() - attempts);
  }
}

}  // namespace
