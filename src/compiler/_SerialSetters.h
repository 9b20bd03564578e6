#pragma once
// The setter pages of the SPI (kind 10) and the UARTs "UART", "UART0" and
// "UART1" (kinds 11 to 13): texts, the statements a payload compiles into
// and the description.
//
// Payloads:
//   SPI   N = 8: b1 clock-rate index 0 to 3, b2 clock phase, b3 clock
//         polarity, b4 master, b5 data order, b6 SPI enable, b7 interrupt
//         enable, b8 double speed.
//   UART  N = 20: b1 receiver enable, b2 receive-complete interrupt, b3
//         receive data bit 8, b4 transmitter enable, b5 transmit-complete
//         interrupt, b6 transmit data bit 8, b7 data-register-empty
//         interrupt, b8 9-bit characters, b9 write the control register,
//         b10 baud-rate register low byte, b11 its high bits (0 to 15), b12
//         write the baud-rate register, b13 double speed, b14 write UCSRA,
//         b15 to b20 nothing.

#include "compiler/_SetterPage.h"
#include "compiler/_SetterPayload.h"

#include <array>
#include <cstdint>
#include <string>

class TSPISetter {
public:
    explicit TSPISetter(const TSetterContext& context) : C(context) {}

    const TCustomSPI& Description() const { return C.Periphery.SPI; }
    bool Exists() const { return Description().Exists; }

    void SetLanguage(char language);

    // The bits of the seven boxes: phase, polarity, master, data order,
    // enable, interrupt, double speed (b2 to b8).
    std::array<std::int32_t, 7> BoxBits() const;
    bool HasRate() const { return Description().SPR0 >= 0; }
    bool HasDoubleSpeed() const { return Description().SPI2X >= 0; }
    // "CK/4" ... or, with double speed on a chip that has SPI2X, "CK/2" ...
    // Built here: the description's own list belongs to the simulator's
    // SPI model, which a hint must not change under it.
    TCaptionList RateCaptions(bool doubleSpeed) const;

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    static TSetterPayload Store(std::uint8_t rate, const std::array<bool, 7>& boxes);

    std::string GroupCaption;
    std::string RateLabel;
    std::array<std::string, 7> BoxCaptions;

private:
    const TSetterContext& C;
};

// The texts of the controls that the three UART pages share.
class TControlUARTTabSheet {
public:
    void SetLanguage(char language);

    std::string ReceiverCaption;
    std::string TransmitterCaption;
    std::string EnableCaption;
    std::string CompleteCaption;
    std::string DataBit8Caption;
    std::string EmptyCaption;
    std::string NineBitCaption;
    std::string DoubleSpeedCaption;
};

class TCustomUARTSetter {
public:
    TCustomUARTSetter(const TSetterContext& context, const TSetterStateWords& words, const TControlUARTTabSheet& panel,
        std::uint16_t kind)
        : Kind(kind), C(context), Words(words), Panel(panel)
    {
    }

    const TCustomUART& Description() const;
    bool Exists() const { return Description().Exists; }

    // "UCR", "UCSRB" or empty: the caption of the control-register group.
    std::string ControlCaption() const;
    bool HasU2X() const { return Description().U2X >= 0; }
    bool HasUBRRHI() const { return Description().UBRRHI.Found(); }

    // The baud-rate number the page shows: b10, plus 256 b11 with UBRRHI.
    std::uint32_t Number(const TSetterPayload& p) const;
    // "( Baud Rate = ... )" of the number at the clock frequency.
    std::string BaudRateText(std::uint32_t number, bool doubleSpeed) const;

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    // flags: b1 to b9 in order; number 0 to 4095.
    TSetterPayload Store(const std::array<bool, 9>& flags, std::uint32_t number, bool writeUBRR, bool doubleSpeed,
        bool writeUCSRA) const;

    std::uint16_t Kind;

private:
    const TSetterContext& C;
    const TSetterStateWords& Words;
    const TControlUARTTabSheet& Panel;
};

class TUARTSetter : public TCustomUARTSetter {
public:
    TUARTSetter(const TSetterContext& c, const TSetterStateWords& w, const TControlUARTTabSheet& p)
        : TCustomUARTSetter(c, w, p, skUART)
    {
    }
};

class TUART0Setter : public TCustomUARTSetter {
public:
    TUART0Setter(const TSetterContext& c, const TSetterStateWords& w, const TControlUARTTabSheet& p)
        : TCustomUARTSetter(c, w, p, skUART0)
    {
    }
};

class TUART1Setter : public TCustomUARTSetter {
public:
    TUART1Setter(const TSetterContext& c, const TSetterStateWords& w, const TControlUARTTabSheet& p)
        : TCustomUARTSetter(c, w, p, skUART1)
    {
    }
};
