// simrun [--machine] CHIP FILE.hex [MAX_CYCLES]: runs the program of an
// Intel HEX file on the simulated core of the chip NAME.Chp (from this
// program's folder), or with --machine on the debugger's whole simulated
// machine (the interrupt controller and every peripheral model of the
// chip, as in a debugging run),
// from reset until it has executed SLEEP while interrupts are off, or
// until MAX_CYCLES (default 1,000,000,000). Prints the cycles, the program
// counter after the SLEEP, SP, SREG (I to C), r0 to r31 and the data space,
// then the simulated cycles per second. Exit code 0 at the SLEEP, 1 when
// the simulated program failed (the message on the error stream), 2 at the
// cycle limit, 64 for wrong arguments or files.

#include "SimRunner.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool wholeMachine = argc > 1 && std::string(argv[1]) == "--machine";
    if (wholeMachine) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: simrun [--machine] CHIP FILE.hex [MAX_CYCLES]\n";
        return 64;
    }
    std::int64_t maxCycles = 1000000000;
    if (argc == 4) {
        char* end = nullptr;
        maxCycles = std::strtoll(argv[3], &end, 10);
        if (*end != 0 || maxCycles <= 0) {
            std::cerr << "simrun: MAX_CYCLES must be a positive number\n";
            return 64;
        }
    }
    TSimRunner runner(wholeMachine);
    const std::string problem = runner.LoadFile(argv[1], argv[2]);
    if (!problem.empty()) {
        std::cerr << "simrun: " << problem << "\n";
        return 64;
    }
    const TSimRunner::TEnd end = runner.Run(maxCycles);
    runner.Print(std::cout);
    const double seconds = runner.Seconds > 0 ? runner.Seconds : 1e-9;
    std::cout << "cycles/s " << static_cast<std::int64_t>(static_cast<double>(runner.Cycles()) / seconds)
              << "\n";
    switch (end) {
    case TSimRunner::TEnd::Slept: return 0;
    case TSimRunner::TEnd::Error: std::cerr << "simrun: " << runner.Error << "\n"; return 1;
    case TSimRunner::TEnd::Limit: std::cerr << "simrun: no SLEEP within " << maxCycles << " cycles\n"; return 2;
    }
    return 2;
}
