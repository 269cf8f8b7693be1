// The database reader: CTM_DB.ini, CTM headers of both versions, band merging, block reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "TerrainDescription.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/FileManager.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"
#include "platform/le.h"

namespace {

// The values are chosen to differ where the tests look: qualities 4 and 0 give the band its
// largest and smallest, and the coarse layer's 300-byte block is the band's largest. The fine
// layer has 3 x 2 blocks, so a column and a row taken the wrong way round read another block.
CtmFile twoLayerFile(const std::string& version) {
    CtmFile f;
    f.version = version;
    CtmBand b;
    b.index = 1;
    b.resolution = 1024.0f;
    b.compression = 0;
    b.layers = {makeLayer("coarse", 4, 1, 1, 8, 1, 300), makeLayer("fine", 0, 3, 2, 8, 1, 100, 0, 0)};
    f.bands = {b};
    return f;
}

class ReaderTest : public StreamTest {
protected:
    // The text follows the section's Name line directly, so it may hold further keys of [CTM0],
    // but a new section needs its own header.
    void listOne(const std::string& files) { writeDatabaseList("[CTM0]\nName=T\n" + files); }

    // The message a reader open raises, or "" when it opened.
    std::string openFailure(Reader& r) {
        // Only StreamException is turned into text; another exception leaves the helper and fails
        // the test. The reader stays with the caller, who can open again with the same one.
        try {
            r.openCTM("T");
            return "";
        } catch (const StreamException& e) {
            return e.text();
        }
    }
};

TEST_F(ReaderTest, Version0200ReadsBackRectanglesQualitiesDimensionsAndBlockBytes) {
    // Kept beside the written bytes, so that what the reader answers is compared with the source
    // values and not with a second parse.
    const CtmFile f = twoLayerFile("02.00");
    dir_.file("t.ctm", ctmBytes(f));
    listOne("File0=t.ctm\n");
    Reader r;
    r.openCTM("T");
    ASSERT_TRUE(r.isBandPresent(1));
    EXPECT_FALSE(r.isBandPresent(5));
    ASSERT_EQ(r.getBandLayerCount(1), 2);
    EXPECT_EQ(r.getBandRecordCount(), 1);
    EXPECT_FLOAT_EQ(r.getBandBaseResolution(1), 1024.0f);
    EXPECT_EQ(r.getBandMaxQuality(1), 4);
    EXPECT_EQ(r.getBandMinQuality(1), 0);
    EXPECT_EQ(r.getBandMaxBlockSize(1), 300);
    for (int l = 0; l < 2; ++l) {
        const CtmLayer& want = f.bands[0].layers[size_t(l)];
        int32_t rect[4];
        r.getLayerRect(1, l, rect);
        EXPECT_EQ(rect[0], want.left);
        EXPECT_EQ(rect[1], want.top);
        EXPECT_EQ(rect[2], want.right);
        EXPECT_EQ(rect[3], want.bottom);
        EXPECT_EQ(r.getLayerQuality(1, l), want.quality);
        EXPECT_EQ(r.getLayerBlockDimX(1, l), 8);
        // Version 02.00 carries a second block dimension of its own. The writer gives 9 against 8
        // here, so a reader that repeated the first dimension would fail.
        EXPECT_EQ(r.getLayerBlockDimY(1, l), 9);
        EXPECT_EQ(r.getLayerBandIndex(1, l), 1);
        EXPECT_EQ(r.getLayerWidthInBlocks(1, l), want.width);
        EXPECT_EQ(r.getLayerHeightInBlocks(1, l), want.height);
        EXPECT_STREQ(r.getLayerID(1, l).id, want.id.c_str());
    }
    int32_t len = 0;
    // The key is made of column, row and layer. Blocks are stored row by row, so column 1 of row 0
    // is entry 0 * 3 + 1 = 1 of the fine layer's list.
    const uint8_t* block = r.readBlock(1, BlockKey::make(1, 0, 1), len);
    const std::string& want = f.bands[0].layers[1].blocks[1];
    ASSERT_EQ(len, int32_t(want.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size_t(len)), want);
}

TEST_F(ReaderTest, Version0110TakesItsOneBlockSizeForBothDimensions) {
    dir_.file("t.ctm", ctmBytes(twoLayerFile("01.10")));
    listOne("File0=t.ctm\n");
    Reader r;
    r.openCTM("T");
    for (int l = 0; l < 2; ++l) {
        // The same layers give 8 and 9 in version 02.00; here the one stored size has to answer
        // for both.
        EXPECT_EQ(r.getLayerBlockDimX(1, l), 8);
        EXPECT_EQ(r.getLayerBlockDimY(1, l), 8);
        EXPECT_EQ(r.getLayerBandIndex(1, l), 1);
    }
    int32_t len = 0;
    // The other form of readBlock takes band, layer, column and row. Column 2, row 1 is the last
    // of the 3 x 2 blocks, the one furthest from the start of the offset table.
    const uint8_t* block = r.readBlock(1, 1, 2, 1, len);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size_t(len)), labelledBlock(0, 2, 1, 103));
}

