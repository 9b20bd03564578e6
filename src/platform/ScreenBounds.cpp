#include "platform/ScreenBounds.h"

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
