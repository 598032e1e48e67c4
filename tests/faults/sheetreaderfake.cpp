// Stands in for lottery-sheet-reader with the faults a spreadsheet library can have on a hostile
// file, chosen by the file's name: crash, hang, spin (processor time), eat (memory), garbage
// (a cut-off result). Plain C++, no sanitizer: a fault here must look like one to the parent.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    const std::string path = argc > 0 ? argv[argc - 1] : "";
    const auto named = [&](const char *what) { return path.find(what) != std::string::npos; };
    if (named("crash"))
        std::raise(SIGSEGV);
    if (named("hang"))
        for (;;)
            pause();
    if (named("spin")) {
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
    if (named("eat")) {
        // Up to 2 GiB, touched; a limit well below that ends it first.
        try {
            std::vector<char *> blocks;
            for (int i = 0; i < 128; ++i) {
                blocks.push_back(new char[16 << 20]);
                std::memset(blocks.back(), 1, 16 << 20);
            }
        } catch (const std::bad_alloc &) {
            return 3;
        }
        return 9;
    }
    if (named("garbage")) {
        std::fputs("LSR1 and then nothing whole", stdout);
        return 0;
    }
    return 2;
}
