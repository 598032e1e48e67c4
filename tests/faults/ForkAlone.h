#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Forks once every other thread of this process is asleep (blocked in the system, waiting for work)
// or gone, or after two seconds. A thread the fork catches running inside the allocator, as a
// finished one freeing its memory on its way out, would leave the allocator's lock taken in the
// child for ever: the sanitizers' allocator, unlike the C library's, is not made safe across a fork.
inline pid_t forkAlone()
{
    const auto othersAsleep = [] {
        const long self = ::syscall(SYS_gettid);
        DIR *tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return true;
        bool asleep = true;
        while (const dirent *entry = ::readdir(tasks)) {
            if (entry->d_name[0] == '.' || std::atol(entry->d_name) == self)
                continue;
            char path[320];
            std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name);
            FILE *stat = std::fopen(path, "r");
            if (!stat)
                continue; // gone meanwhile
            char line[512] = {};
            const bool read = std::fgets(line, sizeof line, stat) != nullptr;
            std::fclose(stat);
            // "tid (name) S ...": the state follows the name's closing parenthesis.
            const char *close = read ? std::strrchr(line, ')') : nullptr;
            if (close && close[1] == ' ' && close[2] != 'S' && close[2] != 'D')
                asleep = false;
        }
        ::closedir(tasks);
        return asleep;
    };
    for (int wait = 0; wait < 200; ++wait) {
        if (othersAsleep()) {
            ::usleep(1000); // and still so a moment later: not one caught between two calls
            if (othersAsleep())
                break;
        }
        ::usleep(10000);
    }
    return ::fork();
}
