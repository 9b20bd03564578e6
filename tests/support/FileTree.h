#pragma once
// A folder tree as a map, for comparing what a program left behind: each
// path below the root (relative, "/"-separated) with its kind, mode and
// content ("dir 755", "file 644 <bytes>", "link <target>").

#include <map>
#include <string>

using TFileTree = std::map<std::string, std::string>;

// An empty map when the root does not exist.
TFileTree ReadFileTree(const std::string& root);

// The entries that differ between two trees, one a line ("+ path", "- path",
// "~ path"); empty when they are the same.
std::string FileTreeDifference(const TFileTree& before, const TFileTree& after);
