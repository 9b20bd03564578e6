// The link: the waveform of a shifted byte, the line levels, port errors,
// programming enable, and the instruction bytes beside avrdude's
// instruction strings.

#include "AvrdudeConf.h"
#include "support/ProgrammerRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

namespace {

// The far end of the port as a wire recorder: every data write and status
// read in order, the bytes shifted in on MOSI at the clock's rising edges,
// and MISO answered from reply bytes, one bit per status read.
struct TWire : IPortDevice {
    struct TEvent {
        bool Write;
        std::uint8_t Value;
    };
    void SetLines(std::uint8_t data, std::uint64_t) override
    {
        Events.push_back({true, data});
        const bool clock = data & 4;
        if (clock && !Clock) {
            In = static_cast<std::uint8_t>(In << 1 | ((data >> 1) & 1));
            if (++Bits % 8 == 0)
                Bytes.push_back(In);
        }
        Clock = clock;
    }
    std::uint8_t Status(std::uint64_t) override
    {
        Events.push_back({false, 0});
        const std::size_t byte = Reads / 8, bit = 7 - Reads % 8;
        ++Reads;
        const std::uint8_t reply = byte < Replies.size() ? Replies[byte] : 0;
        return ((reply >> bit) & 1) ? 0x40 : 0x00;
    }
    std::vector<TEvent> Events;
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint8_t> Replies;
    std::uint8_t In = 0;
    int Bits = 0;
    std::size_t Reads = 0;
    bool Clock = false;
};

struct TLinkOnWire {
    TLinkOnWire() : Port(Wire, Clock), Link(Port, Clock, UI, Messages, Host) {}
    TWire Wire;
    TVirtualClock Clock;
    TSimulatedPort Port;
    TRecordingUserServices UI;
    TAVRMessages Messages;
    TRecordingHost Host;
    TProgrammerLink Link;
};

struct TShiftCase {
    int Writes;
    bool Inverted;
};

std::string ShiftCaseName(const ::testing::TestParamInfo<TShiftCase>& info)
{
    return std::to_string(info.param.Writes) + (info.param.Inverted ? "WritesInverted" : "WritesNormal");
}

class ShiftByteWaveform : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(ShiftByteWaveform, DataMovesOnlyWhileTheClockIsLowAndEachBitIsSampledOnceBeforeItsRisingEdge)
{
    const TShiftCase c = GetParam();
    TLinkOnWire w;
    // The cable inverts what the port inverts, so the wire shows the chip's
    // own levels either way.
    w.Port.InvertingCable = c.Inverted;
    w.Link.InvertedSignals = c.Inverted;
    w.Link.LowerSpeed = c.Writes == 50;
    w.Link.SetLevels();
    w.Link.WriteUnchecked(w.Link.Levels().Programming);
    w.Wire.Events.clear();
    w.Wire.Replies = {0xB4};

    EXPECT_EQ(w.Link.ShiftByte(0x5A), 0xB4);
    EXPECT_EQ(w.Wire.Bytes, std::vector<std::uint8_t>{0x5A});

