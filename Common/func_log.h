#pragma once
// Log lines of the common and server code carry the severity in brackets and the name of
// the function that writes them before the text: "(ERROR) LoadCfg|play_type_:23".

#include <glog/logging.h>

// FLOG(ERROR) << text;   FLOG(INFO) << text;
#define FLOG(severity) FLOG_AS(severity, __FUNCTION__)
// The same under a function name given explicitly, for a helper that logs on behalf of
// the operation that calls it.
#define FLOG_AS(severity, function) LOG(severity) << "(" #severity ") " << (function) << "|"
