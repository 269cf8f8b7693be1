#pragma once
// The simulation's debug text streams. A line (the insertions up to debugEndl) goes to the one
// log at level debug, so it is kept only when the log is set to keep debug lines; otherwise
// insertions cost one test and build nothing.
#include <string>
#include <type_traits>

class DebugLogStream {
public:
    // index 0 or 1: the first or second stream.
    explicit DebugLogStream(int index) : _index(index & 1) {}
    DebugLogStream& operator<<(const char* text);
    DebugLogStream& operator<<(const std::string& text) { return *this << text.c_str(); }
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    DebugLogStream& operator<<(T value) {
        if (wanted()) append(std::to_string(value));
        return *this;
    }
    DebugLogStream& operator<<(DebugLogStream& (*manip)(DebugLogStream&)) { return manip(*this); }
    DebugLogStream& endLine();

private:
    static bool wanted();
    void append(const std::string& text);
    int _index;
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
