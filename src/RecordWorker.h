#pragma once
// Work whose result decides nothing at the tables (reading what a log or statistics row
// reports, the records of a settled hand) runs off the event loop, so that no table waits on
// it. One thread with a MySQL connection of its own runs the jobs one after the other, in the
// order they were posted. What a job hands back (typically: send the record it built) runs on
// the event loop, again in posting order; a job that fails is reported back on the loop with
// an ERROR line naming it, and counted. A stop drains the worker: Drain waits until every job
// posted so far ran and runs what they handed back, so nothing is lost at a stop; it waits a
// bounded time, so that a database that does not answer cannot keep the process from ending.
//
//   RecordWorker::Get().Post("gold_log", [=](Database& db) {
//     RecordWorker::Result result;
//     ... read on db ..., or result.error = "why";
//     result.then = [sql] { Tracer::getInstance()->WriteLog(sql); };
//     return result;
//   });
//
// Until Start, or after Stop, a job runs at once on the calling thread with the data layer's
// connection, and what it hands back right after it: a program or test without a worker
// behaves as if everything were synchronous.
//
// Post, Drain, Stop, Pending and Failures are for the event-loop thread.

#include <boost/asio/io_service.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Database;

class RecordWorker {
 public:
  struct Result {
    std::string error;           // empty when the job did what it was for
    std::function<void()> then;  // run on the loop afterwards, even after an error; may be empty
  };
  using Job = std::function<Result(Database& db)>;

  RecordWorker() = default;
  ~RecordWorker();  // Stop()
  RecordWorker(const RecordWorker&) = delete;
  RecordWorker& operator=(const RecordWorker&) = delete;

  // The process's worker.
  static RecordWorker& Get();

  // Starts the thread with `db` (a connection of its own), handing results back on `loop`.
  // False, leaving the worker synchronous, when `db` is null.
  bool Start(boost::asio::io_service& loop, std::unique_ptr<Database> db);
  // Queues `job`, called `name` in a failure report.
  void Post(const std::string& name, Job job);
  // Queues a job that needs no database connection (it reads Redis, say): in turn with the
  // others, and at once, even without a data-layer connection, while the worker is synchronous.
  void PostWithoutDatabase(const std::string& name, std::function<Result()> job);
  // How long Drain and Stop wait for the jobs at most unless told otherwise.
  static constexpr std::chrono::milliseconds kDrainBound{3000};

  // Waits until every job posted so far has run, then runs what the jobs that ran handed back
  // and has not run yet, in order; again while that posted more jobs; all within `bound`. False
  // when the bound passed first: the rest still waits or runs.
  bool Drain(std::chrono::milliseconds bound = kDrainBound);
  // Drains (at most `bound`), then ends the thread once the job it runs is done (the time-outs
  // of its connection bound that); the jobs that had not begun are dropped, counted in an ERROR
  // line. The worker is synchronous again.
  void Stop(std::chrono::milliseconds bound = kDrainBound);
  // Jobs queued or running, and results not yet run on the loop.
  size_t Pending() const;
  // Jobs that failed since the process started.
  int64_t Failures() const { return failures_; }

 private:
  struct Queued {
    std::string name;
    Job job;
  };
  struct Done {
    std::string name;
    Result result;
  };

  void Run();
  // On the loop: runs the finished jobs' results in order.
  void Deliver();
  void Report(const Done& done);

  boost::asio::io_service* loop_ = nullptr;
  std::unique_ptr<Database> db_;
  std::thread thread_;

  mutable std::mutex mu_;
  std::condition_variable wake_;  // a job queued, or stopping
  std::condition_variable idle_;  // the queue emptied and no job runs
  std::deque<Queued> jobs_;
  std::deque<Done> done_;
  bool running_job_ = false;
  bool stopping_ = false;

  int64_t failures_ = 0;
};
