#pragma once
// A window's bounds on the screen, and the clamp that keeps a window on
// it: the main window's bounds read from a layout file and every simulator
// window when it is shown go through the same one.

#include <cstdint>

struct TWindowBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TWindowBounds&, const TWindowBounds&) = default;
};

// What a window wider or higher than the screen gets: the screen's width
// or height (the main window), or half of it (the simulator windows).
enum class TOversize : std::uint8_t { WholeScreen, HalfScreen };

// The bounds pulled into a screen of width w and height h: a size above
// the screen's as oversize says (a negative one as none), left and top not
// below 0, the far edges inside the screen. Any 32-bit values: the far
// edges are computed in 64 bits.
TWindowBounds ClampToScreen(TWindowBounds b, std::int32_t w, std::int32_t h,
    TOversize oversize = TOversize::WholeScreen);

// The widths of the frame a window manager draws around a window, beyond
// the window's own bounds on each side.
struct TFrameMargins {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const TFrameMargins&, const TFrameMargins&) = default;
};

// A top-level window's bounds (Left and Top the frame's outer corner,
// Width and Height the window inside the frame) pulled into an area of the
// screen (the part a desktop leaves to windows): the whole frame is
// clamped as ClampToScreen clamps bounds, then the window is what lies
// inside it. Negative margins count as none.
TWindowBounds ClampFramedIntoArea(TWindowBounds b, TFrameMargins frame, TWindowBounds area,
    TOversize oversize = TOversize::WholeScreen);
