#pragma once
// Where a run that keeps pictures gets their memory from.
//
// The pictures of both graphics sets and the window's surfaces come to some
// 7 MB, touched once each at start-up. On virtual machines a first touch of
// a page can cost ten microseconds or more, so a single `shot` spent most of
// its time in page faults. Serving these allocations from one heap region
// backed by large pages (where the system offers them) takes a few faults
// instead of some two thousand. Nothing here changes what is drawn or kept;
// where large pages are not to be had, memory comes as it always did.

namespace gulpo {

// Call once, before the pictures are loaded, in a program that keeps them.
void PreferLargePagesForPictures();

}  // namespace gulpo
