#pragma once
// The program's one log. Each line has a level; lines at or above the file level go to the log
// file once one is open, errors (the stderr level) also to stderr. Every other channel (the
// debugger output, the debug streams, the renderer log, stream failures) is routed here. Write
// a message as: what failed, on what, what happens now ("cannot open terrain.ini: no such file;
// flying without terrain"). Safe from any thread.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace plat::log {

enum class Level { Error = 0, Warning = 1, Info = 2, Debug = 3 };

const char* levelName(Level level);
// "error", "warning", "info" or "debug" (any case); false leaves level unchanged.
bool parseLevel(const std::string& text, Level& level);

// Lines of this level or more severe reach the file (default Info).
void setFileLevel(Level level);
Level fileLevel();
// Lines of this level or more severe reach stderr (default Error).
void setStderrLevel(Level level);
// True when a line of this level would reach any sink: callers may skip building the text.
bool wanted(Level level);

// Starts the file sink, emptying the file; the previous run's file is kept as path + ".old".
// False (and the sink stays closed) when the file cannot be written.
bool openFile(const std::string& path);
void closeFile();
// The open file's path; empty when none is open.
std::string filePath();
// The log file of a program in programDir: "vexa.log" there when the folder is writable, else
// under $XDG_STATE_HOME (or ~/.local/state) in "vexa/".
std::string defaultFilePath(const std::string& programDir);

// One line; a trailing line break is dropped, inner ones are kept.
void write(Level level, const std::string& text);
// The same for a text of the caller's that need not be a string (no copy is made for it).
void writeView(Level level, std::string_view text);
// The text a printf format makes of its arguments, however long; empty on a format error.
std::string vformat(const char* format, va_list args);
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests: every line that passes the filters is also handed here; empty removes it.
void setCapture(std::function<void(Level, const std::string&)> capture);

}  // namespace plat::log
