#include "kernel/DebugLogStream.h"

#include "platform/crt.h"

namespace {
int g_sectionCounter = 0;
}

DebugLogStream& debugLog() { static DebugLogStream s; return s; }
DebugLogStream& debugLog2() { static DebugLogStream s; return s; }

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
        size_t nl = banner.find('\n', start);
        debugLog2() << banner.substr(start, nl - start) << debugEndl;
        start = nl + 1;
    }
    return section;
}
