#include "model/_DataLine.h"

#include "model/_LineMessage.h"

TDataLine::TDataLine(TXStr& xstr, TExpression& expression, IUserServices& ui, const TAlgorithmMessages& msgs)
    : XStr(xstr), Expression(expression), UI(ui), Messages(msgs)
{
}

void TDataLine::Error(const std::string& text)
{
    throw ELineMessage(UI, text);
}

void TDataLine::Store(std::span<std::uint8_t> buffer, std::uint8_t byte)
{
    if (static_cast<std::size_t>(Count) >= buffer.size())
        Error(Messages[alOutOfMemory]);
    buffer[static_cast<std::size_t>(Count)] = byte;
    ++Count;
}

bool TDataLine::ReadItems(std::span<std::uint8_t> buffer, std::int32_t elementSize, bool pad)
{
    Count = 0;
    if (!XStr.SkipBlanks())
        return false;
    do {
        // In a data list a quoted string is text, whatever its length.
        Expression.CharLiteralsAllowed = false;
        if (Expression.Evaluate()) {
            auto value = static_cast<std::uint64_t>(Expression.Value);
            for (std::int32_t i = 0; i < elementSize; ++i, value >>= 8)
                Store(buffer, static_cast<std::uint8_t>(value & 0xFF));
        } else {
            if (XStr.Char() != '"')
                return false;
            if (elementSize != 1)
                Error(Messages[alOneByteFormatExpected]);
            XStr.ReadString();
            for (char c : XStr.String)
                Store(buffer, static_cast<std::uint8_t>(c));
        }
    } while (XStr.SkipSeparators());
    if (pad && Count % 2 != 0)
        Store(buffer, 0);
    return true;
}

bool TDataLine::ReadDataLine(std::span<std::uint8_t> buffer, bool pad)
{
    std::int32_t elementSize;
    if (XStr.MatchTextCI("DB:")) {
        elementSize = 1;
        XStr.SkipBlanks();
        if (XStr.MatchSize())
            elementSize = XStr.Size;
    } else if (XStr.MatchTextCI("DW:")) {
        elementSize = 2;
    } else {
        return false;
    }
    if (!ReadItems(buffer, elementSize, pad))
        Error(Messages[alDataExpected]);
    return true;
}
