#include "compiler/_SetterPayload.h"

#include "model/_Obj.h"

#include <algorithm>

namespace {

// The record's count byte holds at most 255.
constexpr std::size_t MaxPayload = 255;

} // namespace

TSetterPayload::TSetterPayload(std::uint16_t kind, std::vector<std::uint8_t> data) : Kind(kind), Data(std::move(data))
{
    if (Data.size() > MaxPayload)
        Data.resize(MaxPayload);
}

TSetterPayload TSetterPayload::Of(const T_PObj& obj)
{
    // The cursor's view covers exactly the stated count: the record check
    // has refused a count that runs past the record.
    return {obj.SetterKind, std::vector<std::uint8_t>(obj.Payload.begin(), obj.Payload.end())};
}

TSetterPayload TSetterPayload::Of(const TEObj& obj)
{
    return {obj.SetterKind, std::vector<std::uint8_t>(obj.Payload.begin(), obj.Payload.begin() + obj.PayloadCount)};
}

void TSetterPayload::StoreInto(TEObj& obj) const
{
    obj.SetterKind = Kind;
    obj.PayloadCount = static_cast<std::uint8_t>(Data.size());
    std::copy(Data.begin(), Data.end(), obj.Payload.begin());
}

std::uint8_t TSetterPayload::B(int n) const
{
    if (n < 1 || static_cast<std::size_t>(n) > Data.size())
        return 0;
    return Data[static_cast<std::size_t>(n - 1)];
}

void TSetterPayload::Set(int n, std::uint8_t value)
{
    if (n < 1 || static_cast<std::size_t>(n) > MaxPayload)
        return;
    if (Data.size() < static_cast<std::size_t>(n))
        Data.resize(static_cast<std::size_t>(n), 0);
    Data[static_cast<std::size_t>(n - 1)] = value;
}
