#include "support/ChipImage.h"

#include "platform/Files.h"

TChipSpec SmallChipSpec()
{
    TChipSpec s;
    s.ProgramSize = 0x400;
    s.SRAMSize = 0xE0;
    s.SRAMOrg = 0x60;
    s.EEPROMSize = 0x40;
    s.RegistersSize = 32;
    s.RegistersOrg = 0;
    s.PortsSize = 0x40;
    s.PortsOrg = 0x20;
    s.ProgrammerMode = 0;
    s.ChipCode = 0x9101;
    s.ExternalInterruptsType = 1;
    s.CTCPWM = 1;
    s.Templates[0] = {{"R->R", 0x2C00, 0x0}, {"#->R", 0xE000, 0x20}, {"RJMP#", 0xC000, 0x4000}};
    s.Templates[1] = {{"R=R", 0xF001, 0x100}};
    s.Templates[2] = {{"P.=#", 0x9B00, 0x0}};
    s.Templates[3] = {{"P.=#", 0x9900, 0x0}};
    s.Registers = {
        {0x3F, "SREG", ".", {}},
        {0x3D, "SP", "..", {}},
        {0x18, "PORTB", ":", {"PB0", "PB1", "PB2", "PB3", "PB4", "PB5", "PB6", "PB7"}},
        {0x3B, "GIMSK", ":", {"-", "-", "-", "-", "-", "-", "INT0", "-"}},
        {0x3A, "GIFR", ":", {"-", "-", "-", "-", "-", "-", "INTF0", "-"}},
        {0x38, "TIFR", ":", {"-", "TOV0", "-", "-", "-", "-", "-", "-"}},
        {0x39, "TIMSK", ":", {"-", "TOIE0", "-", "-", "-", "-", "-", "-"}},
        {0x32, "TCNT0", ".", {}},
    };
    s.ADCMux = {"ADC0", "ADC1"};
    s.ADPS000 = 1;
    s.TimerClockSources[0] = {"Stop", "CK", "CK/8", "CK/64", "CK/256", "CK/1024", "T0 falling", "T0 rising"};
    s.SleepModes = {"Idle", "Power Down"};
    s.Interrupts = {
        {0, "-", 0x00, "-", "RESET"},
        {1, "INT0", 0x81, "PB2", "INT0"},
        {2, "TOIE0", 0x80, "TOV0", "TIMER0_OVF"},
    };
    s.Pins = {
        {"PB0", "AIN0", {"AC+", "", "", "", "", ""}, "PB0"},
        {"PB1", "", {"AC-", "", "", "", "", ""}, ""},
        {"PB2", "INT0", {"INT0", "T0", "", "", "", ""}, "PB2"},
        {"VCC", "", {"", "", "", "", "", ""}, ""},
    };
    s.LockBits = {{"a", "LockBit1"}, {"b", "LockBit2"}};
    s.FuseBits = {{"S", "SPIEN"}, {"3", "CKSEL0"}};
    s.WriteBits = {"1010 1100|1111 1ba1|xxxx xxxx|xxxx xxxx", "1010 1100|1011 111S|xxxx xxxx|xxxx xxx3"};
    s.ReadBits = {"0101 1000|xxxx xxxx|xxxx xxxx|xxxx xbaS", "0101 0000|xxxx xxxx|xxxx xxxx|xxxx xxx3"};
    s.ProgrammerConnection = {"MOSI - D0", "SCK - D1", "RESET - D2"};
    return s;
}

