#pragma once
// What the stores share to write their adds in groups (see group_commit.h):
// one add waiting with its caller's answer, filled in by whoever writes it.

#include <string>
#include <vector>

#include "board/group_commit.h"
#include "board/store.h"

namespace gulpo::board {

struct PendingAdd {
  const Submission& submission;
  Entry& entry;
  std::string& error;
  StoreStatus status = StoreStatus::Unavailable;  // until it is written
};

using AddGroups = GroupCommit<PendingAdd>;

// The most adds one transaction takes: as many as the verifying pool makes
// in a burst, few enough that one group's commit stays short.
inline constexpr std::size_t kMaxAddGroup = 64;

// None of the group is on the board, and each says why.
inline void FailAll(std::vector<PendingAdd*>& group, const std::string& error) {
  for (PendingAdd* add : group) {
    add->status = StoreStatus::Unavailable;
    add->error = error;
  }
}

}  // namespace gulpo::board
