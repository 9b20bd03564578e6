#include "installer/_Setup.h"

#include "installer/_DesktopEntry.h"
#include "installer/_Product.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

TSetupTexts Convert(const TSetupTexts& t)
{
    TSetupTexts c = t;
    for (std::string* s : {&c.Caption, &c.RequiredPrefix, &c.FreePrefix, &c.LanguageGroup, &c.LanguageLabel, &c.Back,
             &c.Exit, &c.Start, &c.Next, &c.Browse, &c.ProgressGroup, &c.DestinationGroup, &c.SuccessFirst,
             &c.SuccessSecond, &c.StartMenuItemPrefix, &c.CancelQuestion, &c.NoSpace})
        *s = Utf8ToCp1251(*s);
    return c;
}

// Written in UTF-8, held in Windows-1251.
const TSetupTexts English = Convert({"Setup", "Required: ", "Free: ", "Language", "Select the language:", "<< Back",
    "Exit", "Start", "Next >>", "Browse...", "Progress", "Destination folder", "The installation of ",
    " was finished successfully!", "Start menu item: ", "Do your want to cancel setup the ", " (SETUP IMPOSSIBLE!!!)"});
const TSetupTexts Russian = Convert({"Установка", "Необходимо: ", "Свободно: ", "Язык", "Выберите язык:", "<< Назад",
    "Выход", "Старт", "Далее >>", "Выбрать...", "Процесс", "Папка размещения", "Инсталляция ",
    " была завершена успешно!", "Пункт стартового меню: ", "Вы хотите прекратить установку ",
    " (УСТАНОВКА НЕВОЗМОЖНА!!!)"});

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}


} // namespace

const TSetupTexts& SetupTexts(int language) { return language == 1 ? Russian : English; }

const char* HomePage(int language)
{
    return language == 1 ? "https://www.varkoda.example/ru/" : "https://www.varkoda.example/en/";
}

std::int64_t FileSystemFreeBytes(const std::string& folder)
{
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    for (int i = 0; i < 256 && !f.empty(); ++i) {
        struct statvfs st {};
        if (::statvfs(f.c_str(), &st) == 0)
            return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
        if (errno != ENOENT || f == "/")
            return -1;
        f = ParentFolder(f);
    }
    return -1;
}

TSetupPlatform TSetupPlatform::System(const std::string& settingsFile)
{
    TSetupPlatform p;
    p.Home = Env("HOME");
    const std::string data = Env("XDG_DATA_HOME");
    // The XDG rule: a relative path in the variable is to be ignored.
    p.DataHome = !data.empty() && data.front() == '/' ? data : p.Home + "/.local/share";
    p.Root = ::geteuid() == 0;
    p.SettingsFile = settingsFile;
    p.IsFolder = [](const std::string& f) {
        std::error_code ec;
        return std::filesystem::is_directory(f, ec);
    };
    p.FreeBytes = FileSystemFreeBytes;
    return p;
}

TSetup::TSetup(IUserServices& ui, ISettings& settings, TSetupPlatform platform)
    : Archive(ui), UI(ui), Settings(settings), Platform(std::move(platform)), Texts(&English)
{
}

bool TSetup::Start(const std::string& archiveName)
{
    Archive.Language = Language;
    if (!Archive.Open(archiveName))
        return false;
    FolderName = Archive.FolderName;
    Language = 0;
    Page = 0;
    SetTexts();
    ShowPage();
    ChooseDefaultFolder();
    return true;
}

void TSetup::SetTexts()
{
    Texts = &SetupTexts(Language);
    View.Caption = Texts->Caption;
    View.LanguageGroupCaption = Texts->LanguageGroup;
    View.LanguageLabel = Texts->LanguageLabel;
    View.BackCaption = Texts->Back;
    View.ExitCaption = Texts->Exit;
    View.BrowseCaption = Texts->Browse;
}

void TSetup::ShowFreeSpace()
{
    const std::int64_t free = Platform.FreeBytes ? Platform.FreeBytes(BaseDir) : -1;
    View.FreeLabel = Texts->FreePrefix + std::to_string(free / 1000) + " kb";
    const bool enough = free >= static_cast<std::int64_t>(Archive.RequiredSize);
    if (!enough)
        View.FreeLabel += Texts->NoSpace;
    // Only the destination page's Start is held back: the language page
    // must lead on to the folder page, where another folder can be chosen.
    View.StartEnabled = enough || Page != 1;
}

