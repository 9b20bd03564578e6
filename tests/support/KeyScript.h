#pragma once
// Keys for tests, stated as text: plain characters are typed (UTF-8, each
// typed as its Windows-1251 byte); {Name} presses a key, with modifiers in
// front: S- Shift, C- Ctrl, A- Alt, combined as SC-, CA-, SA-, SCA-.
// Names: Up Down Left Right Home End PgUp PgDn Enter Esc BS Del Ins Tab,
// F1 to F12, and single letters or digits for shortcuts ({A-T}).

#include "platform/Keys.h"

#include <functional>
#include <string_view>

struct TKeyStroke {
    TKey Key;
    TShiftState Shift;
};

// A key's name with its modifiers; std::invalid_argument when it is none.
TKeyStroke ParseKey(std::string_view name);

// Walks a script: each {Name} to key, each typed character to type.
void RunKeyScript(std::string_view script, const std::function<void(const TKeyStroke&)>& key,
    const std::function<void(char)>& type);
