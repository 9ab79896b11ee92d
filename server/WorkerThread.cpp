/*
 * Runs one TaskWorker on its own thread; stop() sets the StopRequested flag, then a 100 ms timer
 * polls ended_ so the event loop keeps running, and finish() joins and calls the stored callback.
 */
#include "WorkerThread.h"

#include "TaskWorker.h"

namespace ostrel {

WorkerThread::WorkerThread() {
    wait_.setInterval(100);
    // The join waits until run() has returned, so the event loop is not held up for a whole pass.
    connect(&wait_, &QTimer::timeout, this, [this] {
        if (ended_.load()) finish();
    });
}

WorkerThread::~WorkerThread() { stopAndJoin(); }

void WorkerThread::stopAndJoin() {
    if (!thread_.joinable()) return;
    state_.StopRequested = 1;
    thread_.join();
}

void WorkerThread::start(const ServerConfig& config, OdbcConnection& connection, WorkerHost& host,
                         TaskLinkFactory links, std::filesystem::path folder) {
    if (thread_.joinable()) return;
    config_ = config;
    thread_ = std::thread([this, &connection, &host, links = std::move(links), folder = std::move(folder)] {
        TaskWorker worker(config_, state_, connection, host, links, folder);
        worker.run();
        ended_ = true;
    });
}

void WorkerThread::stop(std::function<void()> done) {
    done_ = std::move(done);
    state_.StopRequested = 1;
    if (!thread_.joinable() || ended_.load())
        finish();
    else
        wait_.start();
}

void WorkerThread::finish() {
    wait_.stop();
    if (thread_.joinable()) thread_.join();
    // Moving it out runs the callback at most once, even if finish() is reached again.
    if (auto done = std::move(done_)) done();
}

}  // namespace ostrel
