#pragma once
// The folder of the running program, where its data files live (chip
// descriptions, monitor pieces, translation files, help).

#include <string>

std::string ProgramFolder();
// Tests point the program folder elsewhere; an empty text restores it.
void SetProgramFolderForTests(const std::string& folder);

// The path of a plain file name inside the program folder. An empty text
// when the name is empty, a path, or leaves the folder ("..", separators).
std::string ProgramFile(const std::string& name);
