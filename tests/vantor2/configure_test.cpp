/*
 * Checks how Configure reads settings from a local XML file and from the global file that its
 * GLOBAL element may name. The fixture writes both into a temporary directory and loads them; the
 * tests then look up an element and attribute, and compare the result as well as what is left in
 * the output variable. A readable local value wins, and otherwise the global file is asked. Load
 * and Update return 0 or a negative code for the stage that failed. The update tests rewrite the
 * files under the same names before they call Update.
 */
#include "vantor2/configure.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// A local file naming a global file, both written into a private directory.
class ConfigureTest : public ::testing::Test {
 protected:
  // Writes the local file with `body` as the root's children; with `global_body` it
  // also writes a global file and names it from the local one.
  int LoadLocal(const std::string& body, const char* global_body = nullptr) {
    // The global file is written first because Write returns the path that goes into the PATH
    // attribute. An empty `global_body` still makes a global file; only null leaves it out.
    std::string global_line;
    if (global_body != nullptr) {
      global_line = "<GLOBAL PATH=\"" + dir_.Write("global.xml", Xml(global_body)) + "\"/>";
    }
    // The file name is fixed, so a further call replaces the file and loads it into the same cfg_,
    // as the loops over cases do.
    return cfg_.Load(dir_.Write("local.xml", Xml(global_line + body)));
  }
  static std::string Xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<config>" + body + "</config>\n";
  }

  testsupport::TempDir dir_;
  Configure cfg_;
};

TEST_F(ConfigureTest, LocalSettingHidesGlobalOneAndGlobalFillsTheRest) {
  ASSERT_EQ(0, LoadLocal(R"(<APP SID="7" NAME="local"/>)",
                         R"(<APP SID="99" PID="game.pid"/><DB app_db="apps"/>)"));
  int sid = 0;
  std::string name, pid, app_db;
  EXPECT_TRUE(cfg_.getConfig("APP", "SID", sid));
  EXPECT_EQ(7, sid);
  EXPECT_TRUE(cfg_.getConfig("APP", "NAME", name));
  EXPECT_EQ("local", name);
  EXPECT_TRUE(cfg_.getConfig("APP", "PID", pid));  // element found locally, attribute only global
  EXPECT_EQ("game.pid", pid);
  EXPECT_TRUE(cfg_.getConfig("DB", "app_db", app_db));
  EXPECT_EQ("apps", app_db);
}

TEST_F(ConfigureTest, UnparsableLocalValueFallsBackToGlobal) {
  ASSERT_EQ(0, LoadLocal(R"(<APP SID="abc"/>)", R"(<APP SID="7"/>)"));
  // Starts at -1 to differ from both the 0 that a failed read stores and the expected 7.
  int sid = -1;
  EXPECT_TRUE(cfg_.getConfig("APP", "SID", sid));
  EXPECT_EQ(7, sid);
}

