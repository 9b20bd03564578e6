#pragma once
// The simavr program on an Intel HEX file (ATmega16 at 16 MHz, its output
// dropped), for the benchmarks' comparisons: the wall time of the run in
// seconds, negative when it could not be run or did not end cleanly.

#include <string>

double SimavrSeconds(const std::string& hexFile);