void TSetup::ShowPage()
{
    ShowFreeSpace();
    View.RequiredLabel = Texts->RequiredPrefix + std::to_string(Archive.RequiredSize / 1000) + " kb";
    View.LanguageGroupVisible = Page == 0;
    View.GroupVisible = Page != 0;
    View.BackVisible = Page == 1;
    View.StartVisible = View.ExitVisible = View.FolderVisible = View.BrowseVisible = Page != 2;
    View.ProgressVisible = Page == 2;
    View.StartCaption = Page == 0 ? Texts->Next : Texts->Start;
    View.GroupCaption = Page == 2 ? Texts->ProgressGroup : Texts->DestinationGroup;
    View.LanguageIndex = Language;
}

void TSetup::ChooseDefaultFolder()
{
    std::vector<std::string> candidates;
    if (Platform.Root)
        candidates = {"/opt/"};
    else
        candidates = {WithSlash(Platform.Home + "/.local/opt"), WithSlash(Platform.DataHome)};
    // None there: the first, made by the installation.
    BaseDir = candidates.front();
    for (const std::string& c : candidates)
        if (Platform.IsFolder && Platform.IsFolder(c)) {
            BaseDir = c;
            break;
        }
    View.FolderLabel = BaseDir + FolderName;
    ShowFreeSpace();
}

void TSetup::ChooseFolder(std::string folder)
{
    if (folder.empty())
        return;
    if (HasControlCharacter(folder)) {
        ShowErrorBox(UI, Text(TInstallerText::ControlCharacterInFolder, {FileNameText(PrintableName(folder))}));
        return;
    }
    BaseDir = WithSlash(std::move(folder));
    View.FolderLabel = BaseDir + FolderName;
    ShowFreeSpace();
}

bool TSetup::StartButtonClick()
{
    if (!View.StartEnabled || Page >= 2)
        return false;
    ++Page;
    ShowPage();
    if (Page < 2)
        return false;
    if (OnViewChange)
        OnViewChange();
    Install();
    return true;
}

void TSetup::BackButtonClick()
{
    Page = 0;
    ShowPage();
}

void TSetup::LanguageComboBoxChange(int index)
{
    if (index != 0 && index != 1)
        return;
    Language = index;
    Settings.SetLanguage(index == 1 ? 'R' : 'E');
    SetTexts();
    ShowPage();
}

bool TSetup::ExitButtonClick()
{
    return UI.MessageDlg(Texts->CancelQuestion + Archive.Title + "?", TMsgDlgType::mtConfirmation, mbYes | mbNo) !=
           TModalResult::mrNo;
}

void TSetup::Advance()
{
    if (View.Progress < SetupProgressMax)
        ++View.Progress;
    if (OnViewChange)
        OnViewChange();
}

std::string TSetup::Text(TInstallerText text, std::initializer_list<std::string_view> arguments) const
{
    return InstallerText(Language, text, arguments);
}

void TSetup::Record(char kind, const std::string& path, bool made)
{
    Installed.push_back({{kind, path}, made});
}

bool TSetup::MakeFolders(const std::string& folder, const std::string& own)
{
    // Found made already (by an earlier run, perhaps one that was
    // stopped): the product's own folders on the way are the
    // installation's all the same. They go with it when they are empty.
    std::error_code ec;
    for (std::string f = folder; f.size() >= own.size() && f.size() > 1; f = ParentFolder(f))
        if (std::filesystem::is_directory(f, ec) && !std::filesystem::is_symlink(f, ec))
            Record('D', f, false);
    std::vector<std::string> missing;
    for (std::string f = folder; f.size() > 1; f = ParentFolder(f)) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) == 0)
            break;
        missing.push_back(f);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        InstallationStep();
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        Record('D', *it, true);
    }
    if (std::filesystem::is_directory(folder, ec))
        return true;
    errno = ENOTDIR;
    return false;
}