    int reads = 0, writes = 0;
    std::optional<std::uint8_t> last;
    bool sampledThisBit = false;
    for (const auto& e : w.Wire.Events) {
        if (!e.Write) {
            ++reads;
            EXPECT_FALSE(last && (*last & 4)) << "a sample while the clock is high";
            EXPECT_FALSE(sampledThisBit) << "two samples in one bit";
            sampledThisBit = true;
            continue;
        }
        ++writes;
        // At the port, before the cable, bits 3 to 7 are always 1.
        const std::uint8_t port = c.Inverted ? static_cast<std::uint8_t>(e.Value ^ 7) : e.Value;
        EXPECT_EQ(port & 0xF8, 0xF8);
        EXPECT_EQ(e.Value & 1, 0) << "RESET stays low";
        if (last) {
            if ((*last ^ e.Value) & 2) {
                EXPECT_FALSE((*last | e.Value) & 4) << "data changed while the clock was high";
            }
            if (!(*last & 4) && (e.Value & 4)) {
                EXPECT_TRUE(sampledThisBit) << "a rising edge before the bit's sample";
            }
            if ((*last & 4) && !(e.Value & 4))
                sampledThisBit = false;
        }
        last = e.Value;
    }
    EXPECT_EQ(reads, 8);
    EXPECT_EQ(writes, 8 * 3 * c.Writes);
    EXPECT_EQ(w.Port.DataReads, 1u) << "one read-back check per byte";
}

INSTANTIATE_TEST_SUITE_P(Speeds, ShiftByteWaveform,
                         ::testing::Values(TShiftCase{1, false}, TShiftCase{1, true}, TShiftCase{50, false},
                                           TShiftCase{50, true}),
                         ShiftCaseName);

TEST(ProgrammerLevels, NormalAndInverted)
{
    const TProgrammerLevels n = TProgrammerLevels::For(false), i = TProgrammerLevels::For(true);
    EXPECT_EQ(n.Programming, 0xF8);
    EXPECT_EQ(n.ResetPulse, 0xF9);
    EXPECT_EQ(n.Reset, 0xFE);
    EXPECT_EQ(n.Release, 0xFF);
    EXPECT_EQ(i.Programming, 0xFF);
    EXPECT_EQ(i.ResetPulse, 0xFE);
    EXPECT_EQ(i.Reset, 0xF9);
    EXPECT_EQ(i.Release, 0xF8);
}

TEST(ProgrammerLink, WithoutAPortTheFirstCheckedWriteIsAPortError)
{
    TNullPort port;
    TVirtualClock clock;
    TRecordingUserServices ui;
    TAVRMessages msgs;
    TRecordingHost host;
    TProgrammerLink link(port, clock, ui, msgs, host);
    link.SetLevels();
    EXPECT_THROW(link.EnterProgramming(), EPortError);
    EXPECT_EQ(link.PortErrors, 1);
    EXPECT_EQ(host.Label, "NE=1");
    EXPECT_TRUE(ui.Boxes.empty());
}

TEST(ProgrammerLink, ResetPulsesTheResetLineAndLetsTheChipRun)
{
    TProgrammerRig rig("AT90S2313");
    rig.Link.ResetChip();
    EXPECT_TRUE(rig.Device.Running);
    EXPECT_EQ(rig.Device.Resets, 1);
    EXPECT_EQ(rig.Clock.Time, 101000u);
}

// Programming enable without an echo: the echo and why.
constexpr const char* NoChipEcho = "Can not enable programming\r\nEcho = FF\r\nNo chip answered, or its answers are out "
                                   "of step: check the cable, the chip's supply and its clock, or try Lower speed";

struct TEnableCase {
    const char* Name;
    bool Present;
    int BitSlip;
    bool Inverted;
    const char* Failure; // null: enabled
};

class ProgrammingEnable : public ::testing::TestWithParam<TEnableCase> {};

TEST_P(ProgrammingEnable, SucceedsOnTheEchoOrFailsWithTheLastEcho)
{
    const TEnableCase c = GetParam();
    TProgrammerRig rig("AT90S8515");
    rig.Device.Present = c.Present;
    rig.Device.BitSlip = c.BitSlip;
    rig.Port.InvertingCable = c.Inverted;
    rig.Link.InvertedSignals = c.Inverted;
    rig.Link.SetLevels();
    rig.Link.EnterProgramming();
    rig.Link.Delay(40);
    if (!c.Failure) {
        rig.Link.ProgrammingEnable();
        EXPECT_TRUE(rig.Device.Enabled);
        return;
    }
    EXPECT_THROW(rig.Link.ProgrammingEnable(), EProgrammerError);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, c.Failure);
    EXPECT_EQ(rig.UI.Beeps, 1);
    EXPECT_EQ(rig.Link.Instructions, 32u);
}

