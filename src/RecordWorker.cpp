/*
 * Runs jobs on one thread and their results on the event loop. Post fills `jobs_`, Run moves each
 * outcome to `done_`, and Deliver, posted to the loop, hands them to Report; `mu_` guards both
 * queues. Whether `thread_` is joinable decides the mode: without a thread, Post calls the job and
 * Report directly.
 */
#include "src/RecordWorker.h"

#include <glog/logging.h>

#include <utility>

#include "db/DataLayer.h"
#include "vantor2/mysql_wrapper.h"

RecordWorker::~RecordWorker() { Stop(); }

RecordWorker& RecordWorker::Get() {
  static RecordWorker worker;
  return worker;
}

bool RecordWorker::Start(boost::asio::io_service& loop, std::unique_ptr<Database> db) {
  // Assigning to a thread that is still joinable would terminate the process, so the earlier one
  // is ended first.
  Stop();
  if (db == nullptr) return false;
  loop_ = &loop;
  db_ = std::move(db);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void RecordWorker::Post(const std::string& name, Job job) {
  if (!thread_.joinable()) {
    Database* db = DataLayer::getInstance()->GetDataBase();
    Done done{name, {}};
    if (db == nullptr) {
      done.result.error = "no database connection";
    } else {
      done.result = job(*db);
    }
    Report(done);
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  jobs_.push_back(Queued{name, std::move(job)});
  wake_.notify_one();
}

void RecordWorker::PostWithoutDatabase(const std::string& name, std::function<Result()> job) {
  if (!thread_.joinable()) {
    Report(Done{name, job()});
    return;
  }
  Post(name, [job](Database&) { return job(); });
}

void RecordWorker::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The queue is tested, not `stopping_`, so jobs still queued would run before the thread ends.
    if (jobs_.empty()) return;  // stopping, and nothing left
    Queued queued = std::move(jobs_.front());
    jobs_.pop_front();
    running_job_ = true;
    // The job runs unlocked so that Post need not wait for it; `running_job_`, set before, keeps
    // Drain from taking the emptied queue for idle.
    lock.unlock();
    Done done{queued.name, queued.job(*db_)};
    lock.lock();
    running_job_ = false;
    const bool first = done_.empty();
    done_.push_back(std::move(done));
    // One hand-off carries every result finished before the loop gets to it.
    if (first) loop_->post([this] { Deliver(); });
    if (jobs_.empty()) idle_.notify_all();
  }
}

void RecordWorker::Deliver() {
  std::deque<Done> ready;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The results are taken out under the lock and run without it, because a result may call Post,
    // which locks `mu_` again.
    ready.swap(done_);
  }
  for (const Done& done : ready) Report(done);
}

void RecordWorker::Report(const Done& done) {
  if (!done.result.error.empty()) {
    ++failures_;
    LOG(ERROR) << "record job " << done.name << " failed: " << done.result.error;
  }
  if (done.result.then) done.result.then();
}

bool RecordWorker::Drain(std::chrono::milliseconds bound) {
  // The deadline is fixed once, so all rounds share one bound.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    bool drained = true;
    if (thread_.joinable()) {
      std::unique_lock<std::mutex> lock(mu_);
      drained = idle_.wait_until(lock, deadline, [this] { return jobs_.empty() && !running_job_; });
    }
    Deliver();
    if (!drained) return false;
    // What a job handed back may have posted the next step of the same record, which the
    // worker may be running already.
    std::lock_guard<std::mutex> lock(mu_);
    if (jobs_.empty() && !running_job_ && done_.empty()) return true;
  }
}

void RecordWorker::Stop(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) return;
  Drain(bound);
  size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dropped = jobs_.size();
    jobs_.clear();
    stopping_ = true;
    wake_.notify_one();
  }
  if (dropped > 0) {
    failures_ += static_cast<int64_t>(dropped);
    LOG(ERROR) << "record worker stopped with jobs not run, their records are not sent:" << dropped;
  }
  // From here on the thread is not joinable, so a job posted by a result delivered below runs at
  // once.
  thread_.join();
  // A hand-off posted before the thread ended finds nothing left to deliver.
  Deliver();
  // Only after the join, since Run uses the connection.
  db_.reset();
}

size_t RecordWorker::Pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return jobs_.size() + (running_job_ ? 1 : 0) + done_.size();
}
