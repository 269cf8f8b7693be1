// The 3D cockpit from a settings file and a part list as the renderer lists a model's parts:
// pivot, light, lamps, gauges, glass; the settings' bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CockpitRender/CR3DCockpit.h"
#include "CockpitRender/CR3DCockpitConfig.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitTestFiles.h"
#include "MBrain/CockpitDisplayData.h"
#include "CockpitRender/CockpitRender.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "visuals/ViewSet.h"

namespace {

class Cockpit3D : public ::testing::Test {
protected:
    void SetUp() override {
        files.write("Generic/3DCockpit/cockpit.ibx",
                    "[LIGHT000]\r\nActive=1\r\nNumFrames=6\r\n"
                    "[ALTITUDELOCK]\r\nActive=1\r\nFullClock=10000\r\n"
                    "[SPEEDCLOCK]\r\nActive=1\r\nFullClock=0\r\n"
                    "[SLIGHT000]\r\nNumFrames=9\r\n");
        panel.cockpitFolder = files.root() + "/Generic/";
        panel.cockpitsFolder = files.folder();
        panel.cockpit3DModel = "3DCockpit\\panel.p3d";
    }
    // The model's parts: every name given, at (1, 2, 3) for the pivot.
    void adopt(const std::vector<std::string>& names) {
        nodes.assign(names.size(), NodeTableEntry{});
        for (size_t i = 0; i < names.size(); ++i) {
            std::snprintf(nodes[i].name, sizeof nodes[i].name, "%s", names[i].c_str());
            nodes[i].frame = reinterpret_cast<ModelFrame*>(&frames[i % frames.size()]);
            nodes[i].forward[1] = 1, nodes[i].up[2] = 1;
            if (names[i] == "x3ds_planepivot") nodes[i].position[0] = 1, nodes[i].position[1] = 2, nodes[i].position[2] = 3;
        }
        cockpit.load(panel);
        cockpit.adopt(&frames[0], nodes.data(), int(nodes.size()), nullptr, 0, panel);
    }
    std::vector<CR3DInstruments::Animation> animate(uint32_t t) {
        std::vector<CR3DInstruments::Animation> out(CR3DInstruments::kMaxAnimations);
        int n = 0;
        cockpit.instruments().animate(t, data, out.data(), n);
        out.resize(size_t(n));
        return out;
    }

