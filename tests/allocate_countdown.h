// The test binary's heap for the file matching library and the directory search: malloc and
// free, with a countdown that makes one chosen allocation fail for real, and a count of the
// blocks still held so that a test can see that a failure released everything it had taken.
#pragma once

// Lets the next allowed allocations succeed and makes the one after them fail; later ones
// succeed again. A negative allowed turns the countdown off.
void countdown_fail_after(int allowed);

// Blocks handed out and not yet released.
long countdown_live_blocks();
