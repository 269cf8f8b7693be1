// Every test program runs in a folder of its own: the logs and files the code writes into the
// working folder ("TablesMessage.c", "error.c", recordings, pictures) land neither in the build
// tree nor in the sources. The folder goes when every test passed; otherwise it stays, named on
// stderr, for the failure's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#define VEXA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXA_LEAK_CHECK 1
#endif
#endif
#ifdef VEXA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class ScratchWorkingDir : public ::testing::Environment {
public:
    void SetUp() override {
        // A death test's child started anew runs in its parent's folder and ends without TearDown.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        std::error_code ec;
        _previous = std::filesystem::current_path(ec);
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "vexa_test_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "no scratch folder for the tests; they run in %s\n", _previous.c_str());
            return;
        }
        _dir = pattern;
        std::filesystem::current_path(_dir, ec);
    }
    void TearDown() override {
#ifdef VEXA_LEAK_CHECK
        // The leak check runs here, while the driver's and our threads still stand: at exit the
        // checker's stop of threads that are ending has crashed a passed run ("Tracer caught
        // signal 11"). A check here replaces the one at exit.
        __lsan_do_leak_check();
#endif
        if (_dir.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(_previous, ec);
        if (::testing::UnitTest::GetInstance()->Passed())
            std::filesystem::remove_all(_dir, ec);
        else
            std::fprintf(stderr, "the tests' files are kept in %s\n", _dir.c_str());
        _dir.clear();
    }

private:
    std::filesystem::path _previous, _dir;
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new ScratchWorkingDir);

}  // namespace
