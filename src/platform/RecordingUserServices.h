#pragma once
// A user-services fake for tests and fuzzers: records every beep, status
// text and message box, and answers boxes from a queue (OK when empty).

#include "platform/UserServices.h"

#include <deque>
#include <string>
#include <vector>

class TRecordingUserServices : public IUserServices {
public:
    struct TBox {
        std::string Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        std::string Caption; // empty for the type's own
    };

    void Beep() override { ++Beeps; }
    void SetStatusText(const std::string& text) override { StatusTexts.push_back(text); }
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        Boxes.push_back({text, type, buttons, {}});
        if (Answers.empty())
            return TModalResult::mrOk;
        TModalResult r = Answers.front();
        Answers.pop_front();
        return r;
    }
    TModalResult MessageBox(
        const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        const TModalResult r = MessageDlg(text, type, buttons);
        Boxes.back().Caption = caption;
        return r;
    }
    void ProcessMessages() override { ++PendingRuns; }

    void Reset() { *this = TRecordingUserServices(); }

    int Beeps = 0;
    int PendingRuns = 0;
    std::vector<std::string> StatusTexts;
    std::vector<TBox> Boxes;
    std::deque<TModalResult> Answers;
};
