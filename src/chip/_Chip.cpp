#include "chip/_Chip.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// Limits beyond which a value cannot describe an AVR: the reach of a 22-bit
// program address, of a 16-bit data pointer, of a 16-bit EEPROM address
// register, and the 32 working registers an opcode's 5-bit field encodes.
// They keep a damaged file from sizing the model to gigabytes.
constexpr std::uint32_t MaxProgramSize = 0x400000;
constexpr std::uint32_t MaxSRAMSize = 0x10000;
constexpr std::uint32_t MaxEEPROMSize = 0x10000;
constexpr std::uint32_t MaxRegisters = 32;
constexpr std::size_t PatternLength = 39;

bool StartsWithCI(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameTextCI(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool IsLockFuseCode(char c)
{
    return c == 'a' || c == 'b' || (c >= '3' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'R' || c == 'S';
}

TChip::TChip(IUserServices& ui, const TAVRMessages& msgs, TWComponents* model)
    : UI(ui), Messages(msgs), Model(model)
{
}

void TChip::AddListener(IChipListener& listener)
{
    if (std::find(Listeners.begin(), Listeners.end(), &listener) == Listeners.end())
        Listeners.push_back(&listener);
}

void TChip::RemoveListener(IChipListener& listener)
{
    Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), &listener), Listeners.end());
}

std::int32_t TChip::FamilyOf(std::string_view name)
{
    if (StartsWithCI(name, "AT90S") || StartsWithCI(name, "ATtin"))
        return 1;
    if (StartsWithCI(name, "ATMega"))
        return 2;
    return 0;
}

// ---------------------------------------------------------------------------
// Checked reading

void TChip::ReadError() const
{
    throw EAVRMessage(UI, ReadErrorText);
}

void TChip::CheckRead(std::size_t n) const
{
    if (Position > Buffer.size() || Buffer.size() - Position < n)
        ReadError();
}

std::uint32_t TChip::ReadInteger()
{
    CheckRead(4);
    const std::uint8_t* p = Buffer.data() + Position;
    Position += 4;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::string_view TChip::ReadString()
{
    CheckRead(1);
    const auto* start = reinterpret_cast<const char*>(Buffer.data() + Position);
    const void* zero = std::memchr(start, 0, Buffer.size() - Position);
    if (!zero)
        ReadError();
    const auto n = static_cast<std::size_t>(static_cast<const char*>(zero) - start);
    Position += n + 1;
    return {start, n};
}

std::vector<std::string> TChip::ReadStringList()
{
    std::vector<std::string> list;
    // Every string takes at least its zero byte, so a damaged count fails
    // at the end of the buffer instead of reserving memory for it.
    for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i)
        list.emplace_back(ReadString());
    return list;
}

TChipTemplateList TChip::ReadTemplates()
{
    TChipTemplateList list;
    for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i) {
        TChipTemplate t;
        t.Pattern = ReadString();
        CheckRead(2);
        t.Opcode = static_cast<std::uint16_t>(Buffer[Position] | Buffer[Position + 1] << 8);
        Position += 2;
        t.Options = ReadInteger();
        list.push_back(std::move(t));
    }
    return list;
}

