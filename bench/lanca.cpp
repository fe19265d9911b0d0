// Runs a program with LANCA_T0 in its environment: CLOCK_MONOTONIC in
// nanoseconds taken just before the exec, from which the program's
// start-up is timed.
//   lanca PROGRAM [ARGS...]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lanca PROGRAM [ARGS...]\n");
        return 2;
    }
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    char ns[32];
    std::snprintf(ns, sizeof ns, "%lld",
                  static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    setenv("LANCA_T0", ns, 1);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
