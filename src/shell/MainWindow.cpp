#include "shell/MainWindow.h"

#include "platform/Files.h"

#include <cmath>

TWindowBounds DefaultBounds(std::int32_t w, std::int32_t h)
{
    TWindowBounds b;
    b.Width = static_cast<std::int32_t>(std::lround(0.75 * w));
    b.Height = static_cast<std::int32_t>(std::lround(0.75 * h));
    b.Left = (w - b.Width) / 2;
    b.Top = (h - b.Height) / 2;
    return b;
}

const TFileDialogSpec& FileDialogSpec(TFileDialog dialog)
{
    // The project dialogs add "alp", so that a project saved without an
    // extension opens again as a project.
    static const TFileDialogSpec specs[] = {
        {"Algorithms (*.alg)|*.alg", "alg", false},
        {"Algorithms (*.alg)|*.alg", "alg", true},
        {"Project algorithms (*.alp)|*.alp", "alp", false},
        {"Project algorithms (*.alp)|*.alp", "alp", true},
        {"Metafiles (*.wmf)|*.wmf", "wmf", true},
        {"Base TXT|*.txt", "txt", false},
    };
    return specs[static_cast<std::size_t>(dialog)];
}

std::string WithDefaultExtension(TFileDialog dialog, const std::string& name)
{
    if (name.empty() || !ExtractFileExt(name).empty())
        return name;
    return name + "." + FileDialogSpec(dialog).DefaultExtension;
}
