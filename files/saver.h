#pragma once
// Saves the kept files (hi score, settings) on a thread of its own, so a
// slow disk (each save syncs the file and its folder) never costs the game
// a tick. The game thread hands over a job and goes on; of the jobs for one
// file that wait their turn only the newest is done, since it supersedes
// the rest. Finish waits for what is left, for the program's end.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gulpo {

class BackgroundSaver {
 public:
  BackgroundSaver();
  ~BackgroundSaver();  // finishes what is queued
  BackgroundSaver(const BackgroundSaver&) = delete;
  BackgroundSaver& operator=(const BackgroundSaver&) = delete;

  // Queues `save` for the file named `key`, in place of a job for it that
  // has not started yet. Never waits for a save.
  void Post(const std::string& key, std::function<void()> save);
  // Waits until every queued job is done.
  void Finish();

 private:
  struct Job {
    std::string key;
    std::function<void()> save;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once the rest is in place
};

}  // namespace gulpo
