// vantor-stand-in: a stand-in gateway and logger service for running a game server locally.
//
//   vantor-stand-in [--port N] [--registration-error E]
//                   [--redis HOST:PORT] [--redis-password P] [--announce]
//                   [--mysql HOST:PORT:USER:PASSWORD:DATABASE] [--session NAME [--once]]
//
// Listens on 127.0.0.1 (--port 0 or none: a free port, printed), lists itself in the Redis set
// "using_server_list" (and with --announce publishes "new_gateway"), answers registrations
// with error E (0), runs the logger's SQL records against MariaDB when --mysql is given, and
// prints one line per packet received. With --session it first plays the scripted client
// session NAME (tools/scripted_session.h) once a server registers; with --once it ends there,
// its exit status saying whether the session went as scripted with every SQL record run.
// Otherwise it runs until SIGINT or SIGTERM, then unlists itself.

#include <glog/logging.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/GatewayList.h"
#include "tools/gateway_directory.h"
#include "tools/mariadb_runner.h"
#include "tools/scripted_session.h"
#include "tools/stand_in_gateway.h"

namespace {

int Usage(const std::string& why) {
  std::cerr << "vantor-stand-in: " << why << "\n"
            << "usage: vantor-stand-in [--port N] [--registration-error E] [--redis HOST:PORT]"
               " [--redis-password P] [--announce] [--mysql HOST:PORT:USER:PASSWORD:DATABASE]"
               " [--session NAME [--once]]\nsessions:";
  for (const std::string& name : standin::ScriptedSessionNames()) std::cerr << " " << name;
  std::cerr << "\n";
  return 2;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  google::InitGoogleLogging(argv[0]);
  FLAGS_logtostderr = true;

  std::map<std::string, std::string> options;
  bool announce = false;
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--announce") {
      announce = true;
    } else if (name == "--once") {
      once = true;
    } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
      options[name] = argv[++i];
    } else {
      return Usage("unknown or incomplete option " + name);
    }
  }

  // Signals are taken by sigwait below, not by handlers.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  standin::MariaDbRunner mariadb;
  standin::StandInGateway gateway;
  std::string error;
  if (options.count("--mysql")) {
    const std::vector<std::string> parts = Split(options["--mysql"], ':');
    if (parts.size() != 5) return Usage("--mysql needs HOST:PORT:USER:PASSWORD:DATABASE");
    DBConfig_type config;
    config.host = parts[0];
    config.port = parts[1];
    config.user = parts[2];
    config.passwd = parts[3];
    config.db = parts[4];
    if (!mariadb.Connect(config, &error)) return Usage("MariaDB: " + error);
    gateway.set_sql_runner([&mariadb](const std::string& sql) { return mariadb.Run(sql); });
  }
  gateway.set_registration_error(std::atoi(options["--registration-error"].c_str()));
  if (!gateway.Start(std::atoi(options["--port"].c_str()), &error)) return Usage(error);
  std::cout << "listening on " << standin::StandInGateway::kHost << ":" << gateway.port()
            << std::endl;

  standin::GatewayDirectory directory;
  if (options.count("--redis")) {
    const std::vector<std::string> parts = Split(options["--redis"], ':');
    if (parts.size() != 2) return Usage("--redis needs HOST:PORT");
    if (!directory.Connect(parts[0], std::atoi(parts[1].c_str()), options["--redis-password"],
                           &error) ||
        !directory.Add(gateway.Entry(), &error) ||
        (announce && !directory.Announce(kNewGatewayAnnouncement, &error))) {
      return Usage("Redis: " + error);
    }
    std::cout << "listed as " << gateway.Entry() << std::endl;
  }

  if (options.count("--session")) {
    // A scripted client session once a server registers; with --once the program ends there.
    const bool played = standin::PlayScriptedSession(gateway, options["--session"], std::cout);
    if (once || !played) {
      for (const std::string& failure : gateway.SqlErrors())
        std::cerr << "SQL FAILED: " << failure << "\n";
      return played && gateway.SqlErrors().empty() ? 0 : 1;
    }
  }

  // Print what arrives until a stop signal.
  size_t printed = gateway.Received().size();
  for (;;) {
    gateway.WaitFor([&] { return gateway.Received().size() > printed; },
                    std::chrono::milliseconds(200));
    const std::vector<standin::Delivery> received = gateway.Received();
    for (; printed < received.size(); ++printed) {
      std::cout << "cmd " << received[printed].cmd << " head {"
                << received[printed].head.ShortDebugString() << "} message "
                << received[printed].message.size() << " bytes" << std::endl;
    }
    timespec no_wait{0, 0};
    if (sigtimedwait(&stop_signals, nullptr, &no_wait) > 0) break;
  }
  for (const std::string& failure : gateway.SqlErrors())
    std::cerr << "SQL FAILED: " << failure << "\n";
  return gateway.SqlErrors().empty() ? 0 : 1;
}
