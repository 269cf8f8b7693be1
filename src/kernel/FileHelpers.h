#pragma once
// File and disk helpers. Every function reports failure through its result and never throws.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// True when the file can be opened for reading.
bool fileExists(const std::string& path);
// The same test; never creates the file.
bool isFileReadable(const std::string& path);
// Length in bytes, or -1 when the file cannot be opened for reading (read-only files too).
int64_t getFileLength(const std::string& path);
// The part after the last backslash or slash; the whole path when there is none; "" for null.
std::string fileNamePart(const char* path);
inline std::string fileNamePart(const std::string& path) { return fileNamePart(path.c_str()); }
// False for a path that starts with a separator or holds a colon.
bool isRelativePath(const std::string& path);
// The text may stand in a file name: none of / \ * ? " < > | % # ! @ $ ^ & ( ) + or ':', no
// control character, not "." or ".." or only dots, no blank at either end.
bool isFileNameValid(const std::string& text);
// The name unchanged when it is absolute, else the program's folder followed by the name.
std::string getScenarioFilePath(const std::string& name);
// Removes the file; true only when no file is left at the path.
bool deleteFile(const std::string& path);
// Creates every folder along the path; existing folders are left as they are.
bool makeDirectories(const std::string& path);
bool setFileWritable(const std::string& path, bool writable);
// Adds the names (without folder) of the files matching the wildcard; false when none matches.
bool listFilesMatching(const std::string& pattern, std::vector<std::string>& names);
bool listFilesMatching(const std::string& pattern, std::set<std::string>& names);
// Free space of the working folder's disk in KB; -1 when unknown.
int32_t getFreeDiskSpace();
// Copies source over destination (through a temporary file and a rename); false when the
// source cannot be read or the destination cannot be written.
bool copyFile(const std::string& source, const std::string& destination);

// A name from data or a user reduced to one file-name component: separators, ":" and
// control characters dropped, blanks trimmed; empty (refused) when nothing usable is left
// or the result is "." or "..".
std::string safeComponent(const std::string& name);
// root followed by the relative path, as long as the path stays inside root: empty (refused)
// for an absolute path, a drive, or ".." that would leave root. root is used as given.
std::string resolveUnder(const std::string& root, const std::string& relative);