void TChipImage::Int(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TChipImage::Word(std::uint16_t v)
{
    Bytes.push_back(static_cast<std::uint8_t>(v));
    Bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TChipImage::Byte(std::uint8_t v)
{
    Bytes.push_back(v);
}

void TChipImage::Str(std::string_view s)
{
    Bytes.insert(Bytes.end(), s.begin(), s.end());
    Bytes.push_back(0);
}

void TChipImage::StrList(const std::vector<std::string>& list)
{
    Int(static_cast<std::uint32_t>(list.size()));
    for (const std::string& s : list)
        Str(s);
}

TChipImage WriteChipImage(const TChipSpec& s)
{
    TChipImage w;
    const std::pair<const char*, std::uint32_t> head[] = {{"Program Size", s.ProgramSize}, {"SRAM Size", s.SRAMSize},
        {"SRAM Org", s.SRAMOrg}, {"EEPROM Size", s.EEPROMSize}, {"Registers Size", s.RegistersSize},
        {"Registers Org", s.RegistersOrg}, {"Ports Size", s.PortsSize}, {"Ports Org", s.PortsOrg},
        {"Programmer Mode", s.ProgrammerMode}, {"Chip Code", s.ChipCode},
        {"ExternalInterruptsType", s.ExternalInterruptsType}, {"CTCPWM", s.CTCPWM}};
    for (const auto& [field, value] : head) {
        w.Mark(field);
        w.Int(value);
    }
    const char* const lists[] = {"Mnemonics", "MnemonicsC", "MnemonicsSkip", "MnemonicsISkip"};
    for (std::size_t k = 0; k < 4; ++k) {
        w.Mark(lists[k]);
        w.Int(static_cast<std::uint32_t>(s.Templates[k].size()));
        for (const TSpecTemplate& t : s.Templates[k]) {
            w.Str(t.Pattern);
            w.Word(t.Opcode);
            w.Int(t.Options);
        }
    }
    w.Mark("IORegisters");
    w.Int(static_cast<std::uint32_t>(s.Registers.size()));
    for (const TSpecRegister& r : s.Registers) {
        w.Int(r.Number);
        w.Str(r.Name);
        w.Str(r.Marker);
        if (!r.Marker.empty() && r.Marker[0] == ':')
            for (const std::string& b : r.Bits)
                w.Str(b);
    }
    w.Mark("ADC MUX");
    w.StrList(s.ADCMux);
    w.Mark("ADPS_000");
    w.Int(s.ADPS000);
    for (int t = 0; t < 3; ++t) {
        w.Mark("Timer" + std::to_string(t) + " Clock Source");
        w.StrList(s.TimerClockSources[static_cast<std::size_t>(t)]);
    }
    w.Mark("SleepModes");
    w.StrList(s.SleepModes);
    w.Mark("Interrupts");
    w.Int(static_cast<std::uint32_t>(s.Interrupts.size()));
    for (const TSpecInterrupt& e : s.Interrupts) {
        w.Int(e.Vector);
        w.Str(e.EnableBit);
        w.Byte(e.Flags);
        w.Str(e.FlagBitOrPin);
        w.Str(e.Name);
    }
    w.Mark("Pins");
    w.Int(static_cast<std::uint32_t>(s.Pins.size()));
    for (const TSpecPin& p : s.Pins) {
        w.Str(p.Name);
        w.Str(p.SecondName);
        for (const std::string& n : p.InputNames)
            w.Str(n);
        w.Str(p.OutputName);
    }
    for (const auto& [field, bits] : {std::pair{"Lock Bits", &s.LockBits}, std::pair{"Fuse Bits", &s.FuseBits}}) {
        w.Mark(field);
        w.Int(static_cast<std::uint32_t>(bits->size()));
        for (const TSpecBit& b : *bits) {
            w.Str(b.Code);
            w.Str(b.Name);
        }
    }
    w.Mark("Write Bits");
    w.StrList(s.WriteBits);
    w.Mark("Read Bits");
    w.StrList(s.ReadBits);
    w.Mark("Programmer Connection");
    for (const std::string& t : s.ProgrammerConnection)
        w.Str(t);
    w.Mark("End");
    return w;
}

std::vector<std::uint8_t> BuiltChipDescription(const std::string& name)
{
    return ReadFileBytes(std::string(TRELMIX_PROGRAM_DIR) + "/" + name + ".Chp");
}

void WriteChipFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
