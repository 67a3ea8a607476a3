#include "support/private_mariadb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// The user and database the code under test sees, as scripts/services makes them.
constexpr const char* kUser = "vantor";
constexpr const char* kPassword = "vantor_test_pw";
constexpr const char* kGameDatabase = "vantor_game";

// The first of `names` found on the path or in /usr/sbin; "" when none is.
std::string FindProgram(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> dirs;
  std::istringstream in(path != nullptr ? path : "");
  for (std::string dir; std::getline(in, dir, ':');) dirs.push_back(dir);
  dirs.push_back("/usr/sbin");
  for (const std::string& name : names) {
    for (const std::string& dir : dirs) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of sql/ in the order they load (their numbers).
std::vector<std::filesystem::path> SchemaFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VANTOR_SQL_DIR)) {
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

PrivateMariaDb::~PrivateMariaDb() { Stop(); }

bool PrivateMariaDb::Start(std::string* error) {
  Stop();
  if (port() == 0) {
    *error = "no port could be leased";
    return false;
  }
  endpoints_.mysql_host = "127.0.0.1";
  endpoints_.mysql_port = port();
  endpoints_.mysql_user = kUser;
  endpoints_.mysql_password = kPassword;
  endpoints_.mysql_database = kGameDatabase;
  return initialised_ ? Launch(dir_.File("data"), error) : Initialise(error);
}

bool PrivateMariaDb::Initialise(std::string* error) {
  // Temporary files in a directory of its own: a server starting beside it (another test's, the
  // services') clears what it finds of a server's temporary tables in its own, and /tmp is
  // everybody's.
  std::filesystem::create_directories(dir_.File("tmp"));
  // Making a data directory and loading the schema takes seconds of processor time; every
  // server of the same schema starts from one copy made once, by whichever test comes first.
  const std::string made = TemplateDir();
  const int lock = open((made + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    *error = "cannot lock " + made + ".lock";
    if (lock >= 0) close(lock);
    return false;
  }
  bool ready = std::filesystem::exists(made + "/ready") || MakeTemplate(made, error);
  if (ready) {
    const std::string copy = "cp -a " + made + " " + dir_.File("data");
    ready = std::system(copy.c_str()) == 0;
    if (!ready) *error = "cannot copy " + made;
  }
  close(lock);  // also ends the lock
  if (!ready) return false;
  initialised_ = true;
  return Launch(dir_.File("data"), error);
}

std::string PrivateMariaDb::TemplateDir() {
  // Named after what the schema is, so that a changed schema gets a directory of its own.
  std::string schema;
  for (const auto& file : SchemaFiles()) schema += file.filename().string() + ReadFile(file);
  char name[64];
  snprintf(name, sizeof(name), "vantor-mariadb-%zx", std::hash<std::string>()(schema));
  return (std::filesystem::temp_directory_path() / name).string();
}

bool PrivateMariaDb::MakeTemplate(const std::string& made, std::string* error) {
  const std::string install = FindProgram({"mariadb-install-db", "mysql_install_db"});
  if (install.empty()) {
    *error = "no MariaDB server installed (scripts/install-deps)";
    return false;
  }
  const std::string work = made + ".work";
  std::filesystem::remove_all(work);
  const std::string command = install + " --no-defaults --datadir=" + work +
                              " --tmpdir=" + dir_.File("tmp") +
                              " --user=$(id -un) --auth-root-authentication-method=socket "
                              "--skip-test-db >" +
                              dir_.File("install.log") + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    *error = "mariadb-install-db failed: " + ReadFile(dir_.File("install.log"));
    return false;
  }
  if (!Launch(work, error)) return false;
  const std::string setup =
      dir_.Write("setup.sql", std::string("CREATE DATABASE `") + kGameDatabase +
                                  "` CHARACTER SET utf8mb4; CREATE USER '" + kUser +
                                  "'@'%' IDENTIFIED BY '" + kPassword +
                                  "'; GRANT ALL PRIVILEGES ON *.* TO '" + kUser +
                                  "'@'%' WITH GRANT OPTION; FLUSH PRIVILEGES;");
  std::string failed = Client("", setup);
  for (const auto& file : SchemaFiles()) {
    if (!failed.empty()) break;
    failed = Client(kGameDatabase, file.string());
    if (!failed.empty()) failed = file.filename().string() + ": " + failed;
  }
  // A clean shutdown, so that the copies start without recovering anything.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  if (!failed.empty()) {
    *error = "the schema did not load: " + failed;
    return false;
  }
  std::filesystem::rename(work, made);
  std::ofstream(made + "/ready") << "made\n";
  return true;
}

bool PrivateMariaDb::Launch(const std::string& data, std::string* error) {
  const std::string server = FindProgram({"mariadbd", "mysqld"});
  if (server.empty()) {
    *error = "no MariaDB server installed (scripts/install-deps)";
    return false;
  }
  // Small buffers and logs: a test server holds a few rows.
  std::vector<std::string> args = {server,
                                   "--no-defaults",
                                   "--datadir=" + data,
                                   "--tmpdir=" + dir_.File("tmp"),
                                   "--bind-address=127.0.0.1",
                                   "--port=" + std::to_string(port()),
                                   "--socket=" + dir_.File("mysql.sock"),
                                   "--pid-file=" + dir_.File("mysql.pid"),
                                   "--log-error=" + dir_.File("mysql.log"),
                                   "--character-set-server=utf8mb4",
                                   "--innodb-buffer-pool-size=16M",
                                   "--innodb-log-file-size=8M",
                                   "--max-connections=200",
                                   "--open-files-limit=4096"};
  if (getuid() == 0) args.push_back("--user=root");
  // Built before fork: the child of a threaded process may not allocate.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // The server goes with the test process, also when a crash ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const std::string ping = dir_.Write("ping.sql", "SELECT 1;");
  // A bound only: a loaded machine may take seconds to start a server.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Client("", ping).empty()) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "mariadbd exited: " + ReadFile(dir_.File("mysql.log"));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "mariadbd did not answer on port " + std::to_string(port());
  return false;
}

void PrivateMariaDb::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);  // also ends a paused server
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  paused_ = false;
}

void PrivateMariaDb::Pause() {
  if (pid_ <= 0) return;
  kill(pid_, SIGSTOP);
  paused_ = true;
  // The signal only asks: every thread of the server stops once the kernel has delivered it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (State() != 'T' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PrivateMariaDb::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
  paused_ = false;
}

std::string PrivateMariaDb::Sql(const std::string& sql) {
  return Client(kGameDatabase, dir_.Write("statement.sql", sql));
}

std::string PrivateMariaDb::Client(const std::string& database, const std::string& input_file) {
  const std::string client = FindProgram({"mariadb", "mysql"});
  if (client.empty()) return "no mariadb client installed";
  const std::string output = dir_.File("client.out");
  // The host named "localhost", which alone makes the client take the socket: a MYSQL_HOST in
  // the environment would otherwise send it over TCP to that host's default port.
  const std::string command = client + " --no-defaults --host=localhost --socket=" +
                              dir_.File("mysql.sock") +
                              " -uroot " + database + " <" + input_file + " >" + output + " 2>&1";
  return std::system(command.c_str()) == 0 ? "" : ReadFile(output) + "(failed)";
}

char PrivateMariaDb::State() const {
  // /proc/<pid>/stat: "<pid> (<name>) <state> ...".
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

}  // namespace testsupport