void TChip::Parse()
{
    Family = FamilyOf(Name);
    Position = 0;
    TChipDescription& d = Description;
    d = {};

    TMemorySizes& s = d.Sizes;
    s.ProgramSize = ReadInteger();
    s.SRAMSize = ReadInteger();
    s.SRAMOrg = ReadInteger();
    s.EEPROMSize = ReadInteger();
    s.RegistersSize = ReadInteger();
    s.RegistersOrg = ReadInteger();
    s.PortsSize = ReadInteger();
    s.PortsOrg = ReadInteger();
    d.ProgrammerMode = static_cast<std::int32_t>(ReadInteger());
    d.ChipCode = ReadInteger();
    d.ExternalInterruptsType = ReadInteger();
    d.CTCPWM = ReadInteger();
    // The working registers, the I/O registers and SRAM all lie inside the
    // data space; the model indexes it with these values.
    if (s.ProgramSize > MaxProgramSize || s.SRAMSize > MaxSRAMSize || s.EEPROMSize > MaxEEPROMSize ||
        s.RegistersSize > MaxRegisters || s.SRAMOrg > s.SRAMSize ||
        std::uint64_t{s.RegistersOrg} + s.RegistersSize > s.SRAMSize ||
        std::uint64_t{s.PortsOrg} + s.PortsSize > s.SRAMSize)
        ReadError();

    for (TChipTemplateList& list : d.Templates)
        list = ReadTemplates();

    for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i) {
        TChipIORegister r;
        r.Number = ReadInteger();
        if (r.Number >= s.PortsSize)
            ReadError();
        r.Name = ReadString();
        r.Marker = ReadString();
        if (r.HasNamedBits()) {
            for (std::string& bit : r.Bits) {
                bit = ReadString();
                if (bit.empty())
                    ReadError();
            }
        } else if (r.Marker != "." && r.Marker != "..") {
            ReadError();
        }
        d.IORegisters.push_back(std::move(r));
    }

    d.ADCMux = ReadStringList();
    d.ADPS000 = ReadInteger();
    for (auto& list : d.TimerClockSources)
        list = ReadStringList();
    d.SleepModes = ReadStringList();

    const std::uint32_t tableGrowth = Family == 2 ? 2 : Family == 1 ? 1 : 0;
    for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i) {
        TChipInterrupt e;
        e.Vector = ReadInteger();
        // The vector table, up to the first word after it, lies inside
        // program memory.
        if (std::uint64_t{e.Vector} + tableGrowth > s.ProgramSize || e.Vector >= s.ProgramSize)
            ReadError();
        e.EnableBit = ReadString();
        CheckRead(1);
        e.Flags = Buffer[Position++];
        e.FlagBitOrPin = ReadString();
        e.Name = ReadString();
        d.Interrupts.push_back(std::move(e));
    }

    for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i) {
        TPinRecord p;
        p.Name = ReadString();
        p.SecondName = ReadString();
        for (std::string& input : p.InputNames)
            input = ReadString();
        p.OutputName = ReadString();
        d.Pins.push_back(std::move(p));
    }

    for (auto* list : {&d.Bits.LockBits, &d.Bits.FuseBits})
        for (std::uint32_t n = ReadInteger(), i = 0; i < n; ++i) {
            TChipBit b;
            b.Code = ReadString();
            // A count one too small would read a name as the next code; a
            // code the generator never writes is a damaged description.
            if (b.Code.size() != 1 || !IsLockFuseCode(b.Code[0]))
                ReadError();
            b.Name = ReadString();
            list->push_back(std::move(b));
        }
    // The programmer reads every character of a pattern by position.
    for (auto* list : {&d.Bits.WriteBits, &d.Bits.ReadBits}) {
        *list = ReadStringList();
        for (const std::string& pattern : *list)
            if (pattern.size() != PatternLength)
                ReadError();
    }

    for (std::string& text : d.ProgrammerConnection)
        text = ReadString();
    // The serial programming section, which descriptions made from older
    // text bases end without.
    if (Position != Buffer.size())
        d.SerialProgramming = ReadSerialProgramming();
    // The description is used exactly to its end: bytes after it, or a
    // count that left some unread, mean the fields were not where they
    // were read.
    if (Position != Buffer.size())
        ReadError();
}

