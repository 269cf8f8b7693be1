#include "platform/dl.h"

#include <dlfcn.h>

#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/fs.h"

namespace plat::dl {

Library load(const std::string& path) {
    std::string p = path;
    if (p.size() >= 4 && crt::stricmp(p.c_str() + p.size() - 4, ".dll") == 0) p.replace(p.size() - 4, 4, ".so");
    // The resolved path is absolute, so dlopen never searches the library path for it.
    std::string resolved = fs::resolve(p);
    void* lib = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* err = ::dlerror();
        dbg::debugOut(std::string("dl: ") + (err ? err : resolved.c_str()) + "\n");
    }
    return lib;
}

void* symbol(Library lib, const char* name) {
    if (!lib || !name) return nullptr;
    ::dlerror();
    return ::dlsym(lib, name);
}

void unload(Library lib) {
    if (lib) ::dlclose(lib);
}

}  // namespace plat::dl
