/*
 * Checks that a library is found under an old-style DLL name, can call back into the program that
 * loaded it, and that failures return null.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dbg.h"
#include "platform/dl.h"

using namespace plat;

// Needs C linkage and default visibility so that the loaded library can bind to it by name.
extern "C" __attribute__((visibility("default"))) int Sim_platformTestCallback(int value) { return value * 2; }

TEST(Dl, LoadsThroughMixedCaseDllName) {
    // The library is built as "PlatTestLib.so"; callers name it the old way.
    std::string path = std::string(PLAT_TEST_LIB_DIR) + "\\platTESTlib.DLL";
    dl::Library lib = dl::load(path);
    ASSERT_NE(lib, nullptr);
    auto entry = reinterpret_cast<int (*)(int)>(dl::symbol(lib, "platTestEntry"));
    ASSERT_NE(entry, nullptr);
    // The callback doubles 20 and the library adds 1.
    EXPECT_EQ(entry(20), 41);
    EXPECT_EQ(dl::symbol(lib, "noSuchSymbol"), nullptr);
    dl::unload(lib);
}

TEST(Dl, FailureGoesToDebugOutputOnly) {
    std::string captured;
    dbg::setSink([&](const char* t) { captured += t; });
    EXPECT_EQ(dl::load("Resource\\Missions\\Dlls\\Missing.dll"), nullptr);
    dbg::setSink({});
    EXPECT_NE(captured.find("dl: "), std::string::npos);
    // A null library is accepted by both symbol and unload, so callers may pass on a failed load.
    EXPECT_EQ(dl::symbol(nullptr, "x"), nullptr);
    dl::unload(nullptr);
}
