#pragma once
// The exception for an error in the user's program or data. Creating one
// already beeps and shows its text in the status bar, so that the user
// sees the reason even where it is later replaced by a silent abort.

#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <string>

class ELineMessage : public Exception {
public:
    ELineMessage(IUserServices& ui, std::string text) : Exception(std::move(text))
    {
        ui.Beep();
        ui.SetStatusText(Message);
    }
};
