#include "TablesLib/TablesDB/TablesMessage.h"

#include <cstdio>
#include <string>

#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

struct LogState {
    bool opened = false;
    std::string path;  // fixed when the log is opened, so a later folder change keeps one log
    // Kept open between messages: a load that reports hundreds of them pays no open and close
    // (and path lookup) for each. Every message is flushed, so a crash loses none.
    FILE* file = nullptr;
    int errorLevel = 0;
    uint64_t errorCount = 0;
    ~LogState() { close(); }
    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

LogState& state() {
    static LogState s;
    return s;
}

// The file uses CRLF line ends like every other file of the library; line ends in LF.
void append(LogState& s, std::string& line) {
    if (!s.file) s.file = plat::fs::open(s.path, "ab");  // the log could not be made at first
    if (!s.file) return;
    line.back() = '\r';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fflush(s.file);
}

// formatLine's text, built into out (a bad input's load reports hundreds of lines).
void formLine(const std::string& sourceFile, int line, int severity, const std::string& text, std::string& out) {
    if (sourceFile.find(':') == std::string::npos) out.assign(sourceFile);
    else out.assign(TablesMessage::moduleName(sourceFile));
    char number[16];
    const int n = std::snprintf(number, sizeof number, " (%d): ", line);
    out.append(number, size_t(n > 0 ? n : 0));
    out += TablesMessage::prefix(severity);
    out += text;
    out += '\n';
}

}  // namespace

CLTablesMessageHandler::CLTablesMessageHandler(const char* sourceFile, int line, std::string text, int severity)
    : sourceFile_(sourceFile ? sourceFile : ""), line_(line), text_(std::move(text)), severity_(severity) {
    if (sourceFile_.size() > kMaxSourceFile) sourceFile_.resize(kMaxSourceFile);
}

std::string CLTablesMessageHandler::formatLine() const {
    std::string out;
    formLine(sourceFile_, line_, severity_, text_, out);
    return out;
}

void TablesMessage::openLog() {
    LogState& s = state();
    s.opened = true;
    std::string dir = plat::sys::workingDir();
    s.path = dir.empty() ? std::string(kLogFileName) : dir + "/" + kLogFileName;
    s.close();
    s.file = plat::fs::open(s.path, "wb");
    if (!s.file) return;
    std::string banner = "TablesDB.lib: Error file Opened At " + plat::time::localAsctime() + "\r\n";
    banner += std::string(66, '_') + "\r\n";
    std::fwrite(banner.data(), 1, banner.size(), s.file);
    std::fflush(s.file);
}

void TablesMessage::ensureOpen() {
    if (!state().opened) openLog();
}

CLTablesMessageHandler TablesMessage::log(int severity, const char* sourceFile, int line, std::string text) {
    LogState& s = state();
    ensureOpen();
    CLTablesMessageHandler message(sourceFile, line, std::move(text), severity);
    if (severity >= kTablesWarning && s.errorLevel < severity) s.errorLevel = severity;
    if (severity >= kTablesError) ++s.errorCount;
    thread_local std::string formed;
    formLine(message.sourceFile(), message.line(), severity, message.text(), formed);
    // A damaged file reports a line per record: they go to the log (their text says ERROR), and
    // the one who asked for the load says the one line the player reads on the console.
    namespace lg = plat::log;
    plat::dbg::debugOut(formed, severity >= kTablesWarning ? lg::Level::Warning : lg::Level::Info);
    append(s, formed);
    return message;
}

void TablesMessage::resetErrorLevel() { state().errorLevel = 0; }
int TablesMessage::errorLevel() { return state().errorLevel; }
uint64_t TablesMessage::errorCount() { return state().errorCount; }

std::string TablesMessage::moduleName(const std::string& sourceFile) {
    if (sourceFile.find(':') == std::string::npos) return sourceFile;
    size_t slash = sourceFile.rfind('\\');
    return slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
}

const char* TablesMessage::prefix(int severity) {
    switch (severity) {
    case kTablesWarning: return "WARNING: ";
    case kTablesError: return "ERROR: ";
    case kTablesFatal: return "FATAL ERROR: ";
    default: return "";
    }
}
