#pragma once
// The simavr program on an Intel HEX file (ATmega16 at 16 MHz, its output
// dropped), for the benchmarks' comparisons.

#include <string>

// Wall and processor time of the run in seconds; negative when it could
// not be run or did not end cleanly.
struct TTimes {
    double Wall = -1;
    double Processor = -1;
};
TTimes SimavrTimes(const std::string& hexFile);

// The wall time alone.
inline double SimavrSeconds(const std::string& hexFile) { return SimavrTimes(hexFile).Wall; }

// Processor time of the calling thread so far.
double ThreadSeconds();
