// An HTTP answer over arbitrary bytes: the status line, the header cut and the image links of
// the body never crash, and the body is always a tail of the answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/WebPageDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const int status = httpStatus(answer);
    if (status < 0 || status > 999) std::abort();
    const std::string body = httpBody(answer);
    if (body.size() > answer.size() || answer.compare(answer.size() - body.size(), body.size(), body) != 0) std::abort();
    std::vector<std::string> links;
    try {
        parseImageLinks(body, links, 0);
    } catch (const InternetConnectionError&) {
    }
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].empty()) std::abort();
        for (size_t j = 0; j < i; ++j)
            if (links[i] == links[j]) std::abort();
    }
    return 0;
}
