/*
 * Formats renderer messages and sends each to the process-wide platform log and, while enabled, to
 * a text file of its own. The result loggers turn a numeric code into a name and go through
 * logError, which like logInfo hands its arguments to one shared writer. That writer reopens the
 * file by its stored name for each line, so open() only has to store the name and empty the file.
 */
#include "Projects/Objects/TGENAPI/ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/results.h"

namespace {

constexpr size_t kMaxText = 1024;  // message and line, each at most 1023 characters

void writeLine(ErrorLog& log, const char* source, int line, bool error, const char* format, va_list args) {
    char message[kMaxText];
    std::vsnprintf(message, sizeof message, format, args);
    // Into the one log too, whether or not the renderer's own file is kept; its catch-all
    // failures (the "FATAL ERROR" lines) as errors, its other failures as warnings.
    namespace lg = plat::log;
    // The prefix is tested on the finished message, so it may come from an argument as well as
    // from the format; notices stay Info whatever their text.
    const lg::Level level = !error ? lg::Level::Info
                            : std::strncmp(message, "FATAL", 5) == 0 ? lg::Level::Error
                                                                     : lg::Level::Warning;
    lg::write(level, std::string("renderer: ") + sourceFileName(source) + " (" + std::to_string(line) + "): " + message);
    if (!log.enabled()) return;
    char text[kMaxText];
    std::snprintf(text, sizeof text, error ? "%s (%d): %s  \n" : "%s (%d): %s\n", sourceFileName(source), line, message);
    // Append mode keeps the lines written since open() emptied the file.
    FILE* f = plat::fs::open(log.fileName(), "ab");
    if (!f) return;  // the line is lost; logging never fails its caller
    std::fputs(text, f);
    std::fflush(f);
    std::fclose(f);
}

}  // namespace

// Enabled from the start under a default name, so lines logged before open() are appended there
// and not dropped.
ErrorLog::ErrorLog() : _enabled(true) { std::snprintf(_fileName, sizeof _fileName, "%s", "error.c"); }

void ErrorLog::open(const char* fileName, bool enabled) {
    std::snprintf(_fileName, sizeof _fileName, "%s", fileName ? fileName : "");
    _enabled = enabled;
    if (!_enabled) return;
    if (FILE* f = plat::fs::open(_fileName, "wb")) std::fclose(f);
}

ErrorLog& theErrorLog() {
    static ErrorLog log;
    return log;
}

const char* sourceFileName(const char* path) {
    if (!path) return "";
    // A path without a colon is returned whole, folders included, while "C:\src\a.cpp" gives
    // "a.cpp". The result points into the argument, not to a copy.
    if (!std::strchr(path, ':')) return path;
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void logError(ErrorLog& log, const char* source, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(log, source, line, true, format, args);
    va_end(args);
}

void logInfo(ErrorLog& log, const char* source, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(log, source, line, false, format, args);
    va_end(args);
}

namespace {
void logResult(const char* kind, const char* name, int32_t result, const char* source, int line) {
    // May live in this frame because logError has formatted the name before it returns.
    char unknown[40];
    if (!name) {
        std::snprintf(unknown, sizeof unknown, "Unknown Error %d", int(result));
        name = unknown;
    }
    logError(theErrorLog(), source, line, "%s Error %s", kind, name);
}
}  // namespace

void logDirectDrawError(int32_t result, const char* source, int line) {
    logResult("DirectDraw", plat::surf::directDrawErrorName(result), result, source, line);
}

void logDirect3DError(int32_t result, const char* source, int line) {
    logResult("Direct3D", plat::surf::direct3DErrorName(result), result, source, line);
}
