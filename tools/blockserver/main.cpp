// vexa_blockserver --db <CTM_DB.ini> [--port N] [--address A] [--silent-hello] [--garbage <seed>]
//                  [--short-answer <code>]
// Serves the terrain databases of a CTM_DB.ini to the remote block retriever until SIGINT or
// SIGTERM, then logs how many blocks it served.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BlockServer.h"

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: vexa_blockserver --db <CTM_DB.ini> [--port N] [--address A (default 127.0.0.1)] [--silent-hello] "
                 "[--garbage <seed>] "
                 "[--short-answer <code>]\n");
    return 2;
}

// Accepts a whole decimal number within lo and hi. "20x" leaves end on the x and an empty string
// leaves end at s, so both are refused; out is written even then.
bool number(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end != s && *end == 0 && out >= lo && out <= hi;
}
}  // namespace

int main(int argc, char** argv) {
    BlockServerOptions o;
    std::string db;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        if (a == "--db" && i + 1 < argc) {
            db = argv[++i];
        } else if (a == "--port" && i + 1 < argc && number(argv[i + 1], 0, 65535, v)) {
            // The argument is consumed only once number() has accepted it. With "--port 70000" the
            // condition fails, no later branch matches and the run ends in usage().
            o.port = uint16_t(v), ++i;
        } else if (a == "--address" && i + 1 < argc) {
            o.address = argv[++i];
        } else if (a == "--silent-hello") {
            o.silentHello = true;
        } else if (a == "--garbage" && i + 1 < argc && number(argv[i + 1], 0, 0x7FFFFFFF, v)) {
            o.garbage = true, o.garbageSeed = uint32_t(v), ++i;
        } else if (a == "--short-answer" && i + 1 < argc && number(argv[i + 1], 0, 0x7FFFFFFF, v)) {
            o.shortAnswerCode = int(v), ++i;
        } else {
            return usage();
        }
    }
    if (db.empty()) return usage();
    const std::filesystem::path dbPath(db);
    std::error_code ec;
    if (dbPath.filename() != "CTM_DB.ini" || !std::filesystem::is_regular_file(dbPath, ec)) {
        std::fprintf(stderr, "vexa_blockserver: %s is not a CTM_DB.ini\n", db.c_str());
        return 1;
    }
    // The database list names its files relative to its own folder.
    if (dbPath.has_parent_path()) std::filesystem::current_path(dbPath.parent_path(), ec);
    // For a bare "CTM_DB.ini" no folder is entered, and ec is still clear from the successful file
    // check above.
    if (ec) {
        std::fprintf(stderr, "vexa_blockserver: cannot enter the folder of %s\n", db.c_str());
        return 1;
    }
    // Must be set before the server is constructed, because the constructor takes the options by
    // value. Flushing each line lets a reader on a pipe see it at once.
    o.log = [](const std::string& line) {
        std::printf("vexa_blockserver: %s\n", line.c_str());
        std::fflush(stdout);
    };
    // Signals are taken by the waiting main thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the signal mask, so this has to come before the server starts any. A
    // thread with SIGTERM unblocked would let the default action end the process before the count
    // is logged.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    BlockServer server(o);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "vexa_blockserver: %s\n", error.c_str());
        return 1;
    }
    // Asks the server instead of reading o.port, which is still 0 when the system chose the port.
    o.log("listening on port " + std::to_string(server.port()));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    o.log("served " + std::to_string(server.blocksServed()) + " blocks");
    return 0;
}
