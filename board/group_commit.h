#pragma once
// Group commit: many threads each bring one piece of work to be written and
// made durable, and every sync to disk is shared by all the pieces waiting
// at that moment. The first caller to find no writer at work becomes the
// writer: it takes every piece waiting (its own first, up to `maxGroup`),
// writes them with one call, and wakes their callers; those that came while
// it wrote make the next group. Each caller returns only once its own piece
// has been written, so "written" still means written before it returns.
//
// There is no thread of its own (a caller does the writing), so nothing has
// to be started or stopped, and an idle store costs nothing. The order of
// the pieces in a group is their order of arrival.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace gulpo::board {

template <typename Piece>
class GroupCommit {
 public:
  explicit GroupCommit(std::size_t maxGroup) : maxGroup_(maxGroup < 1 ? 1 : maxGroup) {}
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Returns once `write` has been called on a group holding `piece` (by this
  // thread or another) and has returned. `write` takes a
  // std::vector<Piece*>& and must fill in each piece's outcome.
  template <typename Write>
  void Run(Piece& piece, Write&& write) {
    Waiting self{&piece};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&self);
    turn_.wait(lock, [&] { return self.done || waiting_.front() == &self; });
    if (self.done) return;
    std::vector<Piece*> group;
    for (std::size_t i = 0; i < waiting_.size() && i < maxGroup_; ++i) group.push_back(waiting_[i]->piece);
    lock.unlock();
    try {
      write(group);
    } catch (...) {
      // The group's callers must still be woken; the next writer goes on.
      Finish(group.size());
      throw;
    }
    Finish(group.size());
  }

 private:
  struct Waiting {
    Piece* piece;
    bool done = false;
  };

  void Finish(std::size_t written) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < written; ++i) {
      waiting_.front()->done = true;
      waiting_.pop_front();
    }
    turn_.notify_all();
  }

  const std::size_t maxGroup_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::deque<Waiting*> waiting_;
};

}  // namespace gulpo::board
