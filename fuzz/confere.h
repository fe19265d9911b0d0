// CONFERE(cond): a fuzz target's invariant; a broken one names itself on
// standard error and aborts, which libFuzzer reports as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void falha(const char* o_que) {
    std::fprintf(stderr, "invariant broken: %s\n", o_que);
    std::abort();
}
#define CONFERE(cond)              \
    do {                           \
        if (!(cond)) falha(#cond); \
    } while (0)
