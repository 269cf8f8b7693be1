#pragma once
// The script functions the program exports to mission libraries, under their plain names.
#include <cstdint>

#define SIMAPI(ret, name, args) extern "C" __attribute__((visibility("default"))) ret name args;
#include "SimApi/SimApiExports.def"
#undef SIMAPI
