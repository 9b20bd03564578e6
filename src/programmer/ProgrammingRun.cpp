#include "programmer/ProgrammingRun.h"

#include "platform/Settings.h"
#include "programmer/ProgrammerTexts.h"

#include <algorithm>

TProgrammingTarget ProgrammingTargetOf(const std::string& name, const TChipDescription& d)
{
    return {name, d.ProgrammerMode, d.ChipCode, ProgrammingDelaysOf(d), EchoesProgrammingEnable(d)};
}

namespace {
// Cancelled and confirmed: the run ends at once.
struct ERunCancelled {};
} // namespace

std::int32_t TProgrammingRun::PageSize(std::int32_t mode) { return mode == 1 ? 128 : mode == 2 ? 64 : 0; }

const std::string& TProgrammingRun::Text(int id) const
{
    return ProgrammerText(static_cast<TProgrammerText>(id), Link.Language);
}

void TProgrammingRun::ProgressStep()
{
    ++ProgressSteps;
    Link.UI().ProcessMessages();
    if (!Link.Host().CancelRequested())
        return;
    const TModalResult answer = Link.UI().MessageDlg(Link.Messages()[avCancelProcess], TMsgDlgType::mtConfirmation, mbNo | mbOK);
    Link.Host().ClearCancel();
    if (answer == TModalResult::mrOk)
        throw ERunCancelled{};
}

void TProgrammingRun::Progress(const std::string& caption, std::int64_t done, std::int64_t last)
{
    const std::int64_t percent = last <= 0 ? 100 : std::min<std::int64_t>(100, done * 100 / last);
    Link.Host().Progress(caption, static_cast<int>(percent));
}

void TProgrammingRun::EnterAndEnable()
{
    Link.EnterProgramming();
    Link.Delay(40);
    Link.ProgrammingEnable();
}

bool TProgrammingRun::NoAnswer(const std::array<std::uint8_t, 3>& s)
{
    if (s[0] == s[1] && s[1] == s[2])
        return true;
    if (s[0] == 0x1E)
        return false;
    for (std::uint8_t b : s)
        if (b == 0x00 || b == 0xFF)
            return true;
    return false;
}

void TProgrammingRun::CheckDevice(const TProgrammingTarget& target)
{
    std::array<std::uint8_t, 3> s{};
    for (std::int32_t a = 0; a < 3; ++a)
        s[static_cast<std::size_t>(a)] = Link.ReadSignatureByte(a);
    // What the chips that hide their signature in lock mode 3 give: the chip
    // answers, but which chip it is stays unknown until it is erased.
    if (s == std::array<std::uint8_t, 3>{0x00, 0x01, 0x02})
        Link.Fail(Text(ptLockedSignature));
    if (NoAnswer(s))
        Link.Fail(Text(ptNoAnswer) + Text(ptSignature) + HexText(s[0], 2) + " " + HexText(s[1], 2) + " " + HexText(s[2], 2));
    if (s[0] != 0x1E)
        Link.Fail(Link.Messages()[avOtherMaker]);
    const std::uint32_t code = s[1] + 256u * s[2];
    if (code == target.ChipCode)
        return;
    // Another chip: named by the chip description that has its signature.
    const std::string name = TChip::NameOfChipCode(code);
    if (name.empty())
        Link.Fail(Link.Messages()[avUnknownChipConnected]);
    Link.Fail(Link.Messages()[avConnectedChip] + name + Link.Messages()[avNotSelectedType] + "\r\n(Code= " + HexText(code, 4) + " )");
}

void TProgrammingRun::WriteWords(const TProgrammingImages& images)
{
    const std::int32_t last = std::min<std::int32_t>(images.LastWord, static_cast<std::int32_t>(images.Program.size()) - 1);
    while (Address <= last) {
        const std::uint16_t w = images.Program[static_cast<std::size_t>(Address)];
        Link.WriteProgramByte(Address, 0, static_cast<std::uint8_t>(w));
        Link.WriteProgramByte(Address, 1, static_cast<std::uint8_t>(w >> 8));
        ++Address;
        WordsWritten = std::max(WordsWritten, Address);
        if (Address % 128 == 0) {
            Progress({}, Address, images.LastWord);
            ProgressStep();
        }
    }
}

void TProgrammingRun::VerifyPage(const TProgrammingImages& images, std::int32_t pageSize)
{
    for (std::int32_t a = PageAddress; a <= images.LastWord && a < PageAddress + pageSize; ++a) {
        const std::uint8_t low = Link.ReadProgramByte(a, 0);
        const std::uint8_t high = Link.ReadProgramByte(a, 1);
        const std::uint16_t word = static_cast<std::uint16_t>(high << 8 | low);
        const std::uint16_t image = images.Program[static_cast<std::size_t>(a)];
        if (word == image)
            continue;
        if (Link.PortErrors > TProgrammerLink::PortErrorLimitForBytes)
            Link.Fail(Link.Messages()[avCanNotWriteProgramAt] + HexText(static_cast<std::uint32_t>(a), 1) + Link.Messages()[avWordToWrite] + HexText(image, 4) +
                      Link.Messages()[avReadWord] + HexText(word, 4));
        Link.PortError();
    }
}

