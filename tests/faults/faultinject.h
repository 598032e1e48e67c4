#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Only calls on paths that begin with prefix are counted and failed.
void fault_scope(const char *prefix);
// Counts the calls from now on and fails call number nth (1-based; 0 fails none) with errorNumber.
void fault_start(long nth, int errorNumber);
// Counts the calls from now on and kills the process with SIGKILL just before call number nth.
void fault_crash_at(long nth);
// Stops counting and failing; returns the calls counted since fault_start.
long fault_stop(void);

#ifdef __cplusplus
}
#endif
