// A small deterministic stand-in for libFuzzer when the compiler has none: runs every seed,
// then a bounded number of mutations of them (bit flips, byte changes, cuts, splices).
// Usage: <target> <runs> [corpus-dir-or-file...]
// It runs in a scratch folder of its own, removed when every run passed: what the code under
// test writes into its working folder lands in neither the build tree nor the sources.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
uint64_t g_state = 0x9E3779B97F4A7C15ull;
uint64_t next() {
    g_state ^= g_state << 13; g_state ^= g_state >> 7; g_state ^= g_state << 17;
    return g_state;
}
void addFile(std::vector<std::string>& seeds, const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int argc, char** argv) {
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    std::vector<std::string> seeds;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (auto& f : files) addFile(seeds, f);
        } else if (std::filesystem::is_regular_file(p)) {
            addFile(seeds, p);
        }
    }
    if (seeds.empty()) seeds.emplace_back();
    std::error_code ec;
    std::string scratch = (std::filesystem::temp_directory_path(ec) / "vexa_fuzz_XXXXXX").string();
    if (!::mkdtemp(scratch.data())) scratch.clear();
    if (!scratch.empty()) std::filesystem::current_path(scratch, ec);
    for (auto& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    for (long r = 0; r < runs; ++r) {
        std::string s = seeds[next() % seeds.size()];
        int edits = 1 + int(next() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (next() % 6) {
            case 0: if (!s.empty()) s[next() % s.size()] ^= char(1u << (next() % 8)); break;
            case 1: if (!s.empty()) s[next() % s.size()] = char(next()); break;
            case 2: if (!s.empty()) s.resize(next() % s.size()); break;
            case 3: s.insert(s.begin() + long(s.empty() ? 0 : next() % s.size()), char(next())); break;
            case 4: { const std::string& o = seeds[next() % seeds.size()];
                      if (!o.empty()) s += o.substr(next() % o.size()); } break;
            case 5: if (s.size() > 1) { size_t a = next() % s.size(), b = next() % s.size();
                      std::swap(s[a], s[b]); } break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    std::printf("fuzz: %zu seeds, %ld mutated runs, no crash\n", seeds.size(), runs);
    if (!scratch.empty()) {
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(scratch, ec);
    }
    return 0;
}
