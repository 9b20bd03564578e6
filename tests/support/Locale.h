#pragma once
// The C library's locale set for the life of the object and put back after:
// the texts the system gives (strerror among them) follow it.

#include <clocale>
#include <string>

class TLocaleGuard {
public:
    // No name: the locale stays as it is.
    explicit TLocaleGuard(const char* name)
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        Old = old ? old : "C";
        Set = name == nullptr || std::setlocale(LC_ALL, name) != nullptr;
    }
    ~TLocaleGuard() { std::setlocale(LC_ALL, Old.c_str()); }
    TLocaleGuard(const TLocaleGuard&) = delete;
    TLocaleGuard& operator=(const TLocaleGuard&) = delete;
    // False when the system lacks the locale (nothing was changed).
    explicit operator bool() const { return Set; }

private:
    std::string Old;
    bool Set = false;
};

// The Russian UTF-8 locale the tests of the system's reasons run in
// (Debian: the packages locales and libc-l10n, "ru_RU.UTF-8 UTF-8" in
// /etc/locale.gen, then locale-gen).
inline constexpr const char* RussianLocale = "ru_RU.UTF-8";
