// Bytes as a block server's answers and datagrams: the first byte sets how many bytes each
// receive hands over, the rest is read as answer frames and decoded as the retriever decodes
// band records, texts and integers, and as one datagram header.
#include <cstdint>
#include <cstring>
#include <vector>

#include "TerrainStream/BlockRetrieverRemote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int chunk = 1 + data[0] % 64;
    const uint8_t* p = data + 1;
    const int n = int(size - 1);
    int at = 0;
    auto receive = [&](uint8_t* dst, int capacity) {
        const int k = std::min({capacity, chunk, n - at});
        if (k <= 0) return 0;  // the server closed the connection
        std::memcpy(dst, p + at, size_t(k));
        at += k;
        return k;
    };
    std::vector<uint8_t> frame(8 + remoteblocks::kPayload);
    for (int answers = 0; answers < 64; ++answers) {
        const int m = remoteblocks::readAnswer(frame.data(), receive);
        if (m < 0) break;
        BandTable band;
        if (remoteblocks::decodeBandRecord(frame.data() + 8, m, band) && band.layerCount > 0) {
            // Every layer the count promises is there.
            volatile uint32_t sum = 0;
            for (int l = 0; l < band.layerCount; ++l) sum = sum + uint32_t(band.layers[size_t(l)].blockDimX);
        }
        const std::string text = remoteblocks::answerText(frame.data() + 8, m);
        if (text.size() > size_t(m)) __builtin_trap();
    }
    int channel = 0;
    uint64_t key = 0;
    remoteblocks::decodeDatagram(p, n, channel, key);
    return 0;
}