INSTANTIATE_TEST_SUITE_P(Chips, ProgrammingEnable,
                         ::testing::Values(TEnableCase{"InStep", true, 0, false, nullptr},
                                           TEnableCase{"InStepInverted", true, 0, true, nullptr},
                                           TEnableCase{"OneBitAhead", true, 1, false, nullptr},
                                           TEnableCase{"ThirtyOneBitsAhead", true, 31, false, nullptr},
                                           TEnableCase{"Absent", false, 0, false, NoChipEcho},
                                           TEnableCase{"AbsentBehindAnInvertingCable", false, 0, true, NoChipEcho}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The AT90S1200's data sheet gives no echo for programming enable (its
// serial programming algorithm has no synchronisation step, unlike the
// later chips' "the second byte ($53) will echo back"); avrdude.conf marks
// it so. The simulated chip gives none, and the link then sends the
// instruction once without checking it.
TEST(ProgrammingEnable, TheAT90S1200GivesNoEchoAndIsEnabledByOneInstruction)
{
    TProgrammerRig rig("AT90S1200");
    EXPECT_FALSE(rig.Device.EchoesEnable);
    rig.Link.SetLevels();
    rig.Link.EnterProgramming();
    rig.Link.Delay(40);
    EXPECT_THROW(rig.Link.ProgrammingEnable(), EProgrammerError) << "waiting for the echo fails";
    EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Can not enable programming\r\nEcho = 00\r\nNo chip answered, or its answers are out "
                                       "of step: check the cable, the chip's supply and its clock, or try Lower speed");

    rig.Link.NoEnableEcho = true;
    rig.Link.EnterProgramming();
    rig.Link.Delay(40);
    const auto sent = rig.Link.Instructions;
    rig.Link.ProgrammingEnable();
    EXPECT_EQ(rig.Link.Instructions, sent + 1);
    EXPECT_TRUE(rig.Device.Enabled);
}

// ---------------------------------------------------------------------------
// avrdude.conf's instruction strings (a test-only reference): 32 characters
// after the dots and dashes are dropped, most significant bit of the first
// byte first; "0"/"1" fixed, "a" an address bit (numbered from the third
// byte's bit 0 upwards), "i" a data bit, "x"/"o" anything.

using TAvrdudePart = std::map<std::string, std::string>; // "memory.op" or "op" -> bits

std::map<std::string, TAvrdudePart> ReadAvrdudeConf()
{
    std::map<std::string, TAvrdudePart> parts;
    std::ifstream in("/etc/avrdude.conf");
    std::string line, part, memory;
    auto value = [](const std::string& l) {
        const auto a = l.find('"'), b = l.rfind('"');
        return a == std::string::npos || b == a ? std::string() : l.substr(a + 1, b - a - 1);
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "part") {
            part.clear();
            memory.clear();
        } else if (key == "desc" && part.empty()) {
            part = value(line);
        } else if (key == "memory") {
            memory = value(line);
        } else if (key == ";") {
            memory.clear();
        } else if (!part.empty() && line.find('"') != std::string::npos && key != "desc" && key != "id") {
            std::string bits;
            for (char ch : value(line))
                if (ch != '.' && ch != '-' && ch != ' ')
                    bits += ch;
            if (bits.size() == 32)
                parts[part][memory.empty() ? key : memory + "." + key] = bits;
        } else if (key == "signature" && !part.empty()) {
            parts[part]["signature"] = line.substr(line.find('=') + 1);
        }
    }
    return parts;
}

