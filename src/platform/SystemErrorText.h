#pragma once
// The reason a system call gives for its failure (an errno value), as a
// box shows it after what failed: "Can not write file x: Is a directory".
// The C library's strerror answers in the system locale's language and
// encoding, neither of which need be the program's; these texts are the
// program's own, the same on every system.

#include <string>

// The reason in the language ('R' Russian, any other letter English),
// Windows-1251. The English texts are the C library's in its "C" locale;
// a number without a text of its own gives "System error N".
std::string SystemErrorText(int error, char language);
