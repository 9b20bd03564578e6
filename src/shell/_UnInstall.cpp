#include "shell/_UnInstall.h"

#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"
#include "shell/Version.h"

#include <filesystem>

bool UnInstall(const TUnInstallParts& p, bool& uninstalling)
{
    if (p.UI.MessageDlg("Do you want to uninstall Varkoda?", TMsgDlgType::mtInformation, mbYes | mbNo) !=
        TModalResult::mrYes)
        return false;
    uninstalling = true;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    const std::string copy = (temp / UninstallerCopy).string();
    p.CurrentUser.CreateKey(VersionsKey);
    p.CurrentUser.WriteString(VersionsKey, "Uninstall", VersionTag);
    const std::string source = ProgramFile(UninstallerFile);
    // An older copy whose deletion has not run yet is not replaced.
    if (!source.empty() && std::filesystem::exists(source, ec) && !std::filesystem::exists(copy, ec))
        std::filesystem::copy_file(source, copy, ec);
    if (std::filesystem::exists(copy, ec) && p.StartProgram)
        p.StartProgram(copy);
    if (p.LocalMachine.KeyExists(RunOnceKey))
        p.LocalMachine.WriteString(RunOnceKey, "Delete Me!", "/bin/rm -f \"" + FileNameText(copy) + "\"");
    return true;
}