// The results are those of stream extraction: "abc" stores 0 in an int, "2" stores true in a bool
// and "true" stores false, each reported as a failure. The flags start at the opposite value, so
// the store is visible. Callers cannot count on a default surviving an unreadable value.
TEST_F(ConfigureTest, UnparsableValueWithoutFallbackLeavesWhatTheFailedReadStored) {
  ASSERT_EQ(0, LoadLocal(R"(<APP SID="abc" FLAG="2" WORD="true"/>)"));
  int sid = 55;
  bool flag = false, word = true;
  EXPECT_FALSE(cfg_.getConfig("APP", "SID", sid));
  EXPECT_EQ(0, sid);
  EXPECT_FALSE(cfg_.getConfig("APP", "FLAG", flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(cfg_.getConfig("APP", "WORD", word));
  EXPECT_FALSE(word);
}

// Covers a missing attribute, an element in neither file and an attribute missing from a global
// element. With no text to read, nothing is stored, unlike after a failed read.
TEST_F(ConfigureTest, AbsentSettingLeavesValueUntouched) {
  ASSERT_EQ(0, LoadLocal(R"(<APP SID="1"/>)", R"(<DB/>)"));
  int v = 55;
  std::string s = "kept";
  EXPECT_FALSE(cfg_.getConfig("APP", "PORT", v));
  EXPECT_FALSE(cfg_.getConfig("NOPE", "SID", v));
  EXPECT_FALSE(cfg_.getConfig("DB", "host", s));
  EXPECT_EQ(55, v);
  EXPECT_EQ("kept", s);
}

struct NumberCase {
  const char* text;
  bool found;
  long value;
};

// Leading spaces are skipped and reading stops at the first character that does not fit: "12abc"
// gives 12, and "0x10" gives 0 because only its first digit is taken as decimal.
TEST_F(ConfigureTest, NumbersReadAsFromAStream) {
  const NumberCase cases[] = {
      {"42", true, 42},  {"  -3", true, -3}, {"12abc", true, 12},
      {"abc", false, 0}, {"", false, 77},    {"9000000000", true, 9000000000L},
      {"0x10", true, 0}, {"+5", true, 5},
  };
  for (const NumberCase& c : cases) {
    ASSERT_EQ(0, LoadLocal(std::string("<N v=\"") + c.text + "\"/>"));
    long v = 77;  // an empty text stores nothing
    EXPECT_EQ(c.found, cfg_.getConfig("N", "v", v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

// The failed read stores the nearest limit, so a caller that ignores the result would go on with
// 2147483647.
TEST_F(ConfigureTest, IntOutOfRangeIsNotFound) {
  ASSERT_EQ(0, LoadLocal(R"(<N v="9000000000"/>)"));
  int v = 0;
  EXPECT_FALSE(cfg_.getConfig("N", "v", v));
  EXPECT_EQ(INT_MAX, v);
}

TEST_F(ConfigureTest, FlagsMustBeZeroOrOne) {
  const struct {
    const char* text;
    bool found;
    bool value;
  } cases[] = {{"1", true, true},      {"0", true, false}, {" 1 ", true, true},
               {"true", false, false}, {"2", false, true}, {"-1", false, true}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, LoadLocal(std::string("<F v=\"") + c.text + "\"/>"));
    // Starts as the opposite of the expected value, so every row shows that something was stored,
    // also where the setting counts as not found.
    bool v = !c.value;
    EXPECT_EQ(c.found, cfg_.getConfig("F", "v", v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

// Extraction from a stream would skip the first space and stop at the next, giving "two".
TEST_F(ConfigureTest, StringsAreCopiedWhole) {
  ASSERT_EQ(0, LoadLocal(R"(<S v=" two words "/>)"));
  std::string v;
  EXPECT_TRUE(cfg_.getConfig("S", "v", v));
  EXPECT_EQ(" two words ", v);
}

// The search stops at the first A, so `w` is not found although the second A has it.
TEST_F(ConfigureTest, OnlyTheFirstElementOfANameIsRead) {
  ASSERT_EQ(0, LoadLocal(R"(<A v="1"/><A v="2" w="3"/>)"));
  int v = 0, w = 0;
  EXPECT_TRUE(cfg_.getConfig("A", "v", v));
  EXPECT_EQ(1, v);
  EXPECT_FALSE(cfg_.getConfig("A", "w", w));
}

// The lower-case element is not followed as a GLOBAL one: path "x" would otherwise make the load
// return -3.
TEST_F(ConfigureTest, NamesAreCaseSensitive) {
  ASSERT_EQ(0, LoadLocal(R"(<global path="x"/><App sid="1"/>)"));
  int v = 0;
  EXPECT_FALSE(cfg_.getConfig("APP", "sid", v));
  EXPECT_FALSE(cfg_.getConfig("App", "SID", v));
}

// -1 stands for a file that cannot be read or parsed, -2 for one without a root element, -3 for a
// named global file that fails to load. A GLOBAL without PATH counts as no global file.
TEST_F(ConfigureTest, LoadResultsAndTheirLogLines) {
  const struct {
    const char* name;
    const char* content;  // null: the file does not exist
    int result;
    const char* log;  // null: nothing logged
  } cases[] = {
      {"missing", nullptr, -1, "Load. FAILED READ config.xml"},
      {"broken", "<config><APP></config>", -1, "Load. FAILED READ config.xml"},
      {"declaration only", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", -2,
       "Load. FAILED READ config.xml."},
      {"global missing", "<config><GLOBAL PATH=\"/nonexistent/g.xml\"/></config>", -3,
       "ConfigMgr::update. FAILED READ GLOBAL CONFIG!"},
      {"GLOBAL without PATH", "<config><GLOBAL/></config>", 0, nullptr},
      {"no GLOBAL", "<config><APP SID=\"1\"/></config>", 0, nullptr},
  };
  for (const auto& c : cases) {
    // New for each row, like the Configure below, so neither log lines nor documents carry over.
    testsupport::LogCapture log;
    Configure cfg;
    std::string file = c.content ? dir_.Write("f.xml", c.content) : dir_.File("absent.xml");
    EXPECT_EQ(c.result, cfg.Load(file)) << c.name;
    if (c.log != nullptr) {
      EXPECT_EQ(1, log.Count(google::GLOG_ERROR, c.log)) << c.name << "\n" << log.Dump();
    } else {
      EXPECT_TRUE(log.Entries().empty()) << c.name << "\n" << log.Dump();
    }
  }
}

// The error comes after a complete APP element, yet nothing parsed before it is served.
TEST_F(ConfigureTest, FailedLoadFindsNothing) {
  dir_.Write("broken.xml", "<config><APP SID=\"1\"/><DB></config>");
  ASSERT_EQ(-1, cfg_.Load(dir_.File("broken.xml")));
  int sid = 0;
  EXPECT_FALSE(cfg_.getConfig("APP", "SID", sid));
  EXPECT_EQ(nullptr, cfg_.GetElement("APP"));
}

// Despite the -3 the local settings can be read, so a caller has to check the result to notice
// that the global ones are absent.
TEST_F(ConfigureTest, BrokenGlobalFileLeavesLocalFileServing) {
  dir_.Write("global.xml", "<config><APP SID=\"9\"/><DB>");
  ASSERT_EQ(-3, cfg_.Load(dir_.Write("local.xml", Xml("<GLOBAL PATH=\"" + dir_.File("global.xml") +
                                                      "\"/><APP SID=\"1\"/>"))));
  int sid = 0;
  std::string host;
  EXPECT_TRUE(cfg_.getConfig("APP", "SID", sid));
  EXPECT_EQ(1, sid);
  EXPECT_FALSE(cfg_.getConfig("DB", "host", host));
}

// Unlike getConfig, there is no fallback to the global file here.
TEST_F(ConfigureTest, GetElementLooksOnlyInTheLocalFile) {
  ASSERT_EQ(0, LoadLocal(R"(<club a="1"><x/></club>)", R"(<vip_cfg><v level="1"/></vip_cfg>)"));
  const TiXmlElement* club = cfg_.GetElement("club");
  ASSERT_NE(nullptr, club);
  EXPECT_STREQ("club", club->Value());
  EXPECT_EQ(nullptr, cfg_.GetElement("vip_cfg"));
}

TEST_F(ConfigureTest, LookupUnderAnElement) {
  ASSERT_EQ(0, LoadLocal(R"(<outer><inner n="5"/></outer>)"));
  int n = 0;
  EXPECT_TRUE(Configure::getConfig(cfg_.GetElement("outer"), "inner", "n", n));
  EXPECT_EQ(5, n);
  // A null parent is just not found, so the result of GetElement can be passed on unchecked.
  EXPECT_FALSE(Configure::getConfig(nullptr, "inner", "n", n));
}

// The set starts with one empty map and the three children are appended as entries 1 to 3. Their
// element names are not kept, and a child without attributes still gets its own empty map.
TEST_F(ConfigureTest, ListSectionAppendsOneMapPerChild) {
  ASSERT_EQ(0, LoadLocal(R"(<GateWay><g host="a" port="1"/><other host="b"/><empty/></GateWay>)"));
  Configure::KeySet_type set(1);  // not cleared
  EXPECT_TRUE(cfg_.getConfig("GateWay", set));
  ASSERT_EQ(4u, set.size());
  EXPECT_EQ((Configure::key_value_type{{"host", "a"}, {"port", "1"}}), set[1]);
  EXPECT_EQ((Configure::key_value_type{{"host", "b"}}), set[2]);
  EXPECT_TRUE(set[3].empty());
  EXPECT_FALSE(cfg_.getConfig("Missing", set));
}

class ConfigureUpdateTest : public ConfigureTest {
 protected:
  // Each listener appends its letter, so calls_ shows both how often and in which order they ran.
  void SetUp() override {
    ASSERT_EQ(0, LoadLocal(R"(<APP SID="1"/>)", R"(<DB app_db="old"/>)"));
    cfg_.RegisterListener([this] { calls_ += "a"; });
    cfg_.RegisterListener([this] { calls_ += "b"; });
  }
  // The marker tells a setting that is not found from one that is empty.
  std::string Setting(const char* key, const char* attr) {
    std::string v;
    return cfg_.getConfig(key, attr, v) ? v : "<none>";
  }
  std::string calls_;
};

TEST_F(ConfigureUpdateTest, ReloadsBothFilesThenRunsListenersInOrder) {
  dir_.Write("global.xml", Xml(R"(<DB app_db="new"/>)"));
  dir_.Write("local.xml",
             Xml("<GLOBAL PATH=\"" + dir_.File("global.xml") + "\"/><APP SID=\"2\"/>"));
  testsupport::LogCapture log;
  EXPECT_EQ(0, cfg_.Update());
  EXPECT_EQ("ab", calls_);
  EXPECT_EQ("2", Setting("APP", "SID"));
  EXPECT_EQ("new", Setting("DB", "app_db"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "Update " + dir_.File("local.xml")));
}

// The new local file names no global file, so the document loaded earlier must not go on
// answering.
TEST_F(ConfigureUpdateTest, DroppingGlobalDropsItsSettings) {
  dir_.Write("local.xml", Xml(R"(<APP SID="3"/>)"));
  EXPECT_EQ(0, cfg_.Update());
  EXPECT_EQ("3", Setting("APP", "SID"));
  EXPECT_EQ("<none>", Setting("DB", "app_db"));
}

// All rows share one cfg_, so each also shows that the failures before it changed nothing. In the
// last row the local file itself is good, but its SID of 4 is not taken because the global file
// fails; Load would have served it.
TEST_F(ConfigureUpdateTest, FailedReloadKeepsOldDocumentsAndCallsNoListener) {
  const struct {
    const char* name;
    std::string local;  // empty: the file is removed
    int result;
    const char* log;
  } cases[] = {
      {"missing", "", -1, "Update. FAILED READ config.xml"},
      {"no root", "<?xml version=\"1.0\"?>\n", -2, "Load. FAILED READ config.xml."},
      {"global missing", Xml(R"(<GLOBAL PATH="/nonexistent/g.xml"/><APP SID="4"/>)"), -3,
       "ConfigMgr::update. FAILED READ GLOBAL CONFIG!"},
  };
  for (const auto& c : cases) {
    if (c.local.empty()) {
      dir_.Remove("local.xml");
    } else {
      dir_.Write("local.xml", c.local);
    }
    testsupport::LogCapture log;
    EXPECT_EQ(c.result, cfg_.Update()) << c.name;
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, c.log)) << c.name << "\n" << log.Dump();
    EXPECT_EQ("", calls_) << c.name;
    EXPECT_EQ("1", Setting("APP", "SID")) << c.name;
    EXPECT_EQ("old", Setting("DB", "app_db")) << c.name;
  }
}

}  // namespace