void TProgrammingRun::WritePages(const TProgrammingImages& images, std::int32_t pageSize)
{
    while (PageAddress <= images.LastWord) {
        Link.LoadPage(PageAddress, pageSize, images.Program, images.LastWord);
        Link.WritePage(PageAddress);
        // A page cannot be polled for: its write is waited out.
        Link.Wait(Link.Delays().Flash.Max);
        VerifyPage(images, pageSize);
        PageAddress += pageSize;
        WordsWritten = std::min(PageAddress, images.LastWord + 1);
        Progress({}, PageAddress, images.LastWord);
        ProgressStep();
    }
}

void TProgrammingRun::WriteProgram(const TProgrammingImages& images, bool write, std::int32_t mode)
{
    Address = 0;
    PageAddress = 0;
    bool captioned = false;
    for (;;) {
        try {
            EnterAndEnable();
            // Other modes write nothing.
            if (write && mode >= 0 && mode <= 2) {
                if (!captioned) {
                    Link.Host().Progress(Link.Messages()[avWritingProgram], 0);
                    captioned = true;
                }
                if (mode == 0)
                    WriteWords(images);
                else
                    WritePages(images, PageSize(mode));
            }
            return;
        } catch (const EPortError&) {
            if (Address > 0)
                --Address;
            // Restart with the entry sequence, from the current address or
            // page; a port that keeps failing ends the run.
            if (Link.PortErrors > PortErrorLimit)
                Link.Fail(Text(ptPortError));
            ProgressStep();
        }
    }
}

void TProgrammingRun::WriteEEPROM(const TProgrammingImages& images)
{
    Link.Host().Progress(Link.Messages()[avWritingEEPROM], 0);
    const std::int32_t last = std::min<std::int32_t>(images.LastEEPROM, static_cast<std::int32_t>(images.EEPROM.size()) - 1);
    for (std::int32_t a = 0; a <= last;) {
        Link.WriteEEPROMByte(a, images.EEPROM[static_cast<std::size_t>(a)]);
        ++a;
        EEPROMWritten = a;
        if (a % 128 == 0) {
            Progress({}, a, images.LastEEPROM);
            ProgressStep();
        }
    }
}

void TProgrammingRun::VerifyWritten(const TProgrammingImages& images, bool program, bool eeprom)
{
    // A Cancel stays answerable while a large chip is read.
    std::int32_t reads = 0;
    auto step = [&] {
        if (++reads % 128 == 0)
            ProgressStep();
    };
    const std::int32_t lastWord = std::min<std::int32_t>(images.LastWord, static_cast<std::int32_t>(images.Program.size()) - 1);
    for (std::int32_t a = 0; program && a <= lastWord; ++a, step()) {
        const std::uint8_t low = Link.ReadProgramByte(a, 0);
        const std::uint8_t high = Link.ReadProgramByte(a, 1);
        const auto word = static_cast<std::uint16_t>(high << 8 | low);
        const std::uint16_t image = images.Program[static_cast<std::size_t>(a)];
        if (word != image)
            Link.Fail(Text(ptVerifyProgram) + HexText(static_cast<std::uint32_t>(a), 4) + Text(ptVerifyReads) + HexText(word, 4) +
                      Text(ptVerifyImage) + HexText(image, 4));
    }
    const std::int32_t lastByte = std::min<std::int32_t>(images.LastEEPROM, static_cast<std::int32_t>(images.EEPROM.size()) - 1);
    for (std::int32_t a = 0; eeprom && a <= lastByte; ++a, step()) {
        const std::uint8_t byte = Link.ReadEEPROMByte(a);
        const std::uint8_t image = images.EEPROM[static_cast<std::size_t>(a)];
        if (byte != image)
            Link.Fail(Text(ptVerifyEEPROM) + HexText(static_cast<std::uint32_t>(a), 4) + Text(ptVerifyReads) + HexText(byte, 2) +
                      Text(ptVerifyImage) + HexText(image, 2));
    }
}