bool TSetup::Install()
{
    using T = TInstallerText;
    Installed.clear();
    StartMenuDir.clear();
    StartMenuItem.clear();
    Archive.Language = Language;
    try {
        DestDir = BaseDir + FolderName;
        // Each of these ends up in the installation's list, one a line.
        for (const std::string* path : {&DestDir, &Platform.DataHome, &Platform.SettingsFile})
            if (HasControlCharacter(*path))
                throw EInOutError(Text(T::ControlCharacterInFolder, {FileNameText(PrintableName(*path))}));
        // A damaged archive is refused before anything is made for it.
        Archive.Check();
        if (!MakeFolders(DestDir, DestDir))
            throw EInOutError(Text(T::CanNotCreateFolder, {FileNameText(DestDir), InstallerReason(Language, errno)}));
        // The product folder is a folder of its own, not a link planted
        // there to lead the installation elsewhere.
        struct stat st {};
        if (::lstat(DestDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw EInOutError(Text(T::CanNotEnterFolder, {FileNameText(DestDir), Text(T::LinkNotFollowed)}));
        Archive.DestDir = DestDir;
        Archive.OnProgress = [this] { Advance(); };
        View.Progress = 0;
        const auto recordUnpacked = [&] {
            for (const TUnPack::TWritten& w : Archive.Written)
                Record(w.Folder ? 'D' : 'F', w.Path, w.New);
        };
        try {
            Archive.UnPack();
        } catch (...) {
            recordUnpacked();
            throw;
        }
        recordUnpacked();
        DestDir += "/" + Archive.RootDir;
        MakeShortcuts();
        if (!Platform.SettingsFile.empty() && !std::filesystem::exists(Platform.SettingsFile)) {
            // The settings make the file and its folders when they write.
            for (std::string f = ParentFolder(Platform.SettingsFile); f.size() > 1 && !std::filesystem::exists(f);
                 f = ParentFolder(f))
                Installed.insert(Installed.begin(), {{'D', f}, false});
            Record('S', Platform.SettingsFile, false);
        }
        WriteInstalledList();
        // The settings come before the box: an installation whose settings
        // could not be written is not reported as finished.
        try {
            WriteSettings();
        } catch (const ERegistryException& e) {
            throw EInOutError(Text(T::CanNotWriteSettings, {e.Message}));
        }
    } catch (const Exception& e) {
        Undo();
        ShowErrorBox(UI, e.what());
        return false;
    }
    std::string text = Texts->SuccessFirst + Archive.Title + Texts->SuccessSecond;
    if (!StartMenuItem.empty())
        text += "\r\n\r\n" + Texts->StartMenuItemPrefix + StartMenuItem;
    UI.MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
    return true;
}

void TSetup::Undo()
{
    for (auto it = Installed.rbegin(); it != Installed.rend(); ++it) {
        if (!it->Made)
            continue;
        if (it->Entry.Kind == 'F')
            ::unlink(it->Entry.Path.c_str());
        else if (it->Entry.Kind == 'D')
            ::rmdir(it->Entry.Path.c_str());
    }
    Installed.clear();
}

void TSetup::MakeShortcuts()
{
    ProgramsDir = Platform.Root ? std::string("/usr/local/share/applications") : Platform.DataHome + "/applications";
    Advance();
    const std::string dir = ProgramsDir + "/" + FolderName + "/" + Archive.RootDir;
    if (!MakeFolders(dir, ProgramsDir + "/" + FolderName))
        return;
    StartMenuDir = dir;
    StartMenuItem = ExtractFileName(ProgramsDir) + "/" + FolderName + "/" + Archive.RootDir + "/" + FolderName;
    if (!Archive.ExeFileName.empty())
        CreateLNK("Varkoda", Archive.ExeFileName, "Varkoda");
    CreateLNK("HELP", DestDir + (Language == 1 ? "/help/ru/index.md" : "/help/en/index.md"), "Help");
    CreateLNK("Home page", HomePage(Language), "Web");
}

void TSetup::CreateLNK(const std::string& description, const std::string& target, const std::string& linkName)
{
    // The six steps of a menu entry (made, target, working folder,
    // description, checked, saved) advance the bar as one.
    for (int i = 0; i < 5; ++i)
        Advance();
    // The program starts in its folder; a file or an address is opened.
    const std::string icon = DestDir + "/" + ProductIconFile;
    const std::string entry = target == Archive.ExeFileName
                                  ? ApplicationEntry(linkName, description, target, ExtractFileDir(target), icon)
                                  : LinkEntry(linkName, description, target.starts_with("/") ? FileUrl(target) : target, icon);
    const std::string file = StartMenuDir + "/" + linkName + ".desktop";
    std::error_code ec;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    InstallationStep();
    try {
        WriteFileAtomic(file, entry);
    } catch (const EInOutError& e) {
        throw EInOutError(Text(TInstallerText::CanNotWriteFile, {FileNameText(file), InstallerReason(Language, e)}));
    }
    Record('F', file, !existed);
    Advance();
}

void TSetup::WriteInstalledList()
{
    // Installed again over an earlier installation, the list keeps what
    // the earlier one made and this one did not (the folders it found, the
    // files only the earlier one wrote, the settings file), in front, with
    // the sizes and times the earlier one recorded. The check file and the
    // list are the last written: the list names both.
    const std::string list = DestDir + "/" + InstalledListFile;
    const std::string check = DestDir + "/" + InstalledCheckFile;
    const auto read = [](const std::string& file) {
        try {
            const std::vector<std::uint8_t> bytes = ReadFileBytes(file, 64u << 20);
            return std::string(bytes.begin(), bytes.end());
        } catch (const EInOutError&) {
            return std::string(); // no earlier installation here
        }
    };
    std::vector<TInstalledEntry> earlier;
    ParseInstalledList(read(list), earlier);
    const std::vector<TCheckedFile> earlierStates = ParseCheckFile(read(check));

    std::vector<TInstalledEntry> now;
    for (const TRecorded& r : Installed)
        now.push_back(r.Entry);
    now.push_back({'F', check});
    now.push_back({'F', list});
    std::vector<TInstalledEntry> entries;
    const auto listed = [](const std::vector<TInstalledEntry>& in, const TInstalledEntry& e) {
        return std::find(in.begin(), in.end(), e) != in.end();
    };
    // Only what the uninstaller would remove is kept: the places are this
    // installation's.
    const TInstallationPlaces places{ParentFolder(DestDir), StartMenuDir, Platform.SettingsFile};
    for (const TInstalledEntry& e : earlier)
        if (MayBeListed(e, places) && !listed(now, e) && !listed(entries, e))
            entries.push_back(e);
    std::vector<TCheckedFile> states;
    for (const TCheckedFile& f : earlierStates)
        if (listed(entries, {'F', f.Path}))
            states.push_back(f);
    for (const TInstalledEntry& e : now) {
        if (!listed(entries, e))
            entries.push_back(e);
        TFileState state;
        if (e.Kind == 'F' && e.Path != check && e.Path != list && PlainFileState(e.Path, state))
            states.push_back({e.Path, state});
    }

    for (const auto& [file, text] : {std::pair{check, CheckFileText(states)}, std::pair{list, InstalledListText(entries)}}) {
        std::error_code ec;
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
        InstallationStep();
        try {
            WriteFileAtomic(file, text);
        } catch (const EInOutError& e) {
            throw EInOutError(Text(TInstallerText::CanNotWriteFile, {FileNameText(file), InstallerReason(Language, e)}));
        }
        Record('F', file, !existed);
    }
}

void TSetup::WriteSettings()
{
    // Each value is written out at once: a run stopped between two of them
    // is finished by the next.
    const std::string versions = "Software\\" + FolderName + "\\Versions\\" + Archive.RootDir;
    InstallationStep();
    Settings.CreateKey(versions);
    Settings.WriteString(versions, "Destination folder", DestDir);
    InstallationStep();
    Settings.WriteString(versions, "Start menu folder", StartMenuDir);
    const std::string general = "Software\\" + FolderName + "\\General\\";
    InstallationStep();
    Settings.CreateKey(general);
    Settings.WriteString(general, "Language", Language == 1 ? "R" : "E");
}
