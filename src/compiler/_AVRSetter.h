#pragma once
// The control-register setter: the pages of the setter dialog as the core
// sees them. A setter object ('S' record) configures one peripheral of the
// chip from choices made in the dialog; this object knows, for the selected
// chip, which peripherals exist (and so which tabs the dialog shows), the
// pages' texts in the current language, the description that the editor
// shows as the object's hint, and the statements an object compiles into.
// The dialog itself (compiler/qt/_AVRSetterForm) shows and stores the
// controls of these pages.
//
// Compiling a setter object turns its payload into operator statements, a
// load of r16 and a store of r16 into the control register for each
// register it writes ("12->r16", "r16->TCCR1B"), and hands them one by one
// to the template matcher as ordinary operations. Every setter object
// overwrites r16.
//
// After every chip load (ChipChanged; the chip loader calls it after the
// peripheral descriptions have found their registers) each page looks its
// registers and bits up by name. Before any chip is loaded, and after a
// failed load, every page counts as absent.

#include "chip/_Chip.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "compiler/_ControlSetters.h"
#include "compiler/_SerialSetters.h"
#include "compiler/_SetterPage.h"
#include "compiler/_SetterPayload.h"
#include "compiler/_TimerSetters.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

class T_PObj;

// Where the setter's statements go: the template matcher in the compiler,
// a recording list in tests.
class ISetterStatements {
public:
    virtual ~ISetterStatements() = default;
    // Compiles one statement at the current program address; raises an
    // error of the user's program when it can not.
    virtual void CompileStatement(std::string_view statement) = 0;
};

// The template matcher as the setter's statement sink: each statement is an
// ordinary operation; one that matches no template stops the compilation
// with "Template not found", as an operator field does.
class TClicheSetterStatements : public ISetterStatements {
public:
    TClicheSetterStatements(IUserServices& ui, const TAVRMessages& messages, TCliche& cliche)
        : UI(ui), Messages(messages), Cliche(cliche)
    {
    }
    void CompileStatement(std::string_view statement) override;

private:
    IUserServices& UI;
    const TAVRMessages& Messages;
    TCliche& Cliche;
};

class TAVRSetter : public IChipListener {
    // First, so that they are made before the pages that refer to them.
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    TXStr& XStr;
    TSetterContext C;
    char LanguageLetter = 'E';

public:
    // xstr: the shared scanner (the stack-pointer page reads its value text
    // with it); messages: the algorithm message table, whose entries 29
    // and 30 the setter raises.
    TAVRSetter(IUserServices& ui, const TAlgorithmMessages& messages, TXStr& xstr, const TWComponents& model,
        const TPeripherialComponents& periphery, const TProcessorState& processor);
    TAVRSetter(const TAVRSetter&) = delete;
    TAVRSetter& operator=(const TAVRSetter&) = delete;

    // The chip loader's hand-offs: the external-interrupt type (the MCU
    // control page's sense list) and the end of a load.
    void SetInterruptType(std::uint32_t type) override;
    void ChipChanged() override;
    // Called at the end of ChipChanged: the dialog refreshes its tabs.
    std::function<void()> OnChipChanged;

    // "E" or "R": the state words and every page's texts.
    void SetLanguage(char language);
    char Language() const { return LanguageLetter; }

    // The chip has the peripheral of the kind (false for a kind above 13).
    bool ComponentExists(std::uint32_t kind) const;
    // The tab caption of the kind ("GIMSK" or "EIMSK" for kind 7 by the
    // chip), "Unknown" for a kind above 13. The painter labels setter
    // objects with it.
    std::string GetSetterName(std::uint32_t kind) const;

    // The description of a setter object (the editor's hint): empty for a
    // kind above 13, "This peripherial component does not exist in
    // selected chip" when the chip lacks the peripheral.
    std::string GetCommentary(const TSetterPayload& payload) const;
    std::string GetCommentary(const T_PObj& obj) const;

    // The statements of a setter object. A kind of 14 or more raises
    // ELineMessage "Bad Setter type"; a peripheral the chip lacks
    // ELineMessage "This peripherial component does not exist in selected
    // chip".
    TStatements Statements(const TSetterPayload& payload) const;
    // The compiler's call for the setter object under the machine model's
    // cursor: its statements, in order, into the sink.
    void CompileSetter(ISetterStatements& sink) const;
    void CompileSetter(const TSetterPayload& payload, ISetterStatements& sink) const;

    // ELineMessage 30 when the chip lacks the kind's peripheral.
    void CheckComponentExists(std::uint32_t kind) const;
    // Message 30 when the chip lacks it, else empty.
    std::string MissingComponentText(std::uint32_t kind) const;

    const TSetterContext& Context() const { return C; }
    TXStr& Scanner() { return XStr; }

    TSetterStateWords StateWords;

    // The pages, in kind order.
    TSPSetter SPSetter;
    TTimer0Setter Timer0Setter;
    TTimer1Setter Timer1Setter;
    TTimer2Setter Timer2Setter;
    TTIMSKSetter TIMSKSetter;
    TWDTCRSetter WDTCRSetter;
    TADCSetter ADCSetter;
    TGIMSKSetter GIMSKSetter;
    TMCUCRSetter MCUCRSetter;
    TACSRSetter ACSRSetter;
    TSPISetter SPISetter;
    TControlUARTTabSheet ControlUARTTabSheet;
    TUARTSetter UARTSetter;
    TUART0Setter UART0Setter;
    TUART1Setter UART1Setter;

    // The timer page / UART page of a kind, or null.
    const TCustomTimerSetter* TimerPage(std::uint32_t kind) const;
    TCustomTimerSetter* TimerPage(std::uint32_t kind);
    const TCustomUARTSetter* UARTPage(std::uint32_t kind) const;
};
