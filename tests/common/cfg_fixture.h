#pragma once
// Loading configuration fixtures for the reader tests: the files under cfgreader/ (the
// tests run in this folder) or variations written into a private directory.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace cfgtest {

// A configuration loaded from the fixture file cfgreader/<name>.
inline std::unique_ptr<Configure> Fixture(const std::string& name) {
  auto cfg = std::make_unique<Configure>();
  EXPECT_EQ(0, cfg->Load("cfgreader/" + name)) << name;
  return cfg;
}

// A configuration whose root holds `body`, written into `dir`.
inline std::unique_ptr<Configure> Inline(const testsupport::TempDir& dir, const std::string& body) {
  auto cfg = std::make_unique<Configure>();
  EXPECT_EQ(0, cfg->Load(dir.Write("inline.xml", "<config>" + body + "</config>")));
  return cfg;
}

}  // namespace cfgtest
