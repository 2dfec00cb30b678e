#pragma once
// One worker thread that runs jobs one after the other, in the order they were queued. The window's commands
// share the staging folder on disk, so they must never overlap: a discard the page does not wait for cannot
// delete the folder under the next preview.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tw::shell {

class SerialExecutor {
public:
    SerialExecutor();
    // Runs every job already queued, then ends the worker.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace tw::shell
