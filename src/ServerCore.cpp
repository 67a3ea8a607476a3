/*
 * Hands out the installed server core, ending the process when there is none.
 */
#include "src/ServerCore.h"

#include <glog/logging.h>

ServerCore& ServerCore::Get() {
  ServerCore* core = Current();
  CHECK(core != nullptr) << "no server core installed";
  return *core;
}
