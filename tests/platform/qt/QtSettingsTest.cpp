// Settings in an INI file: types, names ignoring case, written at once, and
// what a hand-edited or unwritable file does.
#include "platform/qt/QtSettings.h"

#include "editor/_WPage.h"
#include "platform/CodePage.h"
#include "support/Locale.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {


void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class QtSettingsTest : public ::testing::Test {
protected:
    QString Path() const { return QString::fromStdString(Dir.File("CurrentUser.ini")); }
    TTempDir Dir;
};

const char* const General = "Software\\Varkoda\\General\\";

TEST_F(QtSettingsTest, ValuesAreWrittenAtOnceAndReadBackWithTheirTypes)
{
    TQtSettings s(Path());
    EXPECT_FALSE(s.KeyExists(General));
    s.WriteInteger(General, "Type of output file", 2);
    s.WriteBool("Software\\Varkoda\\Programmer Options\\", "Lower Speed", true);
    s.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    s.WriteInteger(General, "Negative", -1);

    // Another reader of the file sees everything without a flush.
    const TQtSettings other(Path());
    EXPECT_TRUE(other.KeyExists("Software\\Varkoda"));
    EXPECT_EQ(other.ReadInteger(General, "Type of output file"), 2);
    EXPECT_TRUE(other.ReadBool("Software\\Varkoda\\Programmer Options", "Lower Speed"));
    EXPECT_EQ(other.ReadString("Software\\Varkoda\\Versions", "Uninstall"), "V32");
    EXPECT_EQ(other.ReadInteger(General, "Negative"), -1);
    EXPECT_EQ(other.GetDataType(General, "Type of output file"), TRegDataType::rdInteger);
    EXPECT_EQ(other.GetDataType("Software\\Varkoda\\Versions", "Uninstall"), TRegDataType::rdString);
    EXPECT_THROW(other.ReadString(General, "Type of output file"), ERegistryException);
    EXPECT_THROW(other.ReadInteger("Software\\Varkoda\\Versions", "Uninstall"), ERegistryException);
    EXPECT_THROW(other.ReadInteger(General, "Missing"), ERegistryException);

    const std::string text = ReadTextFile(Dir.File("CurrentUser.ini"));
    EXPECT_NE(text.find("dword:00000002"), std::string::npos) << text;
    EXPECT_NE(text.find("dword:ffffffff"), std::string::npos) << text;
}

TEST_F(QtSettingsTest, KeyAndValueNamesIgnoreCase)
{
    TQtSettings s(Path());
    s.WriteInteger("Software\\Varkoda\\Colors\\", "ErrorExePoint", 1);
    s.WriteInteger("SOFTWARE\\varkoda\\COLORS", "ErrorexePoint", 2);
    EXPECT_TRUE(s.KeyExists("software\\VARKODA\\colors\\"));
    EXPECT_EQ(s.ReadInteger("Software\\Varkoda\\Colors", "errorexepoint"), 2);
    const std::string text = ReadTextFile(Dir.File("CurrentUser.ini"));
    // One value, under its first spelling, in one key.
    EXPECT_NE(text.find("ErrorExePoint="), std::string::npos) << text;
    EXPECT_EQ(text.find("ErrorexePoint"), std::string::npos) << text;
    EXPECT_EQ(text.find("COLORS"), std::string::npos) << text;
}

