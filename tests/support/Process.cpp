#include "support/Process.h"

#include <csignal>
#include <cstdio>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool TProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& mine : env)
            replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        if (!replaced)
            all.push_back(entry);
    }
    all.insert(all.end(), env.begin(), env.end());
    for (std::string& e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    ExitStatus = -1;
    return posix_spawnp(&Pid, args[0], nullptr, nullptr, args.data(), envp.data()) == 0;
}

bool TProcess::Running() const
{
    return Pid > 0 && ::waitpid(Pid, nullptr, WNOHANG) == 0;
}

bool TProcess::WaitForExit(std::chrono::milliseconds limit)
{
    if (Pid <= 0)
        return true;
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(Pid, &status, WNOHANG) == Pid; }, limit);
    if (ended) {
        ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        Pid = -1;
    }
    return ended;
}

void TProcess::Stop()
{
    if (Pid <= 0)
        return;
    ::kill(Pid, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(1))) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
    Pid = -1;
}

std::string UnusedDisplay(int first)
{
    for (int n = first; n < first + 1000; ++n) {
        const std::string number = std::to_string(n);
        if (::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0 &&
            ::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0)
            return ":" + number;
    }
    return ":" + std::to_string(first);
}

std::string OnDisplay(const std::string& display, const std::string& command)
{
    const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(full.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