TSerialProgramming TChip::ReadSerialProgramming()
{
    if (ReadInteger() != SerialProgrammingFields)
        ReadError();
    auto flag = [this] {
        const std::uint32_t v = ReadInteger();
        if (v > 1)
            ReadError();
        return v == 1;
    };
    auto write = [&](TWriteDelay& w, bool polling) {
        w.Min = ReadInteger();
        w.Max = ReadInteger();
        if (w.Min > w.Max)
            ReadError();
        if (!polling)
            return;
        for (std::uint8_t& busy : w.Busy) {
            const std::uint32_t v = ReadInteger();
            if (v > 0xFF)
                ReadError();
            busy = static_cast<std::uint8_t>(v);
        }
        w.Polled = flag();
    };
    TSerialProgramming p;
    TProgrammingDelays& d = p.Delays;
    write(d.Flash, true);
    write(d.EEPROM, true);
    d.ChipErase = ReadInteger();
    write(d.Fuse, false);
    write(d.Lock, false);
    d.PowerOffAfterFuseWrite = flag();
    p.EnableEcho = flag();
    return p;
}

namespace {

// Reports nothing: a scan of the program folder passes over files that do
// not load.
class TQuietUserServices : public IUserServices {
public:
    void Beep() override {}
    void SetStatusText(const std::string&) override {}
    TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return TModalResult::mrOk; }
    void ProcessMessages() override {}
};

} // namespace

