// Fuzz target: bytes as "refrec.ini". Every category stays within its bound and every file of
// an entry is the resource folder followed by a field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/ini.h"
#include "shell/ReferenceRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = "fuzz_refrec.ini";
    if (!plat::fs::writeFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    plat::ini::clearCache();
    const auto all = ReferenceRecord::loadAll(file, "R/");
    for (const auto& category : all) {
        if (category.size() > size_t(ReferenceRecord::kMaxEntries)) std::abort();
        for (const ReferenceRecord& r : category)
            for (const std::string* f : {&r.textFile, &r.modelFile, &r.pictureFile, &r.largePicture})
                if (!f->empty() && f->rfind("R/", 0) != 0) std::abort();
    }
    return 0;
}
