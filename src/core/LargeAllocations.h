#pragma once

// Large blocks (a list's bytes, its line positions) go back to the system when
// freed. glibc otherwise raises its threshold for mapping blocks after the first
// large free and serves the next lists from heaps it never shrinks, so a closed
// screen's lists kept their memory and an import then a draw held both.
namespace LargeAllocations {
// Call once at the start of the program, before any thread is started.
void returnToSystemWhenFreed();
} // namespace LargeAllocations
