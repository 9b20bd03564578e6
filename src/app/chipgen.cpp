// chipgen FILE.txt: converts a chip text base into its chip description,
// FILE.Chp beside it. The build runs it on every text base in data/chips.
// Every box the generator shows, other than its closing "Ok", goes to
// stderr; the exit code is 0 only when the chip description was written.

#include "chip/_GeneratorChipFiles.h"
#include "platform/CodePage.h"
#include "platform/UserServices.h"

#include <exception>
#include <iostream>
#include <string>

namespace {

class TConsoleUserServices : public IUserServices {
public:
    void Beep() override {}
    void SetStatusText(const std::string&) override {}
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons) override
    {
        if (type != TMsgDlgType::mtInformation)
            std::cerr << Cp1251ToUtf8(text) << std::endl;
        return TModalResult::mrOk;
    }
    void ProcessMessages() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0') {
        std::cerr << "Usage: chipgen FILE.txt" << std::endl;
        return 2;
    }
    try {
        TConsoleUserServices ui;
        TGeneratorChipFiles generator(ui);
        return generator.Generate(argv[1]) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "chipgen: " << Cp1251ToUtf8(e.what()) << std::endl;
        return 1;
    }
}
