#include "shell/_UnInstall.h"

#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"
#include "product/InstallerTexts.h"
#include "shell/Version.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

bool UnInstall(const TUnInstallParts& p, bool& uninstalling)
{
    const int language = p.Language == 'R' ? 1 : 0;
    if (p.UI.MessageBox(InstallerText(language, TInstallerText::UninstallQuestion),
            InstallerText(language, TInstallerText::UninstallCaption), TMsgDlgType::mtInformation,
            mbYes | mbNo) != TModalResult::mrYes)
        return false;
    // The pages are asked about now: once the uninstaller runs, the window
    // closes without a question.
    if (p.QueryModifiedPages && !p.QueryModifiedPages())
        return false;
    uninstalling = true;
    p.CurrentUser.CreateKey(VersionsKey);
    p.CurrentUser.WriteString(VersionsKey, "Uninstall", VersionTag);
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string source = ProgramFile(UninstallerFile);
    if (source.empty() || !fs::is_regular_file(source, ec))
        return true;
    // A folder of its own (mode 0700, a name no other program can know
    // beforehand), so that nothing can be put in the copy's place.
    const fs::path temp = fs::temp_directory_path(ec);
    std::string folder = ((ec ? fs::path("/tmp") : temp) / (std::string(UninstallerFolderPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        return true;
    const fs::path copy = fs::path(folder) / UninstallerCopy;
    if (!fs::copy_file(source, copy, ec)) {
        fs::remove_all(folder, ec);
        return true;
    }
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (p.StartProgram)
        p.StartProgram(copy.string(), {std::to_string(::getpid())});
    return true;
}
