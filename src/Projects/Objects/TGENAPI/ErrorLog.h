#pragma once
// The renderer log: one plain-text line per failure or notice of the renderer and the terrain,
// each naming the source and line that wrote it. The file is opened and closed for every line
// so that it is complete at any moment.
#include <cstdint>

class ErrorLog {
public:
    ErrorLog();
    // Stores both; when enabled, creates or truncates the file.
    void open(const char* fileName, bool enabled);
    const char* fileName() const { return _fileName; }
    bool enabled() const { return _enabled; }

private:
    char _fileName[256];
    bool _enabled;
};

// The one log of the process; exists before any other renderer object.
ErrorLog& theErrorLog();

// "%s (%d): %s  \n" with two blanks before the line end.
void logError(ErrorLog& log, const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// "%s (%d): %s\n".
void logInfo(ErrorLog& log, const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// "DirectDraw Error %s" / "Direct3D Error %s" with the result's symbol, or "Unknown Error %d".
void logDirectDrawError(int32_t result, const char* source, int line);
void logDirect3DError(int32_t result, const char* source, int line);

// The part of a source path the log shows: after the last backslash when the path has a colon.
const char* sourceFileName(const char* path);