TEST_F(ReaderTest, BlocksLieAfterTheirOffsetTable) {
    CtmFile f;
    CtmBand b;
    b.index = 3;
    CtmLayer l = makeLayer("grid", 0, 2, 1, 4, 3, 0);
    // Unequal lengths, so that a swapped or shifted offset gives a wrong length as well as wrong
    // bytes.
    l.blocks = {std::string(100, 'A'), std::string(150, 'B')};
    b.layers = {l};
    f.bands = {b};
    const std::string bytes = ctmBytes(f);
    dir_.file("t.ctm", bytes);
    listOne("File0=t.ctm\n");
    Reader r;
    r.openCTM("T");
    const LayerRecord& rec = r.getLayerID(3, 0);
    const uint64_t p = rec.tablePos;
    // A layer of n blocks has n + 1 offsets of 4 bytes each, the last one being the end of the
    // data. Two blocks need 3 * 4 = 12 bytes, and the first block starts right behind them.
    EXPECT_EQ(rec.dataBase, p + 12);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(plat::le::get32(raw + p), 0u);
    EXPECT_EQ(plat::le::get32(raw + p + 4), 100u);
    // Offsets count from dataBase, not from the start of the file: block 1 runs from 100 to 250
    // and is 150 bytes long.
    EXPECT_EQ(plat::le::get32(raw + p + 8), 250u);
    int32_t len = 0;
    r.readBlock(3, 0, 0, 0, len);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(bytes.substr(size_t(p + 12), 100), std::string(100, 'A'));
    const uint8_t* b1 = r.readBlock(3, 0, 1, 0, len);
    EXPECT_EQ(len, 150);
    // Block 1 starts at p + 12 + 100 = p + 112.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b1), 150), bytes.substr(size_t(p + 112), 150));
    // The data ends at p + 12 + 250 = p + 262, and nothing follows the last block.
    EXPECT_EQ(bytes.size(), size_t(p + 262));
}

