// The navaid data file: the switch in the renderer's settings, counts against the bytes held.
#include "Projects/Objects/OBJECTSLAYER/CLNavaids.h"
#include "RendererTestSupport.h"
#include "platform/le.h"

namespace {

// Each test writes its own tgen.ini and data file through the helpers the base fixture supplies,
// then checks a CLNavaids built from them.
class NavaidsTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // The log is opened after the base SetUp and under the test's own path, because the tests
        // read it back as error.c.
        theErrorLog().open(path("error.c").c_str(), true);
    }
    // Builds a data file: a 32-bit count, then `records` blocks of 37 bytes, each filled with one
    // letter, so record 0 is all 'A' and record 2 all 'C'. The count is passed apart from the
    // number of blocks so that the two can disagree.
    std::string navaids(int32_t count, int records) {
        std::string f;
        plat::le::put32(f, uint32_t(count));
        for (int i = 0; i < records; ++i) f += std::string(37, char('A' + i));
        return f;
    }
};

TEST_F(NavaidsTest, CountsAreKeptAsDeclaredAndOnlyHeldRecordsAreStored) {
    const struct {
        const char* what;
        std::string file;
        int32_t count, read;
        const char* logged;
    } table[] = {
        {"three records", navaids(3, 3), 3, 3, nullptr},
        {"count 5 over 3 records", navaids(5, 3), 5, 3, "ERROR: NavaidsCountData != NavRealCount\n"},
        {"a huge count over one record", navaids(0x7FFFFFFF, 1), 0x7FFFFFFF, 1, "NavRealCount"},
        {"a negative count", navaids(-4, 2), 0, 0, "ERROR: NavaidsCountData != NavRealCount\n"},
        {"an empty file", "", 0, 0, "ERROR: No NavaidsCountData"},
    };
    // In the fourth row the count of -4 ends as 0, and neither of the two records present is read.
    for (const auto& c : table) {
        write("Navaids.nav", c.file);
        write("tgen.ini", "[Stream]\r\nEmulationNavaidsFile=Navaids.nav\r\n");
        // The log grows from row to row. Its length before the load marks where this row's lines
        // begin, so an earlier row's error cannot satisfy a later one.
        const std::string before = read("error.c");
        CLNavaids n(path("tgen.ini"));
        EXPECT_TRUE(n.emulation()) << c.what;
        EXPECT_EQ(n.count(), c.count) << c.what;
        EXPECT_EQ(n.recordsRead(), c.read) << c.what;
        const std::string logged = read("error.c").substr(before.size());
        if (c.logged) EXPECT_NE(logged.find(c.logged), std::string::npos) << c.what << ": " << logged;
        else EXPECT_EQ(logged, "") << c.what;
    }
    // Records past those read are zero; those read are the file's.
    write("Navaids.nav", navaids(5, 3));
    CLNavaids n(path("tgen.ini"));
    // Index 36 is the last byte of a 37-byte record, so this shows that the third record was read
    // to its end.
    EXPECT_EQ(n.record(2)[36], 'C');
    EXPECT_EQ(n.record(4), CLNavaids::Record{});
}

TEST_F(NavaidsTest, NullInAnyCaseLoadsNothingAndAMissingFileIsLogged) {
    write("tgen.ini", "[Stream]\r\nEmulationNavaidsFile=null\r\n");
    EXPECT_FALSE(CLNavaids(path("tgen.ini")).emulation());
    write("tgen.ini", "[Stream]\r\nEmulationNavaidsFile=Missing.nav\r\n");
    CLNavaids n(path("tgen.ini"));
    // Emulation follows the setting and not the file: naming a file that cannot be opened leaves
    // it on with a count of 0.
    EXPECT_TRUE(n.emulation());
    EXPECT_EQ(n.count(), 0);
    EXPECT_NE(read("error.c").find("ERROR: initData: cannot open Missing.nav"), std::string::npos) << read("error.c");
}

}  // namespace
