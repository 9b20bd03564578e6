#include "AvrTools.h"

#include "TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

extern char** environ;

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    return {text.begin(), text.end()};
}

} // namespace

TRun RunProgram(const std::vector<std::string>& argv, const std::string& errFile)
{
    TRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn, not fork: the test programs are built with the
    // sanitizers, whose memory maps a fork copies, which made starting the
    // assembler most of what the tests that use it spent.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0)
        run.ExitCode = 127;
    else if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.ExitCode = WEXITSTATUS(status);
    run.Errors = ReadTextFile(errFile);
    return run;
}

TAssembly AssembleAvr(const std::string& source, const std::string& mcu, bool link)
{
    TTempDir dir;
    const std::string s = dir.File("t.s"), o = dir.File("t.o"), elf = dir.File("t.elf"), bin = dir.File("t.bin"),
                      err = dir.File("err");
    std::ofstream(s) << source;
    TAssembly a;
    TRun as = RunProgram({"avr-as", "-mmcu=" + mcu, s, "-o", o}, err);
    a.Errors = as.Errors;
    std::istringstream lines(as.Errors);
    for (std::string line; std::getline(lines, line);) {
        // "<file>:<line>: Error: ..."
        if (line.rfind(s + ":", 0) != 0 || line.find(": Error:") == std::string::npos)
            continue;
        a.ErrorLines.insert(std::atoi(line.c_str() + s.size() + 1));
    }
    if (as.ExitCode != 0)
        return a;
    if (link) {
        TRun ld = RunProgram({"avr-ld", "-Ttext=0", o, "-o", elf}, err);
        if (ld.ExitCode != 0) {
            a.Errors += ld.Errors;
            return a;
        }
    }
    TRun copy = RunProgram({"avr-objcopy", "-O", "binary", "-j", ".text", link ? elf : o, bin}, err);
    if (copy.ExitCode != 0) {
        a.Errors += copy.Errors;
        return a;
    }
    const std::vector<std::uint8_t> bytes = FileBytes(bin);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        a.Words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    a.Ok = true;
    return a;
}

std::map<std::uint32_t, std::string> ObjdumpImage(const std::string& file, const std::string& arch,
    std::string* errors)
{
    TTempDir dir;
    const TRun run = RunProgram({"avr-objdump", "-D", "-b", "binary", "-m", arch, file}, dir.File("out"));
    std::map<std::uint32_t, std::string> words;
    if (run.ExitCode != 0) {
        if (errors)
            *errors = run.Errors;
        return words;
    }
    std::istringstream lines(run.Errors);
    for (std::string text; std::getline(lines, text);) {
        // "   24010:\t04 90       \tlpm\tr0, Z\t; comment"
        const std::size_t colon = text.find(":\t");
        const std::size_t code = colon == std::string::npos ? colon : text.find('\t', colon + 2);
        if (code == std::string::npos)
            continue;
        const auto address = static_cast<std::uint32_t>(std::stoul(text.substr(0, colon), nullptr, 16));
        const std::string instruction = text.substr(code + 1, text.find(';', code) - code - 1);
        std::string clean;
        for (char c : instruction) {
            if (c == '\t' || c == ' ') {
                if (!clean.empty() && clean.back() != ' ')
                    clean += ' ';
            } else {
                clean += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        while (!clean.empty() && clean.back() == ' ')
            clean.pop_back();
        words[address] = clean;
    }
    return words;
}

std::map<std::uint32_t, std::string> ObjdumpWords(const std::vector<std::uint16_t>& words, const std::string& arch)
{
    TTempDir dir;
    {
        std::ofstream bin(dir.File("image.bin"), std::ios::binary);
        for (std::uint16_t w : words)
            bin.put(static_cast<char>(w & 0xFF)).put(static_cast<char>(w >> 8));
    }
    return ObjdumpImage(dir.File("image.bin"), arch);
}

bool AvrAssemblerFound()
{
    TTempDir dir;
    return RunProgram({"avr-as", "--version"}, dir.File("err")).ExitCode == 0 &&
           RunProgram({"avr-objcopy", "--version"}, dir.File("err")).ExitCode == 0;
}

TAvrBuild BuildAvr(const std::string& name, const std::string& source, const std::string& mcu,
                   const std::vector<std::string>& flags)
{
    TTempDir dir;
    const std::string src = dir.File(name), elf = dir.File("t.elf"), hex = dir.File("t.hex"),
                      bin = dir.File("t.bin"), err = dir.File("err");
    std::ofstream(src) << source;
    TAvrBuild b;
    std::vector<std::string> cc = {"avr-gcc", "-mmcu=" + mcu};
    cc.insert(cc.end(), flags.begin(), flags.end());
    cc.insert(cc.end(), {src, "-o", elf});
    TRun run = RunProgram(cc, err);
    b.Errors = run.Errors;
    if (run.ExitCode != 0)
        return b;
    run = RunProgram({"avr-objcopy", "-O", "ihex", "-j", ".text", "-j", ".data", elf, hex}, err);
    if (run.ExitCode == 0)
        run = RunProgram({"avr-objcopy", "-O", "binary", "-j", ".text", "-j", ".data", elf, bin}, err);
    if (run.ExitCode != 0) {
        b.Errors += run.Errors;
        return b;
    }
    const std::string ee = dir.File("ee.bin");
    run = RunProgram({"avr-objcopy", "-O", "binary", "-j", ".eeprom", "--change-section-lma", ".eeprom=0", elf, ee},
        err);
    if (run.ExitCode == 0)
        b.Eeprom = FileBytes(ee);
    b.Hex = ReadTextFile(hex);
    b.Flash = FileBytes(bin);
    b.Ok = true;
    return b;
}

std::vector<std::uint16_t> FlashWords(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> w(bytes.size() / 2);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return w;
}

bool AvrCompilerFound()
{
    TTempDir dir;
    return RunProgram({"avr-gcc", "--version"}, dir.File("err")).ExitCode == 0 &&
           RunProgram({"avr-objcopy", "--version"}, dir.File("err")).ExitCode == 0;
}
