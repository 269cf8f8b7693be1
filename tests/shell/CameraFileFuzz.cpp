// Fuzz target: bytes as an object viewer's camera file. At most four values are read, none of
// them is kept unless finite, and the minimum distance always stays above 0.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/P3DWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    P3DWindow::CameraFile values;
    const int read = P3DWindow::parseCameraFile(std::string(reinterpret_cast<const char*>(data), size), values);
    if (read < 0 || read > 4) std::abort();
    for (float v : {values.minDistance, values.height, values.elevation, values.azimuth})
        if (!std::isfinite(v)) std::abort();
    if (!(values.minDistance > 0.0f)) std::abort();
    return 0;
}
