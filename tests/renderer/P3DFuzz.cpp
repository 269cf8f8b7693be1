// Fuzz target: any bytes to the P3D readers (text when they start with "P3D"), then the root.
#include <cstdint>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, at the first input. The script answers message
    // boxes with IDOK.
    static const bool quiet = [] {
        plat::profile::set(plat::profile::Profile::Test);
        plat::ui::setMessageBoxScript([](const std::string&, const std::string&, uint32_t) { return plat::ui::IDOK; });
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    P3DModel model;
    // The size test comes first, so the three bytes exist before they are indexed. OR with 0x20
    // folds ASCII capitals to small letters, so "p3d" also goes to the text reader.
    const bool ok = (size >= 3 && (bytes[0] | 0x20) == 'p' && (bytes[1] | 0x20) == '3' && (bytes[2] | 0x20) == 'd')
                        ? readP3DText("fuzz", bytes, model, nullptr, nullptr)
                        : readP3DBinary("fuzz", bytes, model, nullptr, nullptr);
    if (ok && !model.objects.empty()) findP3DRoot(model);
    return 0;
}
