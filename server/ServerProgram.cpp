#include "server/ServerProgram.h"

#include <glog/logging.h>
#include <google/protobuf/stubs/common.h>
#include <unistd.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "server/LoopFigures.h"
#include "src/ConfigMgr.h"
#include "src/GameMgr.h"
#include "src/OrderlyStop.h"
#include "src/RecordWorker.h"
#include "src/RoomClock.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/configure.h"
#include "vantor2/mysql_wrapper.h"
#include "vantor2/timer_wrapper.h"

namespace {

constexpr int kBuildNumber = 2013123001;
constexpr auto kExitDelay = std::chrono::seconds(2);
constexpr auto kFiguresPeriod = std::chrono::seconds(5);

// The pid file named by APP/PID: "<working directory> <pid>", no newline. Removed on every
// way out of RunServer once written.
class PidFile {
 public:
  explicit PidFile(const Configure* app_cfg) {
    if (app_cfg == nullptr || !app_cfg->getConfig("APP", "PID", path_) || path_.empty()) return;
    FILE* file = fopen(path_.c_str(), "w");
    if (file == nullptr) {
      path_.clear();
      return;
    }
    char cwd[512] = {0};
    if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
    fprintf(file, "%s %d", cwd, static_cast<int>(getpid()));
    fclose(file);
  }
  ~PidFile() { Remove(); }
  void Remove() {
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
};

// The process's signals, delivered on the event loop. `game` is set once the game manager
// exists; a stop request that arrives before is honoured as soon as it does.
class Signals {
 public:
  Signals(boost::asio::io_service& ios, PidFile* pid_file)
      : signals_(ios), exit_timer_(ios), stop_(ios), pid_file_(pid_file) {
    for (int sig : {SIGTERM, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2}) {
      boost::system::error_code error;
      signals_.add(sig, error);
      if (error) fprintf(stderr, "can not catch %s", SignalName(sig));
    }
    Wait();
  }

  void SetGame(GameMgr* game) {
    game_ = game;
    if (game_ != nullptr && pending_stop_ != 0) game_->OnSigal_StopServer(pending_stop_);
    pending_stop_ = 0;
  }

 private:
  static const char* SignalName(int sig) {
    switch (sig) {
      case SIGTERM: return "SIGTERM";
      case SIGQUIT: return "SIGQUIT";
      case SIGINT: return "SIGINT";
      case SIGUSR1: return "SIGUSR1";
      default: return "SIGUSR2";
    }
  }

  void Wait() {
    signals_.async_wait([this](const boost::system::error_code& error, int sig) {
      if (error) return;
      if (sig == SIGUSR1 || sig == SIGUSR2) {
        StopServer(sig);
      } else {
        Exit(sig);
      }
      Wait();
    });
  }

  void StopServer(int sig) {
    FLOG_AS(INFO, "sig_stop_server") << "sig_stop_server,sig:" << sig;
    if (game_ != nullptr) {
      game_->OnSigal_StopServer(sig);
    } else {
      pending_stop_ = sig;
    }
  }

  // The pid file goes at once; 2 s later the loop stops once the records on their way out have
  // gone (OrderlyStop), and the process tears down in order.
  void Exit(int sig) {
    LOG(INFO) << "Signal " << sig << " handled, grove_run is now exit..";
    pid_file_->Remove();
    exit_timer_.expires_after(kExitDelay);
    exit_timer_.async_wait([this](const boost::system::error_code& error) {
      if (!error) stop_.Begin();
    });
  }

  boost::asio::signal_set signals_;
  boost::asio::steady_timer exit_timer_;
  OrderlyStop stop_;
  PidFile* pid_file_;
  GameMgr* game_ = nullptr;
  int pending_stop_ = 0;
};

void StartLogging(const char* program_name) {
  FLAGS_log_dir = "./";
  FLAGS_logbufsecs = 0;
  FLAGS_logbuflevel = -1;
  FLAGS_stderrthreshold = google::GLOG_FATAL;
  google::InitGoogleLogging(program_name);
}

void StopLogging() {
  google::ShutdownGoogleLogging();
  google::protobuf::ShutdownProtobufLibrary();
}

// The plug-ins' timer queue: made on the loop before the server core, released after it.
class PluginTimers {
 public:
  explicit PluginTimers(boost::asio::io_service& ios)
      : queue_(new vantor2::timer_wapper::TimerQueue(
            ios, [] { return RoomClock::System().SteadyNow(); })) {}
  ~PluginTimers() { queue_->Destroy(); }
  PluginTimers(const PluginTimers&) = delete;
  PluginTimers& operator=(const PluginTimers&) = delete;
  vantor2::timer_wapper::TimerQueue& queue() { return *queue_; }

 private:
  vantor2::timer_wapper::TimerQueue* queue_;
};

int Serve(boost::asio::io_service& ios, const PluginSetup& plugins) {
  vantor2::BlockingCalls::MarkLoopThread();
  if (ConfigMgr::getInstance()->Load(false) != 0) {
    LOG(ERROR) << "ConfigMgr Load FAILED";
    return 1;
  }
  if (DataLayer::getInstance()->Init(&ios, *ConfigMgr::getInstance()->GetAppCfg()) != 0) {
    LOG(ERROR) << "DB Connect FAILED";
    return 1;
  }
  LOG(INFO) << "TEXAS_VERSION:=" << kBuildNumber;
  if (!RecordWorker::Get().Start(ios, DataLayer::getInstance()->OpenConnection())) {
    LOG(ERROR) << "record worker not started, records are written on the event loop";
  }
  PidFile pid_file(ConfigMgr::getInstance()->GetAppCfg());
  Signals signals(ios, &pid_file);

  PluginTimers plugin_timers(ios);
  if (plugins) plugins(plugin_timers.queue(), RoomClock::System());

  int code = 0;
  {
    GameMgr game(ios);
    signals.SetGame(&game);
    LoopFigures figures(ios, kFiguresPeriod);
    if (game.Initialize() != 0) {
      code = 1;
    } else {
      boost::system::error_code error;
      ios.run(error);
      // A loop that ran out of work is the normal end; only a failure of its own is a fault.
      if (error) {
        LOG(ERROR) << "shutdwon, err:=" << error.value() << ", " << error.message();
      } else {
        LOG(INFO) << "shutdwon, err:=0";
      }
    }
    signals.SetGame(nullptr);
    // The stop that ended the loop has waited for the worker already.
    RecordWorker::Get().Stop(std::chrono::milliseconds(0));
    GwConnector::getInstance()->Stop();
  }
  DataLayer::Destroy();
  ConfigMgr::Destroy();
  return code;
}

}  // namespace

int RunServer(const char* program_name, const PluginSetup& plugins) {
  StartLogging(program_name);
  srand(static_cast<unsigned>(time(nullptr)) + static_cast<unsigned>(getpid()));
  boost::asio::io_service ios;
  const int code = Serve(ios, plugins);
  StopLogging();
  return code;
}
