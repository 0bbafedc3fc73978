/*
 * Runs queued save jobs, oldest first, on one worker thread. Post replaces a waiting job that has
 * the same key, or appends one. Work drops the lock while a job runs and sets busy_, so Finish
 * waits until the queue is empty and no job is running. The destructor sets stopping_, but the
 * worker runs every queued job before it returns.
 */
#include "files/saver.h"

#include <algorithm>

namespace gulpo {

BackgroundSaver::BackgroundSaver() : worker_([this] { Work(); }) {}

BackgroundSaver::~BackgroundSaver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void BackgroundSaver::Post(const std::string& key, std::function<void()> save) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto same = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.key == key; });
    if (same != queue_.end()) {
      same->save = std::move(save);
    } else {
      queue_.push_back({key, std::move(save)});
    }
  }
  wake_.notify_one();
}

void BackgroundSaver::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void BackgroundSaver::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing is left to save
    Job job = std::move(queue_.front());
    queue_.erase(queue_.begin());
    busy_ = true;
    // Post can queue during a slow save, but a job already taken here can no longer be replaced.
    lock.unlock();
    job.save();
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace gulpo
