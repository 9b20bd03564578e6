#include "shell/_AboutForm.h"

#include "platform/CodePage.h"
#include "shell/Version.h"

namespace {

TAboutTexts Convert(const TAboutTexts& t)
{
    return {Utf8ToCp1251(t.Caption), Utf8ToCp1251(t.Label1), Utf8ToCp1251(t.Label2), Utf8ToCp1251(t.MailCaption),
        Utf8ToCp1251(t.HomePageCaption), Utf8ToCp1251(t.Ok)};
}

} // namespace

const TAboutTexts& AboutTexts(char language)
{
    static const TAboutTexts english = Convert({"Varkoda for AVR", "Version " + VersionText,
        "A flow-chart development environment for AVR microcontrollers", "e-mail:", "home page:", "Ok"});
    static const TAboutTexts russian = Convert({"Varkoda for AVR", "Версия " + VersionText,
        "Среда разработки программ в виде блок-схем для микроконтроллеров AVR", "эл. почта:", "сайт:", "Ok"});
    return language == 'R' ? russian : english;
}
