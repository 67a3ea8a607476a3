#pragma once
// Thin wrappers of the operating-system calls the library uses; each is the named call and
// nothing more.

#include <sys/types.h>

#include <cstddef>
#include <ctime>

namespace vantor2 {
namespace os {

using SignalHandler = void (*)(int);

pid_t getpid();
// The calling thread's id (the gettid system call).
pid_t gettid();
// Installs `handler` for `signum` with signal(2); returns the previous handler.
SignalHandler Signal(int signum, SignalHandler handler);
// Breaks `*timep` down in the local time zone into `*result`; returns `result`, or null.
struct tm* localtime_r(const time_t* timep, struct tm* result);
// Copies the working directory into `buf` (getcwd); returns `buf`, or null when it does not fit.
char* GetCurrentDirectory(char* buf, size_t size);

}  // namespace os
}  // namespace vantor2
