#pragma once
// Dynamic libraries over dlopen. Paths go through the resolver and ".dll" becomes ".so".
#include <string>

namespace plat::dl {

using Library = void*;

// Null on failure (the reason goes to the debugger output only).
Library load(const std::string& path);
void* symbol(Library lib, const char* name);
void unload(Library lib);

}  // namespace plat::dl