TRunOutcome TProgrammingRun::Run(const TProgrammingImages& images, const TProgrammingChoices& choices,
                                 const TProgrammingTarget& target)
{
    Outcome.clear();
    ProgressSteps = 0;
    WordsWritten = EEPROMWritten = 0;
    Link.SetLevels();
    Link.SetChip(target.Delays);
    Link.NoEnableEcho = !target.EnableEcho;
    IUserServices& ui = Link.UI();
    TRunOutcome outcome = TRunOutcome::Failed;
    TPortClaim claim(Port);
    try {
        if (!claim)
            Link.Fail(Text(ptPortUnavailable) + Port.ErrorText(Link.Language));
        // Fuse boxes never read from the chip say nothing of what it holds:
        // refused before the chip is touched.
        if (choices.WriteFuseBits && Bits.HasWritableFuses() && !Bits.FusesKnown)
            Link.Fail(Text(ptFusesNotRead));
        TProgrammerBits::TOutcome bits;
        try {
            EnterAndEnable();
            // The chip is checked before anything is erased: a wrong chip
            // keeps its contents.
            if (choices.CheckDevice)
                CheckDevice(target);
            if (choices.ChipErase) {
                Link.ChipErase();
                Link.Delay(40);
            }
            Link.ProgrammingEnable();
            WriteProgram(images, choices.WriteProgram, target.ProgrammerMode);
            if (choices.WriteEEPROM)
                WriteEEPROM(images);
            // Before the lock bits, which can forbid reading.
            VerifyWritten(images, choices.WriteProgram && target.ProgrammerMode >= 0 && target.ProgrammerMode <= 2,
                          choices.WriteEEPROM);
            bits = Bits.WriteFuseAndLockBits(Link, choices.WriteFuseBits, choices.WriteLockBits);
        } catch (const EPortError&) {
            // Not retried here: the run ends with the port's message.
            Link.Fail(Text(ptPortError));
        }
        outcome = TRunOutcome::Succeeded;
        Outcome = OutcomeText(bits);
    } catch (const ERunCancelled&) {
        outcome = TRunOutcome::Cancelled;
        Outcome = Text(ptCancelled);
    } catch (const EProgrammerError& e) {
        std::string reason = e.Message;
        std::replace(reason.begin(), reason.end(), '\r', ' ');
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        Outcome = Text(ptFailed) + reason;
    }
    Link.ReleasePort();
    // The status bar has one line for it; the box shows it whole.
    ui.SetStatusText(StatusLine(Outcome));
    if (outcome == TRunOutcome::Succeeded)
        ui.MessageDlg(Outcome, TMsgDlgType::mtInformation, mbOK);
    return outcome;
}

std::string TProgrammingRun::StatusLine(const std::string& outcome)
{
    std::string line = outcome;
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
        line.replace(at, 2, "; ");
    return line;
}

std::string TProgrammingRun::OutcomeText(const TProgrammerBits::TOutcome& bits) const
{
    auto names = [this](const std::vector<std::string>& list) {
        std::string s;
        for (const std::string& name : list)
            s += (s.empty() ? "" : ", ") + name;
        return s.empty() ? Text(ptNone) : s;
    };
    std::string text = Text(ptDone) + CountText(WordsWritten, ptWordOne, Link.Language) + ", " +
                       CountText(EEPROMWritten, ptByteOne, Link.Language);
    if (Bits.HasWritableFuses()) {
        text += "\r\n";
        if (!bits.FusesWritten)
            text += Text(ptFusesNotWritten);
        else if (bits.FusesNeedPowerCycle)
            text += Text(ptFusesWrittenUnverified) + names(bits.FusesProgrammed) + Text(ptPowerCycle);
        else
            text += Text(ptFusesWritten) + names(bits.FusesProgrammed);
    }
    if (!Bits.LockBits.empty()) {
        text += "\r\n";
        if (!bits.LocksWritten)
            text += Text(ptLocksNotWritten);
        else if (bits.LocksNotVerified)
            text += Text(ptLocksWrittenUnverified) + names(bits.LocksProgrammed) + Text(ptLocksNotVerified);
        else
            text += Text(ptLocksWritten) + names(bits.LocksProgrammed);
    }
    return text;
}

void ReadProgrammerOptions(const ISettings& s, TProgrammerOptions& o)
{
    try {
        if (s.ValueExists(TProgrammerOptions::Key, "Inverted Signals"))
            o.InvertedSignals = s.ReadBool(TProgrammerOptions::Key, "Inverted Signals");
        if (s.ValueExists(TProgrammerOptions::Key, "Lower Speed"))
            o.LowerSpeed = s.ReadBool(TProgrammerOptions::Key, "Lower Speed");
    } catch (const ERegistryException&) {
        // A value of another type keeps the default.
    }
}

void WriteProgrammerOptions(ISettings& s, const TProgrammerOptions& o)
{
    s.CreateKey(TProgrammerOptions::Key);
    s.WriteBool(TProgrammerOptions::Key, "Inverted Signals", o.InvertedSignals);
    s.WriteBool(TProgrammerOptions::Key, "Lower Speed", o.LowerSpeed);
}
