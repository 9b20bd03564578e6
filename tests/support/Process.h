#pragma once
// Programs a test starts (the environment, Xvfb), ended with the test, and
// the commands it runs on a virtual display.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// A process this test started, ended with it.
class TProcess {
public:
    // env replaces or adds variables of this process's environment.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    bool Running() const;
    // Waits until the process ended by itself; false when it still runs
    // after the limit.
    bool WaitForExit(std::chrono::milliseconds limit);
    void Stop();
    ~TProcess() { Stop(); }

    pid_t Pid = -1;
    int ExitStatus = -1;
};

// A display number no X server holds yet (no lock file, no socket), tried
// from the first; ":N".
std::string UnusedDisplay(int first);

// Runs a command on the display; its standard output without the last
// line break.
std::string OnDisplay(const std::string& display, const std::string& command);

// Polls the condition until it holds or the limit passes.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}