TEST_F(ReaderTest, DamagedHeadersAreRefusedWithTheirMessage) {
    const std::string good = ctmBytes(twoLayerFile("02.00"));
    // The band records start at byte 23 and take 28 bytes each; a layer entry takes 108. Entry 1
    // therefore starts at 23 + 28 + 108 = 159. The file has one band record; with more of them
    // this sum changes.
    const uint32_t entry1 = 23 + 28 + 108;  // band record 0, layer entry 1
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const std::string wrong = "file t.ctm is in a wrong format";
    // Each damage patches a fresh copy of the good file at fixed offsets, so a change to the
    // header layout has to be carried over here. Numbers are little-endian: the layer count at
    // byte 27 becomes 1 + 1 * 256 = 257, and 5000 is split into its low byte and its high byte.
    const Case cases[] = {
        {"byte 12 of the magic", [](std::string& s) { s[12] = 'x'; }, "wrong"},
        {"version 02.01", [](std::string& s) { s[17] = '1'; }, "version"},
        {"band count 5", [](std::string& s) { s[19] = 5; }, "wrong"},
        {"band count -1", [](std::string& s) { std::memset(&s[19], 0xFF, 4); }, "wrong"},
        {"band index 7", [](std::string& s) { s[23] = 7; }, "wrong"},
        {"layer count 257", [](std::string& s) { s[27] = 1; s[28] = 1; }, "wrong"},
        {"JPEG length 5000", [](std::string& s) { s[111239] = char(5000 & 0xFF); s[111240] = char(5000 >> 8); }, "wrong"},
        {"zero block width", [=](std::string& s) { std::memset(&s[entry1 + 52], 0, 4); }, "wrong"},
        {"table past the end", [=](std::string& s) { s[entry1 + 66] = 0x40; }, "wrong"},
        {"table position past the end", [=](std::string& s) { std::memset(&s[entry1 + 72], 0x7F, 4); }, "wrong"},
        {"largest block beyond the file", [](std::string& s) { s[23 + 15] = 0x40; }, "wrong"},
    };
    listOne("File0=t.ctm\n");
    // One reader goes through all the cases, so anything a refused file left behind would show in
    // the next open.
    Reader r;
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        dir_.file("t.ctm", bytes);
        const std::string text = openFailure(r);
        // The message column is a short tag, not the text itself: "wrong" selects the wrong-format
        // message, anything else the version message.
        if (std::string(c.message) == "wrong")
            EXPECT_TRUE(hasStreamText(text, "TerrainStream/Reader", wrong)) << c.what;
        else
            EXPECT_TRUE(hasStreamText(text, "TerrainStream/Reader", "file t.ctm version does not match current version"))
                << c.what;
        // The refusal has to leave the band table empty, even when the fault lies in layer entry
        // 1, behind an entry that is sound.
        EXPECT_EQ(r.getBandLayerCount(1), 0) << c.what << ": a refused file adds no layers";
    }
    // After all the refusals the same reader still opens the good file, and the count is 2, with
    // no layers added by the failed tries.
    dir_.file("t.ctm", good);
    EXPECT_EQ(openFailure(r), "");
    EXPECT_EQ(r.getBandLayerCount(1), 2);
}

TEST_F(ReaderTest, ShortFileFailsWithTheEndOfFileError) {
    // The cut at 50000 falls before the JPEG length at byte 111239, so the header read itself runs
    // out of bytes. The failure therefore comes from the file manager and not from the reader's
    // format checks.
    dir_.file("t.ctm", ctmBytes(twoLayerFile("02.00")).substr(0, 50000));
    listOne("File0=t.ctm\n");
    Reader r;
    EXPECT_TRUE(hasStreamText(openFailure(r), "TerrainStream/inlines/FileManager", "FileManager error - ReadFile() error #38"));
}

