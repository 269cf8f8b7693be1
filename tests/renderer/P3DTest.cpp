/*
 * Feeds small P3D models to the text and binary readers and checks the objects, the tree and the
 * message boxes that result. The fixture's script collects each box in `boxes`, so a test can tell
 * a silent success from a reported refusal. One triangle exists in both forms, as kTriangle and as
 * the chunks binaryTriangle writes, and expectSame holds the two results against each other.
 * Changing one form means changing the other. The last test drives the tokenizer directly, then
 * the texture name callback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

class P3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        // The lambda captures `this`, so it must not outlive the fixture; TearDown removes it.
        plat::ui::setMessageBoxScript([this](const std::string& text, const std::string& caption, uint32_t) {
            EXPECT_EQ(caption, "P3D");
            boxes.push_back(text);
            return plat::ui::IDOK;
        });
    }
    void TearDown() override { plat::ui::setMessageBoxScript(nullptr); }
    // Puts the version line in front, so the test bodies start at the first record.
    bool text(const std::string& body, P3DModel& m) { return readP3DText("t.p3d", "P3DV004\n" + body, m, nullptr, nullptr); }
    std::vector<std::string> boxes;
};

// The vertex line holds eight numbers for each of the three vertices, position first: the third
// starts 0 0 1. The last line gives the index count, 3, and then the indices.
const char* kTriangle =
    "; comment line\n"
    "P3DOBJECT Box 0 <none>\n"
    "1 0 0  0 1 0  0 0 1  0 0 0\n"
    "GROUPS 1\n"
    "GROUP000\n"
    "0 0 0 1  0.5 0.5 0.5 1  1 1 1 1  1  0 0  0 box.bmp\n"
    "3\n"
    "0 0 0 0 1 0 0 0  1 0 0 0 1 0 1 0  0 0 1 0 1 0 0 1\n"
    "3 0 1 2 ; the triangle\n";

// The binary twin, chunk by chunk.
struct Writer {
    std::string out;
    // Writes the lowest byte first whatever the host: 3 becomes 03 00 00 00.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
    }
    // A chunk is one type byte, a four-byte length and the data, so "P3DV004" takes 1 + 4 + 7 = 12
    // bytes. The length is what lets a reader step over a type it does not know.
    void chunk(uint8_t type, const std::string& data) {
        out += char(type);
        u32(uint32_t(data.size()));
        out += data;
    }
    static std::string word(uint32_t v) {
        Writer w;
        w.u32(v);
        return w.out;
    }
    // Copies the floats in the host's own byte order, unlike u32, which fixes the order.
    static std::string floats(const std::vector<float>& f) {
        std::string s(f.size() * 4, '\0');
        std::memcpy(s.data(), f.data(), s.size());
        return s;
    }
};

// Writes the same model as kTriangle. The counts, in chunks 3, 7 and 9, come ahead of what they
// count.
std::string binaryTriangle(bool extraChunk) {
    Writer w;
    w.chunk(0, "P3DV004");
    if (extraChunk) w.chunk(11, "unknown data");
    w.chunk(1, Writer::word(0));
    w.chunk(4, "Box");
    // The text form gives twelve numbers for the matrix; here all sixteen are written, with the
    // fourth column 0 0 0 1 filled in.
    w.chunk(5, Writer::floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    w.chunk(3, Writer::word(1));
    std::string header = Writer::floats({0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1, 1, 0, 0});
    // Fifteen floats fill the first 60 bytes, so the texture name starts at byte 60. The zero
    // padding also ends the name.
    header.resize(320, '\0');
    std::memcpy(header.data() + 60, "box.bmp", 7);
    w.chunk(6, header);
    w.chunk(7, Writer::word(3));
    w.chunk(8, Writer::floats({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1}));
    w.chunk(9, Writer::word(3));
    // The length 6 is needed because the literal begins with a zero byte; without it the string
    // would be empty. The bytes are the 16-bit indices 0, 1 and 2, low byte first.
    w.chunk(10, std::string("\0\0\1\0\2\0", 6));
    return w.out;
}

// Matrices, boxes and headers are compared bit for bit, so even 0 and -0 would differ. The sizes
// are asserted before the elements are indexed; a failed ASSERT leaves only this helper, and the
// calling test goes on.
void expectSame(const P3DModel& a, const P3DModel& b) {
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (size_t i = 0; i < a.objects.size(); ++i) {
        const P3DObject &x = *a.objects[i], &y = *b.objects[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(0, std::memcmp(x.matrix, y.matrix, sizeof x.matrix));
        EXPECT_EQ(0, std::memcmp(x.boxMin, y.boxMin, sizeof x.boxMin));
        EXPECT_EQ(0, std::memcmp(x.boxMax, y.boxMax, sizeof x.boxMax));
        ASSERT_EQ(x.groups.size(), y.groups.size());
        for (size_t g = 0; g < x.groups.size(); ++g) {
            EXPECT_EQ(x.groups[g].vertices, y.groups[g].vertices);
            EXPECT_EQ(x.groups[g].indices, y.groups[g].indices);
            EXPECT_EQ(0, std::memcmp(&x.groups[g].header, &y.groups[g].header, sizeof(P3DGroupHeader)));
        }
    }
}

}  // namespace

TEST_F(P3DTest, TheOneTriangleModelAndItsBinaryTwinAreTheSameModel) {
    P3DModel t, b, skipped;
    ASSERT_TRUE(text(kTriangle, t));
    ASSERT_TRUE(readP3DBinary("t.p3d", binaryTriangle(false), b, nullptr, nullptr));
    // A chunk of a kind the reader does not know is passed over.
    ASSERT_TRUE(readP3DBinary("t.p3d", binaryTriangle(true), skipped, nullptr, nullptr));
    expectSame(t, b);
    expectSame(t, skipped);
    ASSERT_EQ(t.objects.size(), 1u);
    const P3DGroup& g = t.objects[0]->groups[0];
    EXPECT_EQ(g.vertexCount(), 3);
    EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_STREQ(g.header.texture, "box.bmp");
    EXPECT_FLOAT_EQ(g.header.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(t.objects[0]->boxMax[2], 1.0f);  // the third vertex lies at z = 1
    // All three vertices have y = 0, so the box is flat in that direction.
    EXPECT_FLOAT_EQ(t.objects[0]->boxMax[1], 0.0f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(P3DTest, TwoObjectsWithoutParentsTakeTheLastAsRoot) {
    P3DModel m;
    ASSERT_TRUE(text("P3DOBJECT A 0 <none> 1 0 0 0 1 0 0 0 1 0 0 0 GROUPS 0\n"
                     "P3DOBJECT B 0 <none> 1 0 0 0 1 0 0 0 1 0 0 0 GROUPS 0\n",
                     m));
    EXPECT_EQ(findP3DRoot(m)->name, "B");
    // Having two candidates is reported in one box, yet a root is still returned.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: found more than one parent, parents : A, B, ");
}

TEST_F(P3DTest, ChildListsBuildTheTree) {
    P3DModel m;
    // Body lists its child as "gear" while the object is named "Gear", and the lookup below asks
    // for "GEAR": names match in any case.
    ASSERT_TRUE(text("P3DOBJECT Body 1 <none> gear 1 0 0 0 1 0 0 0 1 0 0 0 GROUPS 0\n"
                     "P3DOBJECT Gear 0 Body 1 0 0 0 1 0 0 0 1 0 -1 0 GROUPS 0\n",
                     m));
    P3DObject* root = findP3DRoot(m);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "Body");
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->parent, root);
    // The last three of the twelve numbers, 0 -1 0, land in elements 12 to 14 of the 4x4 matrix,
    // so the -1 is element 13.
    EXPECT_FLOAT_EQ(m.object("GEAR")->matrix[13], -1.0f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(P3DTest, BrokenModelsAreRefusedAfterTheirBox) {
    std::string manyGroups = "P3DOBJECT A 0 <none> 1 0 0 0 1 0 0 0 1 0 0 0 GROUPS 129\n";
    const struct {
        std::string body;
        const char* why;
    } cases[] = {
        {std::string(kTriangle).replace(std::string(kTriangle).find("GROUP000"), 8, "GROUP7"), "group word"},
        {manyGroups, "129 groups"},
        {std::string(kTriangle).replace(std::string(kTriangle).find("3 0 1 2"), 7, "3 0 1 5"), "index 5 of 3"},
        {"GROUPS 1\n", "no object"},
        {"P3DOBJECT A 1 <none> Nobody 1 0 0 0 1 0 0 0 1 0 0 0 GROUPS 0\n", "unknown child"},
        {"P3DOBJECT A 0 <none> 1 0 0\n", "cut short"},
        {"P3DOBJECT A 0 <none> 1 0 0 0 1 0 0 0 1 0 0 0\n", "no groups record"},
    };
    // The boxes are cleared for each case, so boxes[0] is the first complaint about this body.
    // Later boxes are allowed.
    for (const auto& c : cases) {
        boxes.clear();
        P3DModel m;
        EXPECT_FALSE(text(c.body, m)) << c.why;
        ASSERT_FALSE(boxes.empty()) << c.why;
        EXPECT_EQ(boxes[0].rfind("ERROR: Assert failed: ", 0), 0u) << boxes[0];
    }
    std::string bin = binaryTriangle(false);
    // The cuts fall inside chunk data. The version chunk ends at byte 12 and the next at 21, so 20
    // drops the last byte of that second chunk; 40 falls six bytes into the matrix data, which
    // starts at 34. The first cut loses the last index byte.
    for (size_t cutAt : {bin.size() - 1, size_t(20), size_t(40)}) {
        P3DModel m;
        EXPECT_FALSE(readP3DBinary("t", bin.substr(0, cutAt), m, nullptr, nullptr)) << cutAt;
    }
}

TEST_F(P3DTest, TheVersionWordMustBeExact) {
    P3DModel m;
    // The rest of the body is valid, so only the small letters of the tag can cause the refusal.
    EXPECT_FALSE(readP3DText("lower.p3d", std::string("p3dv004\n") + kTriangle, m, nullptr, nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Cannot Open File lower.p3d, version tag incorrect (p3dv004)"), std::string::npos);
}

TEST_F(P3DTest, NumberWordsAndTextureNames) {
    const char* words = "- 2, \"3\" ,, 1.5, abc";
    P3DTokenizer tok(words, std::strlen(words));
    // Starting from -1 shows that a 0 was really stored and not just left over.
    long i = -1;
    float f = -1;
    ASSERT_TRUE(tok.readInt(i));
    EXPECT_EQ(i, 0);
    ASSERT_TRUE(tok.readInt(i));
    EXPECT_EQ(i, 2);
    ASSERT_TRUE(tok.readInt(i));
    EXPECT_EQ(i, 3);
    std::string w;
    ASSERT_TRUE(tok.next(w));
    EXPECT_EQ(w, "");  // the first comma of ",,"
    ASSERT_TRUE(tok.next(w));
    EXPECT_EQ(w, ",");
    ASSERT_TRUE(tok.readFloat(f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    // "abc" is not a number, but the read still succeeds and gives 0; false is returned only once
    // the words run out, as the next call shows.
    ASSERT_TRUE(tok.readFloat(f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(tok.next(w));

    std::vector<std::string> seen;
    // The reader hands over the name by reference, so assigning to it changes what is stored in
    // the group header. `data` is the pointer given to the reader, here the list of names seen.
    auto callback = [](std::string& name, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
        name = "renamed.pal";
    };
    for (const char* tex : {"<none>", "<NONE>"}) {
        std::string body = kTriangle;
        body.replace(body.find("box.bmp"), 7, tex);
        P3DModel m;
        ASSERT_TRUE(readP3DText("t", "P3DV004\n" + body, m, callback, &seen));
        EXPECT_STREQ(m.objects[0]->groups[0].header.texture, std::string(tex) == "<none>" ? "<none>" : "renamed.pal");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"<NONE>"}));
}
