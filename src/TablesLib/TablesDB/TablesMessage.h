#pragma once
// Message log of the tables library: every report goes to the debugger output (the program's
// log, errors and warnings at its warning level, never the console) and is appended to
// "TablesMessage.c" in the working folder; the worst severity since the last reset decides
// whether a load succeeded.
#include <cstdint>
#include <string>

enum TablesSeverity : int { kTablesPlain = 0, kTablesWarning = 1, kTablesError = 2, kTablesFatal = 3 };

class CLTablesMessageHandler {
public:
    static constexpr size_t kMaxSourceFile = 127;

    CLTablesMessageHandler() = default;
    CLTablesMessageHandler(const char* sourceFile, int line, std::string text, int severity);

    const std::string& sourceFile() const { return sourceFile_; }
    int line() const { return line_; }
    const std::string& text() const { return text_; }
    int severity() const { return severity_; }

    // "%s (%d): %s%s" + line feed: module name, line, severity prefix, text.
    std::string formatLine() const;

private:
    std::string sourceFile_;
    int line_ = 0;
    std::string text_;
    int severity_ = kTablesPlain;
};

class TablesMessage {
public:
    static constexpr const char* kLogFileName = "TablesMessage.c";

    // Empties the log in the current working folder and writes the banner. Runs by itself
    // before the first message; calling it again starts a fresh log.
    static void openLog();
    // openLog unless the log is already open in this run.
    static void ensureOpen();
    static CLTablesMessageHandler log(int severity, const char* sourceFile, int line, std::string text);

    static void resetErrorLevel();
    static int errorLevel();
    // Messages of error severity or worse since the program started; a procedure compares
    // two readings to learn whether its own step reported an error.
    static uint64_t errorCount();

    // The text after the last backslash when the path holds a drive colon, else the path.
    static std::string moduleName(const std::string& sourceFile);
    static const char* prefix(int severity);
};

// Logs with the reporting statement's line; each module defines kTablesModule.
#define TABLES_LOG(severity, text) TablesMessage::log((severity), kTablesModule, __LINE__, (text))
