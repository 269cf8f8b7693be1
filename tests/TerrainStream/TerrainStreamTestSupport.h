#pragma once
// Fixtures for the streaming library: a temporary folder made the working folder, CTM files
// written by the ctmgen writer, a CTM_DB.ini written as plain text, and the global stream
// shut down around every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "CtmWriter.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamApi.h"
#include "platform/ini.h"

class StreamTempDir {
public:
    StreamTempDir() {
        char tmpl[] = "/tmp/stream_test_XXXXXX";
        root_ = ::mkdtemp(tmpl) ? tmpl : "";
        oldCwd_ = std::filesystem::current_path().string();
        std::filesystem::current_path(root_);
    }
    ~StreamTempDir() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void file(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << content;
        plat::ini::clearCache();
    }
    std::string content(const std::string& rel) const {
        std::ifstream in(path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
    std::string oldCwd_;
};

// Block bytes that name their layer, column and row, so a wrong block is told apart.
inline std::string labelledBlock(int layer, int column, int row, size_t size) {
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i) b[i] = char((layer * 37 + column * 11 + row * 5 + int(i)) & 0xFF);
    return b;
}

inline CtmLayer makeLayer(const std::string& id, int quality, int w, int h, int dim, int band, size_t blockSize,
                          int left = 0, int bottom = 0) {
    CtmLayer l;
    l.id = id;
    l.quality = quality;
    l.width = w;
    l.height = h;
    l.blockDimX = dim;
    l.blockDimY = dim + 1;
    l.bandIndex = band;
    l.left = left;
    l.bottom = bottom;
    l.right = left + w * dim * 4;
    l.top = bottom + h * dim * 4;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) l.blocks.push_back(labelledBlock(quality, c, r, blockSize + size_t(c + r)));
    return l;
}

inline std::string ctmBytes(const CtmFile& f) {
    std::string out, error;
    EXPECT_TRUE(buildCtm(f, out, error)) << error;
    return out;
}

// Shuts the global stream down before and after each test; the settings folder is the
// working folder.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        theStream().shutdown();
        streamSetIniPath("");
    }
    void TearDown() override { theStream().shutdown(); }

    void writeDatabaseList(const std::string& text) { dir_.file("CTM_DB.ini", text); }
    static int initLocal() { return streamInit(nullptr, nullptr, 0, 0, 0, false, true, false, false, ""); }

    StreamTempDir dir_;
};

// "<source> (<line>) : <message>" with any line number.
inline ::testing::AssertionResult hasStreamText(const std::string& text, const std::string& source,
                                               const std::string& message) {
    const std::string prefix = source + " (";
    const size_t close = text.find(") : ");
    if (text.compare(0, prefix.size(), prefix) != 0 || close == std::string::npos)
        return ::testing::AssertionFailure() << "not a stream exception text: \"" << text << "\"";
    const std::string line = text.substr(prefix.size(), close - prefix.size());
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
        return ::testing::AssertionFailure() << "no line number in \"" << text << "\"";
    if (text.substr(close + 4) != message)
        return ::testing::AssertionFailure() << "message \"" << text.substr(close + 4) << "\", wanted \"" << message
                                             << "\"";
    return ::testing::AssertionSuccess();
}