TEST_F(ReaderTest, BlockReadsRefuseBlocksOutsideTheLayerAndDamagedIndexes) {
    CtmFile f = twoLayerFile("02.00");
    std::string bytes = ctmBytes(f);
    dir_.file("t.ctm", bytes);
    listOne("File0=t.ctm\n");
    Reader r;
    r.openCTM("T");
    // A copy, not a reference: the reader opens the file again in the loop below, while tablePos
    // is still needed to place the damage.
    const LayerRecord fine = r.getLayerID(1, 1);
    // An empty result means that the read raised nothing. The block itself is dropped, since only
    // the refusal matters here.
    auto readText = [&](int layer, int col, int row) {
        try {
            int32_t len;
            r.readBlock(1, layer, col, row, len);
            return std::string();
        } catch (const StreamException& e) {
            return e.text();
        }
    };
    const char* src = "TerrainStream/inlines/Reader";
    // Each index is the first one outside its range: layers are 0 and 1, columns 0 to 2, rows 0
    // and 1. The column of -1 checks the lower bound.
    EXPECT_TRUE(hasStreamText(readText(2, 0, 0), src, "readBlock failed- layer does not exist"));
    EXPECT_TRUE(hasStreamText(readText(1, 3, 0), src, "readBlock failed- block does not exist"));
    EXPECT_TRUE(hasStreamText(readText(1, 0, 2), src, "readBlock failed- block does not exist"));
    EXPECT_TRUE(hasStreamText(readText(1, -1, 0), src, "readBlock failed- block does not exist"));

    // Offset table entries of the fine layer, damaged one way at a time.
    struct Case {
        const char* what;
        uint32_t entry, value;
    };
    // Entry e is the end of block e - 1 and the start of block e. With entry 2 at 50, block 1 ends
    // before it starts; with entry 1 at 301, block 0 is one byte longer than the band's largest of
    // 300.
    const Case cases[] = {
        {"decreasing offsets", 2, 50},
        {"a block larger than the band's largest", 1, 301},
        {"data past the end of the file", 6, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        const size_t at = size_t(fine.tablePos) + 4 * c.entry;
        // Writes the value low byte first, as the table stores it.
        for (int i = 0; i < 4; ++i) damaged[at + size_t(i)] = char((c.value >> (8 * i)) & 0xFF);
        dir_.file("t.ctm", damaged);
        // The open has to succeed on each damaged file: the offsets are checked when a block is
        // read, not when the header is.
        r.openCTM("T");
        // Reads the block that the damaged entry ends. Entry 6 ends block 5, which is column 5 % 3
        // = 2 and row 5 / 3 = 1.
        const std::string text = readText(1, int(c.entry - 1) % 3, int(c.entry - 1) / 3);
        EXPECT_TRUE(hasStreamText(text, src, "readBlock failed- damaged block index")) << c.what;
    }
}

TEST_F(ReaderTest, DatabaseListCases) {
    struct Case {
        const char* what;
        const char* ini;
        const char* failure;  // nullptr: the reader starts
        int ctms;
        int files;
    };
    // Sections and files are counted from 0 up to the first gap: CTM2 without CTM1 is not seen,
    // nor is File2 without File1. A section may be written [ctm1], so its case does not matter. A
    // missing File0 refuses the whole list.
    const Case cases[] = {
        {"CTM0 and CTM2", "[CTM0]\nName=A\nFile0=a\n[CTM2]\nName=C\nFile0=c\n", nullptr, 1, 1},
        {"File0 and File2", "[CTM0]\nName=A\nFile0=a\nFile2=c\n", nullptr, 1, 1},
        {"two CTMs, three files", "[CTM0]\nName=A\nFile0=a\nFile1=b\nFile2=c\n[ctm1]\nName=B\nFile0=d\n", nullptr, 2, 3},
        {"Name NULL", "[CTM0]\nName=NULL\nFile0=a\n", "init failed - no CTM available", 0, 0},
        {"no list at all", nullptr, "init failed - no CTM available", 0, 0},
        {"no File0", "[CTM0]\nName=A\nFile1=a\n", "init failed - no files for CTM available", 0, 0},
    };
    for (const Case& c : cases) {
        // The list of the case before must be gone, or the case without a list would still find
        // one. Removing a file that is not there is no error.
        std::filesystem::remove(dir_.path("CTM_DB.ini"));
        if (c.ini) writeDatabaseList(c.ini);
        // Parsed ini files are cached, so without this a case could be answered from the list
        // before it.
        plat::ini::clearCache();
        try {
            Reader r;
            // Reached only when the constructor did not throw, which is wrong for a case that
            // names a failure.
            ASSERT_EQ(c.failure, nullptr) << c.what;
            EXPECT_EQ(r.ctmCount(), c.ctms) << c.what;
            EXPECT_EQ(int(r.ctm(0).files.size()), c.files) << c.what;
            std::string name;
            for (int i = 0; i < c.ctms; ++i) {
                r.getNextCTMName(name);
                EXPECT_EQ(name, r.ctm(i).name);
            }
            // Asking again after the end must not start the list over.
            for (int i = 0; i < 3; ++i) {
                r.getNextCTMName(name);
                EXPECT_EQ(name, "") << c.what << ": the end of the list stays the end";
            }
        } catch (const StreamException& e) {
            ASSERT_NE(c.failure, nullptr) << c.what << ": " << e.text();
            EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/Reader", c.failure)) << c.what;
        }
    }
}

TEST_F(ReaderTest, GeographicKeysAnswerByName) {
    writeDatabaseList("[CTM0]\nName=A\nFile0=a\nWestGeoCoord=-115.25\nSouthGeoCoord=35.5\nProjection=2\nUTMzone=11\n"
                      "Datum=WGS84\n");
    Reader r;
    // No CTM is opened here: these answers come from the list alone, and the file "a" it names is
    // never written.
    EXPECT_DOUBLE_EQ(r.getWestGeoCoord("A"), -115.25);
    EXPECT_DOUBLE_EQ(r.getSouthGeoCoord("A"), 35.5);
    EXPECT_EQ(r.getProjection("A"), 2);
    EXPECT_EQ(r.getUTMzone("A"), 11);
    std::string datum;
    r.getDatum(datum, "A");
    EXPECT_EQ(datum, "WGS84");
    try {
        // Section names ignore case, CTM names do not: "a" does not find "A".
        r.getProjection("a");
        FAIL() << "names compare with case";
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/Reader", "CTMindexFromName failed - ctm not found"));
    }
    try {
        r.openCTM("B");
        FAIL();
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/Reader", "openCTM failed - ctm not found"));
    }
}

TEST_F(ReaderTest, TwoFilesWithOneBandMergeIntoOneTable) {
    CtmFile a = twoLayerFile("02.00");
    CtmFile b = twoLayerFile("01.10");
    b.bands[0].resolution = 512.0f;
    // The longer block has to raise the band's largest from 300 to 900. It also marks the second
    // file, as no block of the first is that long.
    b.bands[0].layers[0].blocks[0].resize(900);
    b.bands[0].layers[0].id = "second";
    dir_.file("a.ctm", ctmBytes(a));
    dir_.file("b.ctm", ctmBytes(b));
    listOne("File0=a.ctm\nFile1=b.ctm\n");
    Reader r;
    r.openCTM("T");
    EXPECT_EQ(r.openedFileCount(), 2);
    // Records are counted per file, so two files with the same band give 2 although their layers
    // share one table.
    EXPECT_EQ(r.getBandRecordCount(), 2);
    // Layers are appended in file order: 0 and 1 come from a.ctm, 2 and 3 from b.ctm.
    ASSERT_EQ(r.getBandLayerCount(1), 4);
    EXPECT_STREQ(r.getLayerID(1, 0).id, "coarse");
    EXPECT_STREQ(r.getLayerID(1, 1).id, "fine");
    EXPECT_STREQ(r.getLayerID(1, 2).id, "second");
    EXPECT_EQ(r.getBandMaxBlockSize(1), 900);
    // The first file's resolution stands; the 512 of the second does not replace it.
    EXPECT_FLOAT_EQ(r.getBandBaseResolution(1), 1024.0f);
    // A block of the second file reads from the second file.
    int32_t len = 0;
    r.readBlock(1, 2, 0, 0, len);
    EXPECT_EQ(len, 900);
    try {
        // The merged layers are 0 to 3, so 4 is the first that does not exist.
        r.getLayerQuality(1, 4);
        FAIL();
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/Reader", "getLayerQuality failed- layer does not exist"));
    }
}

TEST_F(ReaderTest, MissingFileFailsWithTheFileManagerMessage) {
    listOne("File0=none.ctm\n");
    Reader r;
    std::string text;
    try {
        r.openCTM("T");
    } catch (const StreamException& e) {
        text = e.text();
    }
    EXPECT_TRUE(hasStreamText(text, "TerrainStream/FileManager", "FileManager error - file none.ctm not found\n"));
}

TEST_F(ReaderTest, SampleElevationBlocksHoldTheHeightFunction) {
    TerrainDescription t;
    std::string error;
    ASSERT_TRUE(loadTerrainDescription(VEXA_SOURCE_DIR "/data/terrain/LasVegas.terrain", t, error)) << error;
    // The elevations alone: the images are the reader's concern elsewhere.
    std::erase_if(t.bands, [](const TerrainBandDesc& b) { return b.kind == "image"; });
    CtmFile f;
    ASSERT_TRUE(buildTerrainCtm(t, f, error)) << error;
    // Written with forward slashes but listed with backslashes, so the open also shows that the
    // reader turns the separators round.
    dir_.file("Resource/Terrain/LasVegas.ctm", ctmBytes(f));
    writeDatabaseList("[CTM0]\nName=LasVegas\nFile0=Resource\\Terrain\\LasVegas.ctm\n");
    Reader r;
    r.openCTM("LasVegas");
    ASSERT_EQ(r.getBandLayerCount(1), 1);
    // The slot size covers the decompressed blocks (2640) and any block LZO could not shrink.
    EXPECT_GE(r.getBandMaxBlockSize(1), 2640);
    // Block (26, 28) holds the blue base's pad: x 106496..110592, z 114688..118784.
    EXPECT_EQ(r.getBandCompression(1), 1);
    int32_t len = 0;
    const uint8_t* stored = r.readBlock(1, 0, 26, 28, len);
    // A block of full length could have been stored as it is, and the check of prepare below would
    // then not show that it decompresses.
    ASSERT_LT(len, 2640) << "stored LZO-compressed";
    DEMprepAction prep(1, 30000, 4);
    prep.setCompression(1);
    std::vector<uint8_t> slot(size_t(r.getBandMaxBlockSize(1)));
    // The length is 16 offsets of 2 bytes and 16 sub-blocks of 1 + 9 * 9 * 2 = 163 bytes: 32 +
    // 2608 = 2640.
    ASSERT_EQ(prep.prepare(slot.data(), uint32_t(slot.size()), stored, len), 2640);
    const uint8_t* b = slot.data();
    // The block starts at x = 26 * 4096 = 106496 and a sub-block is 1024 wide, so column 1 starts
    // at 107520. The index is row * 4 + column = 5.
    const int k = 1 * 4 + 1;  // sub-block column 1, row 1 from the south: x 107520.., z 115712..
    const uint16_t off = plat::le::get16(b + 2 * k);
    // The offsets count from the end of the 32-byte offset table, not from the start of the block.
    const uint8_t* sub = b + 32 + off;
    EXPECT_EQ(sub[0], 0);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            // Rows run from north to south: i = 0 is z = 116736 and i = 8 is z = 115712. Nine
            // samples 128 apart span 1024, so both edges are included.
            const double x = 107520 + j * 128.0, z = 115712 + 1024 - i * 128.0;
            // The samples start behind the leading byte. Heights are signed and rounded to the
            // nearest whole number, while get16 returns them unsigned, hence the cast.
            EXPECT_EQ(int16_t(plat::le::get16(sub + 1 + 2 * (i * 9 + j))), int16_t(std::lround(t.height(x, z))));
        }
    // A fixed height inside this block, so the test does not rest only on comparing with the
    // height function itself.
    EXPECT_EQ(t.height(110000, 115000), 600.0);
}

}  // namespace
