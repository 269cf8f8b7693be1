// Every exported function by address: linked into the program (and the tests that load
// mission libraries), it keeps each of them in the executable for the libraries to bind.
#include "SimApi/SimApi.h"

extern "C" {
#define SIMAPI(ret, name, args) reinterpret_cast<const void*>(&name),
extern __attribute__((visibility("default"))) const void* const vexaSimApiExports[];
__attribute__((used)) const void* const vexaSimApiExports[] = {
#include "SimApi/SimApiExports.def"
};
#undef SIMAPI
extern __attribute__((visibility("default"))) const int vexaSimApiExportCount;
__attribute__((used)) const int vexaSimApiExportCount = int(sizeof vexaSimApiExports / sizeof *vexaSimApiExports);
}
