/*
 * Writes levelled log lines to a file, to stderr and to an optional capture function. The
 * printf-style functions format their text and pass it to writeView(), which drops unwanted
 * levels, takes the lock, feeds the capture, folds repeats and hands new lines to emit(). The
 * file, the capture and the repeat count share one mutex-guarded state; the thresholds are
 * atomics, so an unwanted line costs neither formatting nor a lock.
 */
#include "platform/log.h"
#include "platform/log_limited.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include <sys/time.h>
#include <unistd.h>

namespace plat::log {

namespace {

namespace fsys = std::filesystem;

// Apart from the mutex itself, the fields are touched only while m is held.
struct State {
    std::mutex m;
    FILE* file = nullptr;
    std::string path;
    std::function<void(Level, const std::string&)> capture;
    // A line that repeats is written once and then counted, so a failure met every frame
    // cannot fill the disk.
    std::string last;
    Level lastLevel = Level::Info;
    unsigned repeats = 0;
    // The line handed to the capture, kept so that its room serves the next line.
    std::string captured;
};

// Built on first use, so a line logged during static initialisation elsewhere finds it ready.
State& state() {
    static State s;
    return s;
}

// A line passes when its level's number is not above the threshold. The file's threshold governs
// the capture as well.
std::atomic<int> g_fileLevel{int(Level::Info)};
std::atomic<int> g_stderrLevel{int(Level::Error)};
// Whether a file or a capture takes lines: read without the lock by wanted().
std::atomic<bool> g_fileOrCapture{false};

struct Stamp {
    char text[32];
};

// Local time to the millisecond, such as 09:05:07.042.
Stamp stamp() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm tm{};
    const time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &tm);
    Stamp st;
    std::snprintf(st.text, sizeof st.text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, int(tv.tv_usec / 1000));
    return st;
}

// The caller holds the lock. The length is passed along because a view need not end in a null;
// each line is flushed so that it is on file even if the program then dies.
void emit(State& s, Level level, std::string_view text) {
    const int n = int(text.size());
    if (s.file && int(level) <= g_fileLevel.load()) {
        std::fprintf(s.file, "%s %-7s %.*s\n", stamp().text, levelName(level), n, text.data());
        std::fflush(s.file);
    }
    if (int(level) <= g_stderrLevel.load()) {
        std::fprintf(stderr, "vexa: %.*s\n", n, text.data());
        std::fflush(stderr);
    }
}

// The caller holds the lock and calls this before changing lastLevel, which the count is written
// under. Three equal lines leave the line once and then a count of 2.
void flushRepeats(State& s) {
    if (s.repeats == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "(the line before came %u more time%s)", s.repeats, s.repeats == 1 ? "" : "s");
    s.repeats = 0;
    // Only to the file: on stderr the count would separate from its line.
    if (s.file && int(s.lastLevel) <= g_fileLevel.load()) {
        std::fprintf(s.file, "%s %-7s %s\n", stamp().text, levelName(s.lastLevel), text);
        std::fflush(s.file);
    }
}

void vwrite(Level level, const char* format, va_list args) {
    if (!wanted(level)) return;
    // A line formats on the stack: the frame's lines (poses, refusals) allocate nothing.
    char buf[1024];
    // Formatting uses up a va_list, so each pass gets its own copy; a line of 1024 characters or
    // more needs a second pass on the heap.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) return;
    if (size_t(n) < sizeof buf) {
        writeView(level, std::string_view(buf, size_t(n)));
        return;
    }
    va_copy(copy, args);
    const std::string text = vformat(format, copy);
    va_end(copy);
    writeView(level, text);
}

}  // namespace

// Leaves the caller's args unread when the text fits the buffer, but uses them up when it is
// longer. A format error gives an empty string.
std::string vformat(const char* format, va_list args) {
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (size_t(n) < sizeof buf) return std::string(buf, size_t(n));
    // One extra byte for the terminator vsnprintf writes, cut off again below.
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(n));
    return text;
}

const char* levelName(Level level) {
    switch (level) {
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    }
    return "?";
}

// Ignores case for ASCII letters only, so the locale plays no part; level is left alone when false
// is returned.
bool parseLevel(const std::string& text, Level& level) {
    std::string lower;
    for (char c : text) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (Level l : {Level::Error, Level::Warning, Level::Info, Level::Debug})
        if (lower == levelName(l)) {
            level = l;
            return true;
        }
    return false;
}

void setFileLevel(Level level) { g_fileLevel = int(level); }
Level fileLevel() { return Level(g_fileLevel.load()); }
void setStderrLevel(Level level) { g_stderrLevel = int(level); }

bool wanted(Level level) {
    return int(level) <= g_stderrLevel.load() || (g_fileOrCapture.load() && int(level) <= g_fileLevel.load());
}

bool openFile(const std::string& path) {
    // Closed first, so pending repeats reach the old file before it is renamed. One earlier log is
    // kept as .old; if the new file cannot be opened, logging goes on without one.
    closeFile();
    std::error_code ec;
    if (fsys::exists(path, ec)) fsys::rename(path, path + ".old", ec);
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.file = f;
    s.path = path;
    g_fileOrCapture = true;
    return true;
}

void closeFile() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    // Needs the file still open. Clearing last then keeps the next file's first line from being
    // counted as a repeat of a line it does not hold.
    flushRepeats(s);
    s.last.clear();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    g_fileOrCapture = bool(s.capture);
}

std::string filePath() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    return s.path;
}

// Prefers a writable program directory, then XDG_STATE_HOME if it is an absolute path, then
// .local/state under HOME, and last the temporary directory.
std::string defaultFilePath(const std::string& programDir) {
    if (!programDir.empty() && ::access(programDir.c_str(), W_OK) == 0) return (fsys::path(programDir) / "vexa.log").string();
    fsys::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') base = state;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fsys::path(home) / ".local" / "state";
    else base = fsys::temp_directory_path();
    std::error_code ec;
    fsys::create_directories(base / "vexa", ec);
    return (base / "vexa" / "vexa.log").string();
}

void writeView(Level level, std::string_view text) {
    if (!wanted(level)) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    // Comes before the repeat check, so the capture sees every repetition. It runs under the lock
    // and must not log or call anything here that takes the lock, or it would deadlock.
    if (s.capture && wanted(level)) {
        s.captured.assign(text);
        s.capture(level, s.captured);
    }
    // An empty last means no line is remembered, so empty lines are never folded.
    if (!s.last.empty() && text == s.last && level == s.lastLevel) {
        ++s.repeats;
        return;
    }
    flushRepeats(s);
    s.last.assign(text);
    s.lastLevel = level;
    emit(s, level, text);
}

void write(Level level, const std::string& line) { writeView(level, line); }

#define VEXA_LOG_FN(name, level)             \
    void name(const char* format, ...) {     \
        va_list args;                        \
        va_start(args, format);              \
        vwrite(level, format, args);         \
        va_end(args);                        \
    }
VEXA_LOG_FN(error, Level::Error)
VEXA_LOG_FN(warning, Level::Warning)
VEXA_LOG_FN(info, Level::Info)
VEXA_LOG_FN(debug, Level::Debug)
#undef VEXA_LOG_FN

void setCapture(std::function<void(Level, const std::string&)> capture) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.capture = std::move(capture);
    // A capture (a test's view of the log) begins with no kind held back.
    forgetLimitedKinds();
    // An empty function removes the capture; the flag then stays set only if a file is open.
    g_fileOrCapture = s.file || s.capture;
}

}  // namespace plat::log
