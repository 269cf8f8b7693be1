/*
 * Gathers inserted text in a line buffer kept per thread and stream, and hands the buffer to the
 * log at debug level when endLine() runs. The stream objects hold just an index, so two threads
 * can build lines on the same stream without mixing them. The section banner takes the same path,
 * cut into one log line per row.
 */
#include "kernel/DebugLogStream.h"

#include "platform/crt.h"
#include "platform/log.h"

namespace {
int g_sectionCounter = 0;
// The line being built, per thread and stream (the session thread writes too).
thread_local std::string g_lines[2];
}  // namespace

bool DebugLogStream::wanted() { return plat::log::wanted(plat::log::Level::Debug); }

void DebugLogStream::append(const std::string& text) { g_lines[_index] += text; }

DebugLogStream& DebugLogStream::operator<<(const char* text) {
    if (text && wanted()) g_lines[_index] += text;
    return *this;
}

DebugLogStream& DebugLogStream::endLine() {
    std::string& line = g_lines[_index];
    // An empty buffer is not logged, so a bare debugEndl writes nothing.
    if (!line.empty()) plat::log::write(plat::log::Level::Debug, line);
    line.clear();
    return *this;
}

DebugLogStream& debugLog() {
    static DebugLogStream s(0);
    return s;
}
DebugLogStream& debugLog2() {
    static DebugLogStream s(1);
    return s;
}

std::string formatDebugSectionBanner(int section, double missionTime) {
    std::string b;
    b += "****************************************************************************\n";
    b += plat::crt::format("* DEBUG SECTION #%03d                               MISSION TIME: %9.4lf *\n",
                           section, missionTime);
    b += "* DESCRIPTION:                                                             *\n";
    b += "*                                                                          *\n";
    b += "*                                                                          *\n";
    b += "****************************************************************************\n";
    return b;
}

int writeDebugSectionBanner(double missionTime) {
    int section = ++g_sectionCounter;
    std::string banner = formatDebugSectionBanner(section, missionTime);
    size_t start = 0;
    while (start < banner.size()) {
        // Each banner row ends in a newline, so find() succeeds on every pass. A last row without
        // one would make nl + 1 wrap to 0 and the loop start over.
        size_t nl = banner.find('\n', start);
        debugLog2() << banner.substr(start, nl - start) << debugEndl;
        start = nl + 1;
    }
    return section;
}
