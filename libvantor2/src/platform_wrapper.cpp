/*
 * Forwards each call straight to the operating system, so return values and errno reach the caller
 * unchanged; gettid goes through syscall, which needs no libc wrapper for it.
 */
#include "vantor2/platform_wrapper.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace vantor2 {
namespace os {

pid_t getpid() { return ::getpid(); }

pid_t gettid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

SignalHandler Signal(int signum, SignalHandler handler) { return ::signal(signum, handler); }

struct tm* localtime_r(const time_t* timep, struct tm* result) {
  return ::localtime_r(timep, result);
}

char* GetCurrentDirectory(char* buf, size_t size) { return ::getcwd(buf, size); }

}  // namespace os
}  // namespace vantor2