// Why the four bytes do not fit the string, or empty.
std::string Mismatch(const std::string& bits, const std::array<std::uint8_t, 4>& bytes, std::uint32_t address, std::uint8_t data)
{
    for (int p = 31; p >= 0; --p) {
        const char c = bits[static_cast<std::size_t>(31 - p)];
        const int sent = (bytes[static_cast<std::size_t>(3 - p / 8)] >> (p % 8)) & 1;
        int want = -1;
        if (c == '0' || c == '1')
            want = c - '0';
        else if (c == 'a')
            want = static_cast<int>((address >> (p - 8)) & 1);
        else if (c == 'i')
            want = (data >> p) & 1;
        if (want >= 0 && want != sent)
            return "bit " + std::to_string(p) + " is " + std::to_string(sent) + ", '" + c + "' wants " + std::to_string(want);
    }
    return {};
}

class InstructionBytes : public ::testing::TestWithParam<std::string> {
protected:
    static const std::map<std::string, TAvrdudePart>& Conf()
    {
        static const auto conf = ReadAvrdudeConf();
        return conf;
    }
};

TEST_P(InstructionBytes, AreThoseOfAvrdudesInstructionStrings)
{
    const std::string chip = GetParam();
    auto found = Conf().find(chip);
    if (found == Conf().end() || !found->second.count("pgm_enable"))
        GTEST_SKIP() << "avrdude.conf has no serial programming strings for " << chip;
    const TAvrdudePart& ref = found->second;
    const TChipDescription d = ChipDescriptionOf(chip);

    // The signature the device check expects is avrdude's too.
    std::ostringstream sig;
    sig << std::hex << " 0x1e 0x" << (d.ChipCode & 0xFF) << " 0x" << std::setw(2) << std::setfill('0') << (d.ChipCode >> 8) << ";";
    EXPECT_EQ(ref.at("signature"), sig.str());

    TLinkOnWire w;
    w.Link.SetLevels();
    w.Link.WriteUnchecked(w.Link.Levels().Programming);
    w.Link.NoEnableEcho = true;
    const std::int32_t page = TProgrammingRun::PageSize(d.ProgrammerMode);
    auto sent = [&](auto&& op, std::size_t count = 1) {
        // A failed instruction releases the lines, whose clock edge the
        // wire counts as a bit: each instruction starts a new count.
        w.Wire.Bytes.clear();
        w.Wire.Bits = 0;
        w.Link.WriteUnchecked(w.Link.Levels().Programming);
        try {
            op();
        } catch (const Exception&) {
            // Nothing answers on the wire; only the first instructions
            // count.
        }
        std::vector<std::array<std::uint8_t, 4>> out;
        for (std::size_t i = 0; i + 4 <= w.Wire.Bytes.size() && out.size() < count; i += 4)
            out.push_back({w.Wire.Bytes[i], w.Wire.Bytes[i + 1], w.Wire.Bytes[i + 2], w.Wire.Bytes[i + 3]});
        EXPECT_EQ(out.size(), count);
        out.resize(count);
        return out;
    };
    auto check = [&](const std::string& what, const std::array<std::uint8_t, 4>& bytes, std::uint32_t a, std::uint8_t data) {
        auto s = ref.find(what);
        if (s == ref.end()) {
            ADD_FAILURE() << chip << ": avrdude.conf has no " << what;
            return;
        }
        EXPECT_EQ(Mismatch(s->second, bytes, a, data), "") << chip << " " << what << " at " << a << " data " << int(data)
                                                            << " sent " << HexText(bytes[0], 2) << HexText(bytes[1], 2)
                                                            << HexText(bytes[2], 2) << HexText(bytes[3], 2);
    };

    check("pgm_enable", sent([&] { w.Link.ProgrammingEnable(); })[0], 0, 0);
    check("chip_erase", sent([&] { w.Link.ChipErase(); })[0], 0, 0);
    for (std::int32_t a : {0, 1, 2})
        check("signature.read", sent([&] { w.Link.ReadSignatureByte(a); })[0], static_cast<std::uint32_t>(a), 0);
    const std::uint32_t words = d.Sizes.ProgramSize, bytes = d.Sizes.EEPROMSize;
    for (std::uint32_t a : {0u, 1u, 0x55u, 0x2AAu % words, 0x1234u % words, words - 1}) {
        const auto word = static_cast<std::int32_t>(a);
        for (int h = 0; h < 2; ++h) {
            check(h ? "flash.read_hi" : "flash.read_lo", sent([&] { w.Link.ReadProgramByte(word, h); })[0], a, 0);
            if (page == 0)
                for (std::uint8_t data : {0x00, 0xA5, 0x5A})
                    check(h ? "flash.write_hi" : "flash.write_lo", sent([&] { w.Link.WriteProgramByte(word, h, data); })[0],
                          a, data);
        }
        if (page > 0) {
            const std::vector<std::uint16_t> image(words, 0x5AA5);
            auto load = sent([&] { w.Link.LoadPage(word, page, image, word); }, 2);
            check("flash.loadpage_lo", load[0], a % static_cast<std::uint32_t>(page), 0xA5);
            check("flash.loadpage_hi", load[1], a % static_cast<std::uint32_t>(page), 0x5A);
            const std::uint32_t start = a - a % static_cast<std::uint32_t>(page);
            check("flash.writepage", sent([&] { w.Link.WritePage(static_cast<std::int32_t>(start)); })[0], start, 0);
        }
        if (bytes == 0)
            continue;
        const std::uint32_t e = a % bytes;
        check("eeprom.read", sent([&] { w.Link.ReadEEPROMByte(static_cast<std::int32_t>(e)); })[0], e, 0);
        for (std::uint8_t data : {0x00, 0xC3})
            check("eeprom.write", sent([&] { w.Link.WriteEEPROMByte(static_cast<std::int32_t>(e), data); })[0], e, data);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, InstructionBytes, ::testing::ValuesIn(EveryChipName()),
                         [](const auto& info) { return info.param; });

// The programming delays the programmer waits by and the simulated chip
// takes are avrdude.conf's for the same chips (or for the chip whose data
// sheet they share: avrdude.conf lists the AT90S2323 and the ATtiny22 with
// the AT90S2343, and has no ATmega603, whose data sheet is the
// ATmega103's).
class ProgrammingDelayTable : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgrammingDelayTable, IsAvrdudesForTheChip)
{
    const std::string chip = GetParam();
    const TChipDescription description = ChipDescriptionOf(chip);
    ASSERT_TRUE(description.SerialProgramming) << "every programmable chip has its delays";
    const TProgrammingDelays& d = description.SerialProgramming->Delays;
    if (AvrdudeParts().empty())
        GTEST_SKIP() << "avrdude.conf is not installed";
    const std::map<std::string, std::string> sibling = {
        {"AT90S2323", "AT90S2343"}, {"ATtiny22", "AT90S2343"}, {"ATmega603", "ATmega103"}};
    const std::string name = sibling.count(chip) ? sibling.at(chip) : chip;
    ASSERT_TRUE(AvrdudeParts().count(name)) << name;
    const TAvrdudeValues& part = AvrdudeParts().at(name);
    auto delay = [&](const std::string& memory, const TWriteDelay& w) {
        EXPECT_EQ(AvrdudeNumber(part, memory + ".min_write_delay"), w.Min) << memory;
        EXPECT_EQ(AvrdudeNumber(part, memory + ".max_write_delay"), w.Max) << memory;
    };
    auto busy = [&](const std::string& memory, const TWriteDelay& w) {
        std::istringstream values(part.count(memory + ".readback") ? part.at(memory + ".readback") : "");
        std::string p1, p2;
        values >> p1 >> p2;
        ASSERT_FALSE(p2.empty()) << memory << ".readback";
        EXPECT_EQ(std::stoul(p1, nullptr, 0), w.Busy[0]) << memory;
        EXPECT_EQ(std::stoul(p2, nullptr, 0), w.Busy[1]) << memory;
        EXPECT_TRUE(w.Polled);
    };
    delay("flash", d.Flash);
    busy("flash", d.Flash);
    delay("eeprom", d.EEPROM);
    busy("eeprom", d.EEPROM);
    EXPECT_EQ(AvrdudeNumber(part, "chip_erase_delay"), d.ChipErase);
    delay("lock", d.Lock);
    const std::string fuse = part.count("fuse.min_write_delay") ? "fuse" : "lfuse";
    if (part.count(fuse + ".min_write_delay")) {
        delay(fuse, d.Fuse);
        if (fuse == "lfuse")
            delay("hfuse", d.Fuse);
    } else {
        EXPECT_EQ(d.Fuse.Max, 0u) << "no fuse bits to write";
        EXPECT_TRUE(ChipDescriptionOf(chip).Bits.FuseBits.empty());
    }
    EXPECT_EQ(part.count(fuse + ".pwroff_after_write") && part.at(fuse + ".pwroff_after_write") == "yes",
              d.PowerOffAfterFuseWrite);
    // avrdude skips the echo check of programming enable for the parts it
    // marks "is_at90s1200".
    EXPECT_EQ(part.count("is_at90s1200") && part.at("is_at90s1200") == "yes",
              !description.SerialProgramming->EnableEcho);
}

