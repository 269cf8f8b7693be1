#pragma once
// The simulation's debug text stream. In this program it is a sink: every insertion does
// nothing and returns the stream so that insertions chain.
#include <string>
#include <type_traits>

class DebugLogStream {
public:
    DebugLogStream& operator<<(const char*) { return *this; }
    DebugLogStream& operator<<(const std::string&) { return *this; }
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    DebugLogStream& operator<<(T) { return *this; }
    DebugLogStream& operator<<(DebugLogStream& (*manip)(DebugLogStream&)) { return manip(*this); }
    DebugLogStream& endLine() { return *this; }
};

// Line end for chained insertions: debugLog() << "x" << debugEndl.
inline DebugLogStream& debugEndl(DebugLogStream& s) { return s.endLine(); }

// The two streams, each created on first use.
DebugLogStream& debugLog();
DebugLogStream& debugLog2();

// Increments the section counter and writes the numbered banner with the given mission
// time to debugLog2(). Returns the section number used.
int writeDebugSectionBanner(double missionTime);
// The banner's five lines (line 4 appears twice, so six texts) for a section and time.
std::string formatDebugSectionBanner(int section, double missionTime);

// printf-style trace that writes nothing.
inline void debugTrace(const char*, ...) {}
