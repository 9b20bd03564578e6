#include "editor/ViewInput.h"

TWheelSteps::TSteps TWheelSteps::Take(std::int32_t delta, TShiftState shift)
{
    Rest += delta;
    const std::int32_t notches = Rest / 120;
    Rest -= notches * 120;
    TSteps s;
    if (KeyShift(shift) == ssShift)
        s.Columns = -3 * notches;
    else
        s.Rows = -3 * notches;
    return s;
}