INSTANTIATE_TEST_SUITE_P(Chips, ProgrammingDelayTable, ::testing::ValuesIn(ProgrammableChipNames()),
                         [](const auto& info) { return info.param; });

TEST(ProgrammingDelayTable, AChipItLacksIsWaitedForAtTheLongestWithoutPolling)
{
    const TChipDescription tiny11 = ChipDescriptionOf("ATtiny11");
    EXPECT_FALSE(tiny11.SerialProgramming);
    const TProgrammingDelays& d = ProgrammingDelaysOf(tiny11);
    EXPECT_EQ(d.Flash.Min, 56000u);
    EXPECT_EQ(d.Flash.Max, 56000u);
    EXPECT_EQ(d.ChipErase, 112000u);
    EXPECT_TRUE(d.Flash.IsBusyValue(0x12) && d.EEPROM.IsBusyValue(0x34));
    EXPECT_TRUE(EchoesProgrammingEnable(tiny11));
    // The default is each write's longest time among the chips that have
    // theirs, and the chip erase's.
    TProgrammingDelays longest;
    std::size_t withTimes = 0;
    for (const std::string& c : EveryChipName()) {
        const TChipDescription description = ChipDescriptionOf(c);
        // The times are those of the chips programmed serially, and only theirs.
        EXPECT_EQ(description.SerialProgramming.has_value(), description.ProgrammerMode >= 0) << c;
        if (!description.SerialProgramming)
            continue;
        ++withTimes;
        const TProgrammingDelays& t = description.SerialProgramming->Delays;
        longest.Flash.Max = std::max(longest.Flash.Max, t.Flash.Max);
        longest.EEPROM.Max = std::max(longest.EEPROM.Max, t.EEPROM.Max);
        longest.ChipErase = std::max(longest.ChipErase, t.ChipErase);
        longest.Fuse.Max = std::max(longest.Fuse.Max, t.Fuse.Max);
        longest.Lock.Max = std::max(longest.Lock.Max, t.Lock.Max);
    }
    EXPECT_EQ(withTimes, 17u);
    for (const auto& [mine, theirs] : {std::pair{d.Flash, longest.Flash}, std::pair{d.EEPROM, longest.EEPROM},
                                       std::pair{d.Fuse, longest.Fuse}, std::pair{d.Lock, longest.Lock}}) {
        EXPECT_EQ(mine.Max, theirs.Max);
        EXPECT_EQ(mine.Min, theirs.Max);
        EXPECT_FALSE(mine.Polled);
    }
    EXPECT_EQ(d.ChipErase, longest.ChipErase);
}

} // namespace
