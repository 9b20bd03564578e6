#pragma once
// The About box's texts in both languages (Windows-1251) and the maker's
// addresses it shows.

#include <string>

struct TAboutTexts {
    std::string Caption;         // the product caption
    std::string Label1, Label2;  // the version line and what the product is
    std::string MailCaption, HomePageCaption, Ok;
};

// 'R' Russian, anything else English.
const TAboutTexts& AboutTexts(char language);

inline constexpr const char* MakerMail = "support@varkoda.example";
inline constexpr const char* MakerHomePage = "https://www.varkoda.example/";
