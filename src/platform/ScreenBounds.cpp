#include "platform/ScreenBounds.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t Saturated(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TWindowBounds ClampToScreen(TWindowBounds b, std::int32_t w, std::int32_t h, TOversize oversize)
{
    auto clamp = [oversize](std::int32_t& start, std::int32_t& size, std::int32_t screen) {
        if (size < 0)
            size = 0;
        if (size > screen)
            size = oversize == TOversize::HalfScreen ? screen / 2 : screen;
        if (start < 0)
            start = 0;
        if (std::int64_t{start} + size > screen)
            start = screen - size;
    };
    clamp(b.Left, b.Width, w);
    clamp(b.Top, b.Height, h);
    return b;
}

TWindowBounds ClampFramedIntoArea(TWindowBounds b, TFrameMargins frame, TWindowBounds area, TOversize oversize)
{
    const std::int64_t across = std::int64_t{std::max(frame.Left, 0)} + std::max(frame.Right, 0);
    const std::int64_t down = std::int64_t{std::max(frame.Top, 0)} + std::max(frame.Bottom, 0);
    const std::int32_t width = std::max(area.Width, 0), height = std::max(area.Height, 0);
    TWindowBounds outer = ClampToScreen({Saturated(std::int64_t{b.Left} - area.Left),
                                            Saturated(std::int64_t{b.Top} - area.Top),
                                            Saturated(std::int64_t{std::max(b.Width, 0)} + across),
                                            Saturated(std::int64_t{std::max(b.Height, 0)} + down)},
        width, height, oversize);
    return {Saturated(std::int64_t{outer.Left} + area.Left), Saturated(std::int64_t{outer.Top} + area.Top),
        Saturated(std::max<std::int64_t>(outer.Width - across, 0)),
        Saturated(std::max<std::int64_t>(outer.Height - down, 0))};
}
