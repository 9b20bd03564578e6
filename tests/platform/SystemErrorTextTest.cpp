// The system's reasons in the program's own words: the English ones are
// the C library's "C" locale texts, the Russian ones Windows-1251, and
// neither follows the system's locale.

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ParallelPort.h"
#include "platform/SysUtils.h"
#include "platform/SystemErrorText.h"
#include "support/Locale.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <string>

namespace {

// strerror in the "C" locale, whatever the process's locale is.
std::string CLibraryEnglish(int error)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text = strerror_l(error, c);
    freelocale(c);
    return text;
}

// Every byte is a character of Windows-1251 and the text is no UTF-8
// read as Windows-1251: it converts back to the code page unchanged.
bool IsCp1251Text(const std::string& text)
{
    const std::string utf8 = Cp1251ToUtf8(text);
    return utf8.find("\xEF\xBF\xBD") == std::string::npos && Utf8ToCp1251(utf8) == text;
}

bool HasOwnText(int error) { return SystemErrorText(error, 'E') != "System error " + std::to_string(error); }

TEST(SystemErrorText, EnglishIsTheCLibrarysAndRussianIsCp1251)
{
    int rows = 0;
    for (int e = 0; e < 200; ++e) {
        SCOPED_TRACE(e);
        if (!HasOwnText(e)) {
            EXPECT_EQ(Cp1251ToUtf8(SystemErrorText(e, 'R')), "системная ошибка " + std::to_string(e));
            continue;
        }
        ++rows;
        EXPECT_EQ(SystemErrorText(e, 'E'), CLibraryEnglish(e));
        const std::string russian = SystemErrorText(e, 'R');
        EXPECT_TRUE(IsCp1251Text(russian));
        EXPECT_EQ(russian.find('?'), std::string::npos) << "a character Windows-1251 lacks";
        EXPECT_NE(russian, SystemErrorText(e, 'E'));
        // Any letter but R is English.
        EXPECT_EQ(SystemErrorText(e, 'X'), SystemErrorText(e, 'E'));
    }
    EXPECT_GE(rows, 40);
    for (const int e : {EPERM, ENOENT, EIO, EACCES, EBUSY, EEXIST, ENODEV, ENOTDIR, EISDIR, EINVAL, ENOTTY, ENOSPC,
             EROFS, ENAMETOOLONG, ENOTEMPTY, ELOOP, ETIMEDOUT})
        EXPECT_TRUE(HasOwnText(e)) << e;
}

TEST(SystemErrorText, RussianWords)
{
    EXPECT_EQ(Cp1251ToUtf8(SystemErrorText(EACCES, 'R')), "доступ запрещён");
    EXPECT_EQ(Cp1251ToUtf8(SystemErrorText(ENOENT, 'R')), "нет такого файла или папки");
    EXPECT_EQ(Cp1251ToUtf8(SystemErrorText(ENOSPC, 'R')), "на устройстве не осталось места");
    EXPECT_EQ(SystemErrorText(-1, 'E'), "System error -1");
}

// A box's text on a Russian system: the C library's own reason would come
// in Russian UTF-8 there (shown as "РћС‚РєР°Р·Р°РЅРѕ..." by a box that reads
// Windows-1251).
TEST(SystemErrorTextUnderARussianLocale, BoxTextsAreTheProgramsOwn)
{
    TPortError denied{TPortError::CanNotOpen, "/dev/parport0", EACCES, {}, {}};
    TPortError failed{TPortError::Failed, "/dev/parport0", EIO, "write", {}};
    const std::string english = PortErrorText(denied, 'E');
    const std::string englishFailed = PortErrorText(failed, 'E');

    const TLocaleGuard russian(RussianLocale);
    ASSERT_TRUE(russian) << "the locale " << RussianLocale << " is not installed";
    ASSERT_NE(std::string(std::strerror(EACCES)), CLibraryEnglish(EACCES))
        << "the C library has no Russian texts (libc-l10n), so this test shows nothing";

    const std::string box = PortErrorText(denied, 'R');
    EXPECT_TRUE(IsCp1251Text(box));
    EXPECT_EQ(Cp1251ToUtf8(box), "Невозможно открыть параллельный порт /dev/parport0: доступ запрещён (пользователь "
                                 "должен входить в группу устройства, обычно «lp»)");
    EXPECT_EQ(Cp1251ToUtf8(PortErrorText(failed, 'R')), "Параллельный порт /dev/parport0: запись: ошибка ввода-вывода");
    EXPECT_EQ(PortErrorText(denied, 'E'), english);
    EXPECT_EQ(PortErrorText(failed, 'E'), englishFailed);
    EXPECT_EQ(englishFailed, "Parallel port /dev/parport0: write: Input/output error");
}

// The file layer words its failures in English, its reason too, and gives
// the number for a caller that words them in its own language.
TEST(SystemErrorTextUnderARussianLocale, FileErrorsKeepTheirNumber)
{
    TTempDir dir;
    const std::string missing = dir.File("missing.txt");
    std::ofstream(dir.File("plain")) << "x";
    const TLocaleGuard russian(RussianLocale);
    ASSERT_TRUE(russian) << "the locale " << RussianLocale << " is not installed";
    try {
        ReadFileBytes(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Can not open " + missing + ": No such file or directory");
        EXPECT_EQ(e.Errno, ENOENT);
    }
    try {
        WriteFileAtomic(dir.File("plain") + "/x", "y");
        ADD_FAILURE() << "wrote below a plain file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Can not write " + dir.File("plain") + "/x: Not a directory");
        EXPECT_EQ(e.Errno, ENOTDIR);
    }
}

} // namespace
