// The decoder against avr-objdump on all 65,536 words: every word the core
// executes reads as objdump reads it, operands included; every other word
// stops the run with a message naming it.

#include "support/AvrTools.h"
#include "support/SimulatedChip.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Format(const char* format, int a = 0, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// objdump's relative target: bytes from the next word.
std::string Relative(int words)
{
    return words < 0 ? Format(".-%d", -2 * words) : Format(".+%d", 2 * words);
}

// The decoded word as objdump writes it, the second word of a two-word
// instruction being 0.
std::string Disassembly(const TDecoded& e)
{
    const int d = e.D, r = e.R, k = e.K;
    static const char* const set[8] = {"sec", "sez", "sen", "sev", "ses", "seh", "set", "sei"};
    static const char* const clear[8] = {"clc", "clz", "cln", "clv", "cls", "clh", "clt", "cli"};
    static const char* const ifSet[8] = {"brcs", "breq", "brmi", "brvs", "brlt", "brhs", "brts", "brie"};
    static const char* const ifClear[8] = {"brcc", "brne", "brpl", "brvc", "brge", "brhc", "brtc", "brid"};
    switch (e.Op) {
    case TOp::ADD: return Format("add r%d, r%d", d, r);
    case TOp::ADC: return Format("adc r%d, r%d", d, r);
    case TOp::SUB: return Format("sub r%d, r%d", d, r);
    case TOp::SBC: return Format("sbc r%d, r%d", d, r);
    case TOp::CP: return Format("cp r%d, r%d", d, r);
    case TOp::CPC: return Format("cpc r%d, r%d", d, r);
    case TOp::AND: return Format("and r%d, r%d", d, r);
    case TOp::OR: return Format("or r%d, r%d", d, r);
    case TOp::EOR: return Format("eor r%d, r%d", d, r);
    case TOp::MOV: return Format("mov r%d, r%d", d, r);
    case TOp::MUL: return Format("mul r%d, r%d", d, r);
    case TOp::CPSE: return Format("cpse r%d, r%d", d, r);
    case TOp::MOVW: return Format("movw r%d, r%d", d, r);
    case TOp::MULS: return Format("muls r%d, r%d", d, r);
    case TOp::MULSU: return Format("mulsu r%d, r%d", d, r);
    case TOp::FMUL: return Format("fmul r%d, r%d", d, r);
    case TOp::FMULS: return Format("fmuls r%d, r%d", d, r);
    case TOp::FMULSU: return Format("fmulsu r%d, r%d", d, r);
    case TOp::BRBS: return std::string(ifSet[r]) + " " + Relative(k);
    case TOp::BRBC: return std::string(ifClear[r]) + " " + Relative(k);
    case TOp::ADIW: return Format("adiw r%d, 0x%02x", d, k);
    case TOp::SBIW: return Format("sbiw r%d, 0x%02x", d, k);
    case TOp::CBI: return Format("cbi 0x%02x, %d", k, r);
    case TOp::SBIC: return Format("sbic 0x%02x, %d", k, r);
    case TOp::SBI: return Format("sbi 0x%02x, %d", k, r);
    case TOp::SBIS: return Format("sbis 0x%02x, %d", k, r);
    case TOp::CPI: return Format("cpi r%d, 0x%02x", d, k);
    case TOp::SBCI: return Format("sbci r%d, 0x%02x", d, k);
    case TOp::SUBI: return Format("subi r%d, 0x%02x", d, k);
    case TOp::ORI: return Format("ori r%d, 0x%02x", d, k);
    case TOp::ANDI: return Format("andi r%d, 0x%02x", d, k);
    case TOp::LDI: return Format("ldi r%d, 0x%02x", d, k);
    case TOp::RJMP: return "rjmp " + Relative(k);
    case TOp::RCALL: return "rcall " + Relative(k);
    case TOp::LD_X: return Format("ld r%d, X", d);
    case TOp::LD_XInc: return Format("ld r%d, X+", d);
    case TOp::LD_XDec: return Format("ld r%d, -X", d);
    case TOp::LD_Y: return Format("ld r%d, Y", d);
    case TOp::LD_YInc: return Format("ld r%d, Y+", d);
    case TOp::LD_YDec: return Format("ld r%d, -Y", d);
    case TOp::LD_Z: return Format("ld r%d, Z", d);
    case TOp::LD_ZInc: return Format("ld r%d, Z+", d);
    case TOp::LD_ZDec: return Format("ld r%d, -Z", d);
    case TOp::LDD_Y: return Format("ldd r%d, Y+%d", d, k);
    case TOp::LDD_Z: return Format("ldd r%d, Z+%d", d, k);
    case TOp::ST_X: return Format("st X, r%d", d);
    case TOp::ST_XInc: return Format("st X+, r%d", d);
    case TOp::ST_XDec: return Format("st -X, r%d", d);
    case TOp::ST_Y: return Format("st Y, r%d", d);
    case TOp::ST_YInc: return Format("st Y+, r%d", d);
    case TOp::ST_YDec: return Format("st -Y, r%d", d);
    case TOp::ST_Z: return Format("st Z, r%d", d);
    case TOp::ST_ZInc: return Format("st Z+, r%d", d);
    case TOp::ST_ZDec: return Format("st -Z, r%d", d);
    case TOp::STD_Y: return Format("std Y+%d, r%d", k, d);
    case TOp::STD_Z: return Format("std Z+%d, r%d", k, d);
    case TOp::LDS: return Format("lds r%d, 0x0000", d);
    case TOp::STS: return Format("sts 0x0000, r%d", d);
    case TOp::PUSH: return Format("push r%d", d);
    case TOp::POP: return Format("pop r%d", d);
    case TOp::LPM_Z: return Format("lpm r%d, Z", d);
    case TOp::LPM_ZInc: return Format("lpm r%d, Z+", d);
    case TOp::COM: return Format("com r%d", d);
    case TOp::NEG: return Format("neg r%d", d);
    case TOp::SWAP: return Format("swap r%d", d);
    case TOp::INC: return Format("inc r%d", d);
    case TOp::ASR: return Format("asr r%d", d);
    case TOp::LSR: return Format("lsr r%d", d);
    case TOp::ROR: return Format("ror r%d", d);
    case TOp::DEC: return Format("dec r%d", d);
    case TOp::IN: return Format("in r%d, 0x%02x", d, k);
    case TOp::OUT: return Format("out 0x%02x, r%d", k, d);
    case TOp::BSET: return set[r];
    case TOp::BCLR: return clear[r];
    case TOp::BLD: return Format("bld r%d, %d", d, r);
    case TOp::BST: return Format("bst r%d, %d", d, r);
    case TOp::SBRC: return Format("sbrc r%d, %d", d, r);
    case TOp::SBRS: return Format("sbrs r%d, %d", d, r);
    case TOp::JMP: return k == 0 ? "jmp 0" : Format("jmp 0x%x", 2 * 65536 * k);
    case TOp::CALL: return k == 0 ? "call 0" : Format("call 0x%x", 2 * 65536 * k);
    case TOp::NOP: return "nop";
    case TOp::IJMP: return "ijmp";
    case TOp::ICALL: return "icall";
    case TOp::RET: return "ret";
    case TOp::RETI: return "reti";
    case TOp::SLEEP: return "sleep";
    case TOp::WDR: return "wdr";
    case TOp::LPM: return "lpm";
    case TOp::ELPM: return "elpm";
    case TOp::SPM: return "spm";
    case TOp::Unknown: break;
    }
    return "?";
}

