#include "compiler/_AVRSetter.h"

#include "model/_LineMessage.h"
#include "model/_Obj.h"

void TClicheSetterStatements::CompileStatement(std::string_view statement)
{
    if (!Cliche.CompileTemplate(statement, ""))
        throw EAVRMessage(UI, Messages[avTemplateNotFound]);
}

TAVRSetter::TAVRSetter(IUserServices& ui, const TAlgorithmMessages& messages, TXStr& xstr, const TWComponents& model,
    const TPeripherialComponents& periphery, const TProcessorState& processor)
    : UI(ui),
      Messages(messages),
      XStr(xstr),
      C{model, periphery, processor},
      SPSetter(C),
      Timer0Setter(C),
      Timer1Setter(C),
      Timer2Setter(C),
      TIMSKSetter(C, {&Timer0Setter, &Timer1Setter, &Timer2Setter}),
      WDTCRSetter(C, StateWords),
      ADCSetter(C, StateWords),
      GIMSKSetter(C),
      MCUCRSetter(C, StateWords),
      ACSRSetter(C),
      SPISetter(C),
      UARTSetter(C, StateWords, ControlUARTTabSheet),
      UART0Setter(C, StateWords, ControlUARTTabSheet),
      UART1Setter(C, StateWords, ControlUARTTabSheet)
{
    MCUCRSetter.SetInterruptType(0);
    SetLanguage('E');
}

void TAVRSetter::SetInterruptType(std::uint32_t type)
{
    MCUCRSetter.SetInterruptType(type);
}

void TAVRSetter::ChipChanged()
{
    SPSetter.ChipChanged();
    TIMSKSetter.ChipChanged();
    WDTCRSetter.ChipChanged();
    GIMSKSetter.ChipChanged();
    MCUCRSetter.ChipChanged();
    ACSRSetter.ChipChanged();
    // The timer texts carry the letters the chip names its bits with.
    SetLanguage(LanguageLetter);
    if (OnChipChanged)
        OnChipChanged();
}

void TAVRSetter::SetLanguage(char language)
{
    if (language != 'E' && language != 'R')
        return;
    LanguageLetter = language;
    StateWords.Enabled = LanguageText(language, "Enabled", "Включен");
    StateWords.Disabled = LanguageText(language, "Disabled", "Отключен");
    SPSetter.SetLanguage(language);
    Timer0Setter.SetLanguage(language);
    Timer1Setter.SetLanguage(language);
    Timer2Setter.SetLanguage(language);
    TIMSKSetter.SetLanguage(language);
    WDTCRSetter.SetLanguage(language);
    ADCSetter.SetLanguage(language);
    GIMSKSetter.SetLanguage(language);
    ACSRSetter.SetLanguage(language);
    SPISetter.SetLanguage(language);
    ControlUARTTabSheet.SetLanguage(language);
}

bool TAVRSetter::ComponentExists(std::uint32_t kind) const
{
    switch (kind) {
    case skSP: return SPSetter.Exists;
    case skTimer0:
    case skTimer1:
    case skTimer2: return TimerPage(kind)->Exists();
    case skTIMSK: return TIMSKSetter.Exists;
    case skWDTCR: return WDTCRSetter.Exists;
    case skADC: return ADCSetter.Exists();
    case skGIMSK: return GIMSKSetter.Exists;
    case skMCUCR: return MCUCRSetter.Exists;
    case skACSR: return ACSRSetter.Exists;
    case skSPI: return SPISetter.Exists();
    case skUART:
    case skUART0:
    case skUART1: return UARTPage(kind)->Exists();
    default: return false;
    }
}

std::string TAVRSetter::GetSetterName(std::uint32_t kind) const
{
    static const char* const captions[SetterKindCount] = {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR",
        "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART", "UART0", "UART1"};
    if (kind >= SetterKindCount)
        return "Unknown";
    if (kind == skGIMSK)
        return GIMSKSetter.Caption;
    return captions[kind];
}

std::string TAVRSetter::MissingComponentText(std::uint32_t kind) const
{
    return ComponentExists(kind) ? std::string() : Messages[alNoComponent];
}

void TAVRSetter::CheckComponentExists(std::uint32_t kind) const
{
    if (!ComponentExists(kind))
        throw ELineMessage(UI, Messages[alNoComponent]);
}

std::string TAVRSetter::GetCommentary(const TSetterPayload& p) const
{
    if (p.Kind >= SetterKindCount)
        return {};
    if (!ComponentExists(p.Kind))
        return MissingComponentText(p.Kind);
    switch (p.Kind) {
    case skSP: return SPSetter.Describe(p);
    case skTimer0:
    case skTimer1:
    case skTimer2: return TimerPage(p.Kind)->Describe(p);
    case skTIMSK: return TIMSKSetter.Describe(p);
    case skWDTCR: return WDTCRSetter.Describe(p);
    case skADC: return ADCSetter.Describe(p);
    case skGIMSK: return GIMSKSetter.Describe(p);
    case skMCUCR: return MCUCRSetter.Describe(p);
    case skACSR: return ACSRSetter.Describe(p);
    case skSPI: return SPISetter.Describe(p);
    default: return UARTPage(p.Kind)->Describe(p);
    }
}

std::string TAVRSetter::GetCommentary(const T_PObj& obj) const
{
    return GetCommentary(TSetterPayload::Of(obj));
}

TStatements TAVRSetter::Statements(const TSetterPayload& p) const
{
    if (p.Kind >= SetterKindCount)
        throw ELineMessage(UI, Messages[alBadSetterType]);
    CheckComponentExists(p.Kind);
    TStatements out;
    switch (p.Kind) {
    case skSP: SPSetter.Compile(p, out); break;
    case skTimer0:
    case skTimer1:
    case skTimer2: TimerPage(p.Kind)->Compile(p, out); break;
    case skTIMSK: TIMSKSetter.Compile(p, out); break;
    case skWDTCR: WDTCRSetter.Compile(p, out); break;
    case skADC: ADCSetter.Compile(p, out); break;
    case skGIMSK: GIMSKSetter.Compile(p, out); break;
    case skMCUCR: MCUCRSetter.Compile(p, out); break;
    case skACSR: ACSRSetter.Compile(p, out); break;
    case skSPI: SPISetter.Compile(p, out); break;
    default: UARTPage(p.Kind)->Compile(p, out); break;
    }
    return out;
}

void TAVRSetter::CompileSetter(const TSetterPayload& payload, ISetterStatements& sink) const
{
    for (const std::string& statement : Statements(payload))
        sink.CompileStatement(statement);
}

void TAVRSetter::CompileSetter(ISetterStatements& sink) const
{
    CompileSetter(TSetterPayload::Of(C.Model.Cursor), sink);
}

const TCustomTimerSetter* TAVRSetter::TimerPage(std::uint32_t kind) const
{
    switch (kind) {
    case skTimer0: return &Timer0Setter;
    case skTimer1: return &Timer1Setter;
    case skTimer2: return &Timer2Setter;
    default: return nullptr;
    }
}

TCustomTimerSetter* TAVRSetter::TimerPage(std::uint32_t kind)
{
    return const_cast<TCustomTimerSetter*>(static_cast<const TAVRSetter&>(*this).TimerPage(kind));
}

const TCustomUARTSetter* TAVRSetter::UARTPage(std::uint32_t kind) const
{
    switch (kind) {
    case skUART: return &UARTSetter;
    case skUART0: return &UART0Setter;
    case skUART1: return &UART1Setter;
    default: return nullptr;
    }
}