TEST_F(QtSettingsTest, CreateKeyMakesAnEmptyKey)
{
    TQtSettings s(Path());
    s.CreateKey("Software\\Varkoda\\Versions\\");
    const TQtSettings other(Path());
    EXPECT_TRUE(other.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_FALSE(other.ValueExists("Software\\Varkoda\\Versions", ".key"));
}

TEST_F(QtSettingsTest, RemovalIgnoresCaseAndReachesTheFile)
{
    TQtSettings s(Path());
    s.WriteString("Software\\Varkoda\\Versions\\AVR", "Destination folder", "/opt/Varkoda/AVR");
    s.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    s.WriteString(General, "Language", "R");
    s.WriteString(General, "AutoLoad", "/x.alp");
    s.DeleteValue("software\\varkoda\\general", "LANGUAGE");
    s.DeleteKey("SOFTWARE\\Varkoda\\versions");
    s.DeleteValue(General, "Missing");
    s.DeleteKey("Software\\Missing");
    const TQtSettings other(Path());
    EXPECT_FALSE(other.ValueExists(General, "Language"));
    EXPECT_TRUE(other.ValueExists(General, "AutoLoad"));
    EXPECT_FALSE(other.KeyExists("Software\\Varkoda\\Versions\\AVR"));
    EXPECT_FALSE(other.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_FALSE(other.KeyIsEmpty(General));
    EXPECT_FALSE(other.KeyIsEmpty(""));
    EXPECT_TRUE(other.KeyIsEmpty("Software\\Missing"));
    s.CreateKey("Software\\Varkoda\\Colors");
    EXPECT_TRUE(s.KeyIsEmpty("Software\\Varkoda\\Colors")) << "a key with nothing in it";
    EXPECT_FALSE(s.KeyIsEmpty("Software\\Varkoda")) << "a key below";
    s.DeleteKey("Software");
    EXPECT_TRUE(TQtSettings(Path()).KeyIsEmpty(""));
}

TEST_F(QtSettingsTest, TextsKeepTheirBytes)
{
    TQtSettings s(Path());
    const std::string cyrillic = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB, a \"b\"; c=d"; // Программы
    s.WriteString("K", "Programs", cyrillic);
    s.WriteString("K", "Looks like a number", "dword:00000001");
    s.WriteString("K", "Marked", "sz:x");
    s.WriteString("K", "Empty", "");
    const TQtSettings other(Path());
    EXPECT_EQ(other.ReadString("K", "Programs"), cyrillic);
    EXPECT_EQ(other.ReadString("K", "Looks like a number"), "dword:00000001");
    EXPECT_EQ(other.ReadString("K", "Marked"), "sz:x");
    EXPECT_EQ(other.ReadString("K", "Empty"), "");
}

TEST_F(QtSettingsTest, HandEditedValues)
{
    WriteText(Dir.File("CurrentUser.ini"), "[Keys]\n"
                                           "Software\\Varkoda\\Colors\\Algorithm=255\n"
                                           "Software\\Varkoda\\Colors\\Edit=dword:zz\n"
                                           "Software\\Varkoda\\Colors\\Selected=dword:000000ff\n"
                                           "Software\\Varkoda\\Colors\\List=a, b\n");
    const TQtSettings s(Path());
    EXPECT_EQ(s.GetDataType("Software\\Varkoda\\Colors", "Algorithm"), TRegDataType::rdString);
    EXPECT_THROW(s.ReadInteger("Software\\Varkoda\\Colors", "Algorithm"), ERegistryException);
    EXPECT_TRUE(s.ValueExists("Software\\Varkoda\\Colors", "Edit"));
    EXPECT_EQ(s.GetDataType("Software\\Varkoda\\Colors", "Edit"), TRegDataType::rdUnknown);
    EXPECT_THROW(s.ReadString("Software\\Varkoda\\Colors", "Edit"), ERegistryException);
    EXPECT_EQ(s.ReadInteger("Software\\Varkoda\\Colors", "Selected"), 255);
    EXPECT_EQ(s.ReadString("Software\\Varkoda\\Colors", "List"), "a, b");
}

TEST_F(QtSettingsTest, ADamagedColourFallsBackToTheDefaults)
{
    {
        TQtSettings s(Path());
        s.WriteInteger(ColorsKey, "Algorithm", 0x00FF00);
    }
    {
        TQtSettings s(Path());
        const TWPage page(s);
        EXPECT_EQ(page.AlgorithmColor, 0x00FF00u);
    }
    WriteText(Dir.File("CurrentUser.ini"), "[Keys]\n"
                                           "Software\\Varkoda\\Colors\\Algorithm=dword:0000ff00\n"
                                           "Software\\Varkoda\\Colors\\ExePoint=16711680\n");
    TQtSettings s(Path());
    const TWPage page(s);
    EXPECT_EQ(page.AlgorithmColor, clBlack);
}

TEST_F(QtSettingsTest, AnUnwritableFileIsAnError)
{
    // The settings' folder is a file: nothing can be written there.
    WriteText(Dir.File("blocked"), "");
    TQtSettings s(QString::fromStdString(Dir.File("blocked/CurrentUser.ini")));
    EXPECT_THROW(s.WriteInteger("K", "A", 1), ERegistryException);
    EXPECT_THROW(s.CreateKey("K"), ERegistryException);
    // Nothing is reported that the file did not get.
    EXPECT_FALSE(s.KeyExists("K"));
    EXPECT_FALSE(s.ValueExists("K", "A"));
}

// What the box says, in the environment's language whatever the system's.
TEST_F(QtSettingsTest, AnUnwritableFileSaysWhyInTheLanguage)
{
    const TLocaleGuard russianSystem(RussianLocale);
    ASSERT_TRUE(russianSystem) << "the locale " << RussianLocale << " is not installed";
    WriteText(Dir.File("blocked"), "");
    const std::string blocked = Dir.File("blocked/CurrentUser.ini");
    std::filesystem::create_directory(Dir.File("folder.ini"));
    const std::string folder = Dir.File("folder.ini");
    struct TCase {
        std::string File;
        char Language;
        std::string Text; // UTF-8
    };
    for (const TCase& c : {TCase{blocked, 'E', "Failed to write the settings file " + blocked + ": Not a directory"},
             TCase{blocked, 'R', "Невозможно записать файл настроек " + blocked + ": часть пути не является папкой"},
             TCase{folder, 'E', "Failed to write the settings file " + folder + ": Is a directory"},
             TCase{folder, 'R', "Невозможно записать файл настроек " + folder + ": это папка"}}) {
        SCOPED_TRACE(c.Text);
        TQtSettings s(QString::fromStdString(c.File));
        s.SetLanguage(c.Language);
        try {
            s.WriteInteger("K", "A", 1);
            ADD_FAILURE() << "written";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(Cp1251ToUtf8(e.Message), c.Text);
        }
    }
}

TEST_F(QtSettingsTest, NamesTheFileCannotHoldAreRefused)
{
    TQtSettings s(Path());
    EXPECT_THROW(s.WriteInteger("K", "a/b", 1), ERegistryException);
    EXPECT_THROW(s.WriteInteger("K", ".key", 1), ERegistryException);
    EXPECT_THROW(s.WriteInteger("K/L", "A", 1), ERegistryException);
}

TEST(QtSettingsFile, RootsLiveInTheConfigurationFolder)
{
    const QString f = TQtSettings::RootFileName(QStringLiteral("CurrentUser"));
    EXPECT_TRUE(f.endsWith(QStringLiteral("/Varkoda/CurrentUser.ini"))) << f.toStdString();
}

} // namespace