    CockpitFiles files;
    CockpitPanelConfig panel;
    CockpitDisplayData data;
    CR3DCockpit cockpit;
    std::vector<NodeTableEntry> nodes;
    std::array<int, 64> frames{};
};

TEST_F(Cockpit3D, SettingsBoundsAndDefaults) {
    CR3DCockpitConfig c;
    c.read(files.root() + "/Generic/3DCockpit/cockpit.ibx");
    EXPECT_EQ(c.lamps[0].frames, 6);
    EXPECT_EQ(c.lamps[0].frameNames[5], "x3ds__LT00Fr05");
    EXPECT_EQ(c.smallLamps[0].frames, 6);  // nine asked, six records
    EXPECT_FLOAT_EQ(c.gauges[CR3DCockpitConfig::kAltitude].radiansPerUnit, 6.283185f / 10000);
    EXPECT_EQ(c.gauges[CR3DCockpitConfig::kSpeed].radiansPerUnit, 0.0f);  // FullClock 0: no division
    EXPECT_EQ(c.light, "x3ds_lt_c_w");
    EXPECT_EQ(c.rwrTexture, "RWRText.bmp");
    EXPECT_LE(int(c.names.size()), CR3DCockpitConfig::kMaxNames);
}

TEST_F(Cockpit3D, PivotLightAndLampFrames) {
    std::vector<std::string> names = {"x3ds_planepivot", "x3ds_lt_c_w", "x3ds_altgauge01", "x3ds_altgauge02",
                                      "x3ds_spdgauge", "x3ds_hudGlass", "x3ds_canopy"};
    for (int f = 0; f < 6; ++f) names.push_back("x3ds__LT00Fr0" + std::to_string(f));
    adopt(names);
    ASSERT_TRUE(cockpit.loaded());
    EXPECT_EQ(cockpit.partCount(), int(names.size()));
    EXPECT_FLOAT_EQ(cockpit.pivot()[0], 1);
    EXPECT_FLOAT_EQ(cockpit.pivot()[1], -3);
    EXPECT_FLOAT_EQ(cockpit.pivot()[2], -2);
    // Six frame parts found, four bound.
    EXPECT_EQ(cockpit.instruments().lamp(0).frames, 4);
    DisplayObject light[1];
    int n = 0;
    cockpit.lightList(4 * 3600000, light, n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(light[0].kind, 7);
    EXPECT_EQ(light[0].colour, 0xFF1EFF1Eu);
    cockpit.lightList(12 * 3600000, light, n);
    EXPECT_EQ(light[0].colour, 0xFFFFFFFFu);
}

TEST_F(Cockpit3D, GaugesAndGlass) {
    adopt({"x3ds_altgauge01", "x3ds_altgauge02", "x3ds_spdgauge", "x3ds_hudGlass", "x3ds_canopy"});
    data.setAltitudeFeet(2500);
    CockpitDisplayData::Hud h;
    h.airspeed = 400;
    data.setHud(h);
    auto list = animate(1000);
    ASSERT_EQ(list.size(), 5u);
    // Bound in gauge order: speed, altitude, small altitude.
    EXPECT_EQ(list[0].value[1], 0.0f);  // the speed gauge without FullClock stays at rest
    EXPECT_NEAR(list[1].value[1], 3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(list[2].value[1], 3.14159265f / 20, 1e-6f);
    CR3DInstruments::glassDetail = false;
    list = animate(1033);
    CR3DInstruments::glassDetail = true;
    EXPECT_EQ(list.size(), 3u);
    // The parts drawn carry the gauge angles: the second value lands on the roll.
    DisplayObject models[CR3DCockpit::kMaxModels], parts[CR3DCockpit::kMaxParts];
    int mc = 0, pc = 0;
    ASSERT_TRUE(cockpit.drawList(1066, data, models, mc, parts, pc));
    EXPECT_EQ(mc, 1);
    ASSERT_EQ(pc, 5);
    EXPECT_NEAR(parts[1].roll - cockpit.part(0).roll, 3.14159265f / 2, 1e-5f);
}

// The model goes round the eye: wherever the aircraft points, the pivot part lands on the eye
// (camera-relative across, at the eye's height) under the renderer's own object matrix.
TEST_F(Cockpit3D, PivotPartStandsAtTheEye) {
    adopt({"x3ds_planepivot", "x3ds_lt_c_w", "x3ds_hudGlass", "x3ds_canopy"});
    // A part listed along the model's axes keeps zero angles.
    EXPECT_FLOAT_EQ(cockpit.part(0).pitch, 0.0f);
    EXPECT_FLOAT_EQ(cockpit.part(0).heading, 0.0f);
    EXPECT_FLOAT_EQ(cockpit.part(0).roll, 0.0f);
    const float attitudes[][3] = {{0, 0, 0}, {0.2f, 0.7f, -0.4f}, {-0.5f, -2.5f, 1.0f}};
    for (const auto& a : attitudes) {
        std::copy(a, a + 3, data.mfd().placement.attitude);
        auto view = std::make_unique<ViewSet>();
        view->modelCount = 3, view->partCount = 5;  // the scene's entries come first
        ASSERT_TRUE(cockpit.appendToView(1000, 12 * 3600000, data, 100.0f, *view));
        ASSERT_EQ(view->modelCount, 4);
        ASSERT_EQ(view->partCount, 5 + 2 + 1);  // glass, canopy, then the light
        EXPECT_EQ(view->parts[7].kind, 7);
        for (int i = 5; i < view->partCount; ++i) EXPECT_EQ(view->parts[i].parentId, view->models[3].objectId);
        const plat::d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(view->models[3], false, nullptr);
        // The pivot (1 across, 2 forward, 3 up) in the renderer's axes (across, up, forward).
        const float p[3] = {1, 3, 2};
        float w[3];
        for (int j = 0; j < 3; ++j) w[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
        EXPECT_NEAR(w[0], 0.01f, 1e-4f);
        EXPECT_NEAR(w[1], 100.01f, 1e-3f);
        EXPECT_NEAR(w[2], 0.01f, 1e-4f);
    }
    // The cameras get the pivot offset in the order first, third, second.
    CockpitRender render;
    float o[3] = {9, 9, 9};
    EXPECT_FALSE(render.get3DCockpitView(o));
    EXPECT_EQ(o[0], 0.0f);
    render.cockpit3D().load(panel);
    render.cockpit3D().adopt(&frames[0], nodes.data(), int(nodes.size()), nullptr, 0, panel);
    ASSERT_TRUE(render.get3DCockpitView(o));
    EXPECT_FLOAT_EQ(o[0], 1);
    EXPECT_FLOAT_EQ(o[1], -2);
    EXPECT_FLOAT_EQ(o[2], -3);
    render.cockpit3D().clear();
}

TEST_F(Cockpit3D, LampPhaseFollowsTheLightOverItsDuration) {
    CR3DInstruments::Lamp l;
    l.duration = 1000;
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 1.0f, 500), 0.5f);
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 1.0f, 600), 1.0f);
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 0.5f, 250), 0.75f);
}

}  // namespace
