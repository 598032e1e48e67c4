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

// A slow disk: every sync in scope (fsync, fdatasync, sync_file_range), on any thread, sleeps
// this many milliseconds before the real call; 0 ends the delay.
void fault_delay_syncs(int milliseconds);
// Watches the calling thread (the screen's): from now on its syncs and renames in scope are
// counted, and the counts below start again from zero. Independent of fault_start.
void fault_watch_thread(void);
// The watched thread's syncs and renames in scope since fault_watch_thread or fault_watch_reset.
long fault_watched_syncs(void);
long fault_watched_renames(void);
// What the watched thread's first such call was ("fdatasync /path"), empty when none.
const char *fault_watched_first(void);
// Syncs in scope made by any thread since then, and how many are under way at this moment.
long fault_syncs_seen(void);
int fault_syncs_under_way(void);
// Starts the counts of the watched thread again from zero.
void fault_watch_reset(void);

#ifdef __cplusplus
}
#endif
