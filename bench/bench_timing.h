#pragma once
// Wall-clock time of one call, for the benchmarks that time a piece of work against its reference.

#include <chrono>

template <typename Work>
double time_once(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
