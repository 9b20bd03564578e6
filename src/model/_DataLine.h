#pragma once
// Comma-separated data lists: the "DB:" and "DW:" lines of text blocks and
// the bare lists of the data table's EEPROM cells. Items are expressions,
// cut to the element size and stored least significant byte first, or
// quoted strings (one-byte elements only), stored as their characters.

#include "model/_AlgorithmMessages.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <span>

class TDataLine {
public:
    TDataLine(TXStr& xstr, TExpression& expression, IUserServices& ui, const TAlgorithmMessages& msgs);

    // Reads the list at the scanner's position into buffer; Count := the
    // bytes written. False when only blanks remain or an item is neither an
    // expression nor a quoted string. With pad, an odd count is made even
    // with a zero byte. A list longer than the buffer raises ELineMessage.
    bool ReadItems(std::span<std::uint8_t> buffer, std::int32_t elementSize, bool pad);

    // "DB:" (optionally followed by a size keyword, "Int8" to "DWord") or
    // "DW:", letter case ignored, then the list. False, with nothing read,
    // when neither keyword stands here; a keyword without data raises
    // ELineMessage.
    bool ReadDataLine(std::span<std::uint8_t> buffer, bool pad);

    std::int32_t Count = 0; // bytes written by the last read

private:
    void Store(std::span<std::uint8_t> buffer, std::uint8_t byte);
    [[noreturn]] void Error(const std::string& text);

    TXStr& XStr;
    TExpression& Expression;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
};
