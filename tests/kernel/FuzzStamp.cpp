// The file stamp over outside bytes: trailer detection, checksum and a file's own check, and
// the [Stamp] setting texts that key it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/FileStamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First form: the input is a file that may carry a trailer.
    static const FileStamp stamp(StampKey::builtIn());
    const bool trailed = FileStamp::hasTrailer(data, size);
    (void)stamp.checksum(data, size);
    std::string text(reinterpret_cast<const char*>(data), size);
    stamp.stampText(text);
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
    // A stamped text carries a trailer and checks against it; the content before it is kept.
    if (!FileStamp::hasTrailer(t, text.size())) std::abort();
    FileStamp::Trailer again = stamp.trailerFor(t, text.size());
    if (std::memcmp(again.data(), t + text.size() - FileStamp::kTrailerSize, FileStamp::kTrailerSize) != 0) std::abort();
    if (text.size() != (trailed ? size : size + FileStamp::kTrailerSize)) std::abort();

    // Second form: three setting texts separated by line feeds.
    std::string fields[3];
    size_t f = 0;
    for (size_t i = 0; i < size && f < 3; ++i) {
        if (data[i] == '\n') ++f;
        else fields[f].push_back(char(data[i]));
    }
    StampKey k = StampKey::fromTexts(fields[0], fields[1], fields[2]);
    FileStamp keyed(k);
    (void)keyed.checksum(data, size);
    (void)keyed.trailerFor(data, size);
    return 0;
}
