#include "app/picture_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace gulpo {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Room for every picture and surface of one run, with some to spare.
constexpr std::size_t kPictureRoom = std::size_t{16} << 20;
// More than the heap holds free when a program starts.
constexpr std::size_t kGrowBlock = std::size_t{256} << 10;

std::uintptr_t RoundUp(std::uintptr_t at) { return (at + kLargePage - 1) & ~(kLargePage - 1); }
std::uintptr_t RoundDown(std::uintptr_t at) { return at & ~(kLargePage - 1); }

}  // namespace

void PreferLargePagesForPictures() {
  // Large blocks from the heap rather than a mapping each (which is handed
  // back, and faulted in again, every time), the heap grown by the whole
  // room at once and never trimmed back while the run lasts.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPictureRoom)) == 0) return;
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kPictureRoom));
  mallopt(M_TOP_PAD, static_cast<int>(kPictureRoom));
  // One block larger than what the heap holds free makes it grow now. It is
  // kept small: the heap marks its free room just past it, and a page
  // written before the advice is given keeps its whole large page small.
  const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* grow = std::malloc(kGrowBlock);
  const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(grow);
  if (grow == nullptr || after <= before) return;
  // The advice is a wish: refused or unsupported, nothing is lost.
  const std::uintptr_t from = RoundUp(before), to = RoundDown(after);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

#else

void PreferLargePagesForPictures() {}

#endif

}  // namespace gulpo
