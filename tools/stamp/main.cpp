// vexa_stamp: writes or checks the 6-byte file stamp with the program's own stamp code.
//   vexa_stamp [--settings-dir DIR] FILE...          stamp each file (an old trailer is replaced)
//   vexa_stamp [--settings-dir DIR] --verify FILE... exit 1 when a file does not verify
// DIR/sim.ibx supplies the [Stamp] settings the program would use (default: built-in values).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/FileStamp.h"
#include "platform/sys.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: vexa_stamp [--settings-dir DIR] [--verify] FILE...\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    bool verify = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--verify") {
            verify = true;
        } else if (a == "--settings-dir") {
            if (++i >= argc) return usage();
            plat::sys::setProgramPathOverride(std::string(argv[i]) + "/stamp");
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "vexa_stamp: unknown option %s\n", a.c_str());
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage();
    int rc = 0;
    for (const std::string& f : files) {
        if (verify) {
            bool ok = verifyStamp(f);
            std::printf("%s: %s\n", f.c_str(), ok ? "stamp ok" : "stamp missing or wrong");
            if (!ok) rc = 1;
        } else if (stampFile(f)) {
            std::printf("%s: stamped\n", f.c_str());
        } else {
            std::fprintf(stderr, "vexa_stamp: cannot stamp %s (missing or read-only)\n", f.c_str());
            rc = 1;
        }
    }
    return rc;
}
