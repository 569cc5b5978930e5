// Path and file utilities with the game's path rules: Windows paths of at most 260
// characters, backslashes or forward slashes as separators, a disc tag such as "<CD2>"
// counting as the drive part.
#pragma once

#include <cstddef>

constexpr size_t kPathMax = 260;

// Any output may be null; outputs must hold kPathMax characters. 0 for an unreadable path.
int PathSplit(const char* path, char* drive, char* folder, char* name, char* extension);
// 1 when the joined path fits in size (length < size), else 0.
int PathJoin(char* out, size_t size, const char* drive, const char* folder, const char* name, const char* extension);
// Replaces every occurrence of text (removes it when replacement is null). 1 when at least one
// occurrence was replaced; 0 when nothing was found, or when the result would not fit in
// `size` (the path is then left as it was).
int PathReplace(char* path, const char* text, const char* replacement, size_t size = kPathMax);
int PathCollapse(char* path);  // 1
int PathMatchWildcard(const char* pattern, const char* name);
int PathFileExists(const char* path);
int PathExists(const char* path);
int PathGetDrives(size_t size, char* buffer);  // length of the list ("C:\" NUL ... NUL)
int PathIsReadOnly(const char* path);
int PathSetReadOnly(const char* path, int on);
int PathGetExeFolder(char* out, size_t size);
int PathDeleteFile(const char* path);
int PathIsValidName(const char* name);
int PathHasWildcard(const char* path);
