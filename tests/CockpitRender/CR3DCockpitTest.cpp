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
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"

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

TEST_F(Cockpit3D, LampPhaseFollowsTheLightOverItsDuration) {
    CR3DInstruments::Lamp l;
    l.duration = 1000;
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 1.0f, 500), 0.5f);
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 1.0f, 600), 1.0f);
    EXPECT_FLOAT_EQ(CR3DInstruments::phase(l, 0.5f, 250), 0.75f);
}

}  // namespace