std::vector<std::string> TChip::DescriptionNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder(), error)) {
        std::error_code kind;
        if (entry.path().extension() != ".Chp" || !entry.is_regular_file(kind))
            continue;
        std::string name = Utf8ToCp1251(entry.path().stem().string());
        if (!name.empty())
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TChip::NameOfChipCode(std::uint32_t code)
{
    TQuietUserServices quiet;
    const TAVRMessages messages;
    for (const std::string& name : DescriptionNames()) {
        const std::string path = ProgramFile(Cp1251ToUtf8(name) + ".Chp");
        if (path.empty())
            continue;
        try {
            TChip staging(quiet, messages);
            staging.Name = name;
            staging.Buffer = ReadFileBytes(path);
            staging.Parse();
            if (staging.ChipCode() == code)
                return name;
        } catch (const std::exception&) {
            // Not a chip description that loads: no chip of that code.
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Loading

void TChip::LoadFromFile(const std::string& name)
{
    if (name.empty()) {
        Name.clear();
        return;
    }
    const std::string path = ProgramFile(Cp1251ToUtf8(name) + ".Chp");
    const std::string shown = path.empty() ? name + ".Chp" : FileNameText(path);
    std::vector<std::uint8_t> bytes;
    try {
        // A chip name is a plain file name: one that is a path, or leaves
        // the program folder, names no chip.
        if (path.empty())
            throw EInOutError("Not a chip name: " + name);
        bytes = ReadFileBytes(path);
    } catch (const std::exception&) {
        Refuse(shown);
        return;
    }
    LoadFromImage(name, std::move(bytes), shown);
}

void TChip::LoadFromImage(const std::string& name, std::vector<std::uint8_t> bytes, const std::string& fileName)
{
    if (name.empty()) {
        Name.clear();
        return;
    }
    bool failed = false;
    try {
        TChip staging(UI, Messages);
        staging.Name = name;
        staging.Buffer = std::move(bytes);
        staging.Parse();
        Commit(staging);
        HandOff();
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        Refuse(fileName);
}

void TChip::Refuse(const std::string& fileName)
{
    Empty();
    ShowErrorBox(UI, Messages[avCanNotLoadFile] + " \" " + fileName + " \"");
    // Every part that took something of the chip before lets it go. A part
    // that fails on the empty chip gets its own report.
    try {
        HandOff();
    } catch (const std::exception& e) {
        ShowErrorBox(UI, e.what());
    }
}

void TChip::Commit(TChip& staging)
{
    Name = std::move(staging.Name);
    Family = staging.Family;
    Buffer = std::move(staging.Buffer);
    Position = staging.Position;
    Description = std::move(staging.Description);
    FillModel();
}

void TChip::Empty()
{
    Name.clear();
    Family = 0;
    Buffer.clear();
    Buffer.shrink_to_fit();
    Position = 0;
    Description = {};
    FillModel();
}

void TChip::FillModel()
{
    if (!Model)
        return;
    TWComponents& m = *Model;
    const TChipDescription& d = Description;
    m.Resize(d.Sizes);

    // Only the bits the chip names exist in its I/O registers.
    const std::uint32_t io = d.Sizes.PortsOrg;
    for (std::uint32_t k = 0; k < d.Sizes.PortsSize; ++k)
        m.SRAM.ImplMask[io + k] = 0;
    for (const TChipIORegister& r : d.IORegisters) {
        TPortNameRecord name{r.Name, r.Number, 1};
        std::uint8_t& mask = m.SRAM.ImplMask[io + r.Number];
        if (r.HasNamedBits()) {
            for (std::uint8_t bit = 0; bit < 8; ++bit) {
                if (!TChipIORegister::BitExists(r.Bits[bit]))
                    continue;
                mask = static_cast<std::uint8_t>(mask | (1u << bit));
                m.IOBits.Add({r.Bits[bit], bit, r.Number});
            }
        } else {
            mask = 0xFF;
            if (r.Marker == "..")
                name.Size = 2;
        }
        m.IORegisters.Names.Add(std::move(name));
    }
    m.IORegisters.ChipNameCount = m.IORegisters.Names.GetCount();
    m.ChipIOBitCount = m.IOBits.GetCount();

    std::uint32_t end = 0;
    for (const TChipInterrupt& e : d.Interrupts) {
        TInterruptRecord r;
        r.Vector = e.Vector;
        r.EnableBitName = e.EnableBit;
        if (e.Flags & ifPin)
            r.PinName = e.FlagBitOrPin;
        else
            r.FlagBitName = e.FlagBitOrPin;
        r.WriteOneToClear = (e.Flags & ifWriteOneToClear) ? 1 : 0;
        r.ClearOnEntry = 1;
        r.Name = e.Name;
        m.Interrupts.Add(std::move(r));
        end = std::max(end, e.Vector);
    }
    // The first program word after the vector table: the last vector is
    // one word (RJMP) on the small chips, two (JMP) on the ATmega chips.
    if (!Name.empty())
        end += Family == 2 ? 2 : Family == 1 ? 1 : 0;
    m.VectorTableEnd = static_cast<std::int32_t>(end);

    for (const TPinRecord& p : d.Pins)
        m.Pins.Pins.Add(p);

    for (const TChipTemplateList& list : d.Templates)
        for (const TChipTemplate& t : list)
            m.AddNotationWords(t.Pattern);
}

void TChip::HandOff()
{
    // A listener may add or remove listeners while it is told.
    const std::vector<IChipListener*> listeners = Listeners;
    const TChipDescription& d = Description;
    for (IChipListener* l : listeners)
        l->SetInterruptType(d.ExternalInterruptsType);
    for (IChipListener* l : listeners)
        l->SetTemplates(d.Templates);
    for (IChipListener* l : listeners)
        l->SetADCMux(d.ADCMux);
    for (IChipListener* l : listeners)
        l->SetFirstPrescaler(d.ADPS000);
    for (std::int32_t t = 0; t < 3; ++t)
        for (IChipListener* l : listeners)
            l->SetTimerClockSources(t, d.TimerClockSources[static_cast<std::size_t>(t)]);
    for (IChipListener* l : listeners)
        l->SetSleepModes(d.SleepModes);
    for (IChipListener* l : listeners)
        l->SetInterrupts(d.Interrupts);
    for (IChipListener* l : listeners)
        l->LoadChipBits(d.Bits);
    for (IChipListener* l : listeners)
        l->SetProgrammerConnection(d.ProgrammerConnection);
    for (IChipListener* l : listeners)
        l->AutoDetect();
    for (IChipListener* l : listeners)
        l->ChipChanged();
}
