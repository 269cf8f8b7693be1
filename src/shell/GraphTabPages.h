#pragma once
// The four tab pages of the graphics page: GraphDisplayWnd (the screen resolution from the
// renderer's display modes), GraphTerrainWnd, GraphObjectsWnd and GraphEffectsWnd (detail
// sliders and switches, limited to what the machine can do). They edit the owner's record.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Objects/TGENAPI/DisplayMode.h"
#include "gamedb/PreferencesManager.h"
#include "shell/PrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/ComboBoxStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinItem.h"
#include "ui/SkinSlider.h"
#include "ui/SliderStyle.h"

class GraphWnd;

class GraphTabPage : public PrefPageWnd {
public:
    // What the machine must offer for a control: nothing, the processor's extensions, or a
    // device capability.
    enum class Needs { Nothing, Katmai, AlphaModulation, Mipmaps, Trilinear };
    struct Slider {
        const char* section;
        int id;
        int32_t GraphicsPrefs::*field;
        int limitWithoutKatmai;  // -1: none
    };
    struct Check {
        const char* section;
        int id;
        bool GraphicsPrefs::*field;
        Needs needs;
    };
    // When a change by hand switches the owner to custom.
    enum class SliderCustom { AnyNotice, UserMoves };

    GraphTabPage(GraphWnd& owner, const char* section, int windowId, std::vector<Slider> sliders,
                 std::vector<Check> checks, SliderCustom sliderCustom);
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void restoreDefaults() override { refresh(); }
    void refresh() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    SkinSlider* slider(int id);
    SkinButton* check(int id);

protected:
    bool capable(Needs n) const;
    void changedByHand();

    GraphWnd& _graph;
    std::vector<Slider> _sliderDefs;
    std::vector<Check> _checkDefs;
    SliderCustom _sliderCustom;
    std::vector<std::unique_ptr<SliderStyle>> _sliderStyles;
    std::vector<std::unique_ptr<SkinSlider>> _sliders;
    std::vector<std::unique_ptr<ButtonStyle>> _checkStyles;
    std::vector<std::unique_ptr<SkinButton>> _checks;
};

class GraphDisplayWnd : public GraphTabPage {
public:
    static constexpr int kWindowId = 1083, kComboId = 1015, kMaxModes = 20;
    explicit GraphDisplayWnd(GraphWnd& owner);
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void refresh() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // Selects a row as the program does (no change by hand); the rows shown.
    void selectRow(int row);
    int rowCount() const { return int(_rowModes.size()); }
    int shownIndex() const { return _shown; }
    SkinComboBox& combo() { return _combo; }
    const std::string& rowText(int row) const { return _rows[size_t(row)].text; }

private:
    ComboBoxStyle _comboStyle;
    SkinComboBox _combo;
    SkinItem _rowLook;
    std::array<DisplayMode, kMaxModes> _modes{};
    int _modeCount = 0;
    std::array<SkinItem, kMaxModes> _rows;
    std::vector<int> _rowModes;
    int _shown = -1;
};

class GraphTerrainWnd : public GraphTabPage {
public:
    static constexpr int kWindowId = 1084;
    explicit GraphTerrainWnd(GraphWnd& owner);
};

class GraphObjectsWnd : public GraphTabPage {
public:
    static constexpr int kWindowId = 1085;
    explicit GraphObjectsWnd(GraphWnd& owner);
};

class GraphEffectsWnd : public GraphTabPage {
public:
    static constexpr int kWindowId = 1086;
    explicit GraphEffectsWnd(GraphWnd& owner);
};