// objdump's text of every word, each followed by a zero word in the file
// (the second word of a two-word instruction): mnemonic and operands,
// blanks made single, the comment dropped.
std::map<std::uint32_t, std::string> Objdump()
{
    TTempDir dir;
    {
        std::ofstream bin(dir.File("all.bin"), std::ios::binary);
        for (std::uint32_t w = 0; w < 0x10000; ++w) {
            const char bytes[4] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8), 0, 0};
            bin.write(bytes, 4);
        }
    }
    std::string errors;
    const std::map<std::uint32_t, std::string> all = ObjdumpImage(dir.File("all.bin"), "avr:6", &errors);
    EXPECT_FALSE(all.empty()) << errors.substr(0, 500);
    std::map<std::uint32_t, std::string> words;
    for (const auto& [address, text] : all)
        if (address % 4 == 0)
            words[address / 4] = text;
    return words;
}

// objdump's letter case is its own (upper-case hexadecimal in some
// operands): compared in lower case.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(CPUDecode, EveryWordAgreesWithObjdumpOrStopsTheRun)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    const std::map<std::uint32_t, std::string> objdump = Objdump();
    ASSERT_EQ(objdump.size(), 0x10000u);

    TSimulatedChip chip("ATmega163");
    ASSERT_TRUE(chip.Loaded());
    chip.LoadProgram({0, 0, 0});
    std::map<std::string, int> refused; // objdump's mnemonic -> words the core refuses
    int executed = 0;
    for (std::uint32_t w = 0; w < 0x10000; ++w) {
        const TDecoded e = TCPU::Decode(static_cast<std::uint16_t>(w));
        ASSERT_EQ(e.Word, w);
        const std::string& theirs = objdump.at(w);
        if (e.Op != TOp::Unknown) {
            ++executed;
            EXPECT_EQ(Lower(Disassembly(e)), theirs) << "word 0x" << std::hex << w;
            continue;
        }
        refused[theirs.substr(0, theirs.find(' '))]++;
        chip.Model.Pgm.Words[1] = static_cast<std::uint16_t>(w);
        chip.CPU.PC = 1;
        std::string message;
        try {
            chip.CPU.RunInstruction();
        } catch (const EAVRMessage& x) {
            message = x.Message;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "Unknown instruction: %04X, at address: 1", w);
        EXPECT_EQ(message, expected);
        EXPECT_EQ(chip.CPU.PC, 1u);
    }
    // What the core leaves out: words no AVR decodes, and the instructions
    // of later families (extended jumps and program memory, the XMEGA's
    // read-modify-write and DES, BREAK, SPM Z+).
    EXPECT_EQ(refused, (std::map<std::string, int>{{".word", 1554}, {"break", 1}, {"des", 16}, {"eicall", 1},
                           {"eijmp", 1}, {"elpm", 64}, {"lac", 32}, {"las", 32}, {"lat", 32}, {"spm", 1},
                           {"xch", 32}}));
    EXPECT_EQ(executed + 1554 + 212, 0x10000);
}

} // namespace
