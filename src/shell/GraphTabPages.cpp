/*
 * Moves graphics settings between one record, held by the owning graphics page, and the controls
 * of its tab pages. Tables of member pointers tie each slider and check box to its field, so
 * refresh copies the record to the controls and commit copies the controls back; the display page
 * does the same with a list of resolutions. A page must be loaded before it is created, and its
 * first create fills the controls. The pristine flag guards both directions: while it is set,
 * commit writes nothing and change notices do not turn the owner's level to custom.
 */
#include "shell/GraphTabPages.h"

#include <algorithm>
#include <cstdio>

#include "shell/GraphWnd.h"
#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

// The loops run over the members because the parameters have been moved from. Styles and controls
// sit behind unique_ptr so that their addresses hold while the vectors grow; create hands raw
// style pointers to the controls.
GraphTabPage::GraphTabPage(GraphWnd& owner, const char* section, int windowId, std::vector<Slider> sliders,
                           std::vector<Check> checks, SliderCustom sliderCustom)
    : PrefPageWnd(section, windowId), _graph(owner), _sliderDefs(std::move(sliders)), _checkDefs(std::move(checks)),
      _sliderCustom(sliderCustom) {
    for (size_t i = 0; i < _sliderDefs.size(); ++i) {
        _sliderStyles.push_back(std::make_unique<SliderStyle>());
        _sliders.push_back(std::make_unique<SkinSlider>());
    }
    for (size_t i = 0; i < _checkDefs.size(); ++i) {
        _checkStyles.push_back(std::make_unique<ButtonStyle>());
        _checks.push_back(std::make_unique<SkinButton>());
    }
}

bool GraphTabPage::load(AppWindow* owner, const std::string& iniFile) {
    PrefPageWnd::load(owner, iniFile);
    const std::string root = shellServices().dataRoot();
    for (size_t i = 0; i < _sliderDefs.size(); ++i)
        _sliderStyles[i]->load(BitmapCache::shared(), root, iniFile, _sliderDefs[i].section);
    for (size_t i = 0; i < _checkDefs.size(); ++i)
        _checkStyles[i]->load(BitmapCache::shared(), root, iniFile, _checkDefs[i].section);
    return true;
}

// Answers from the profile and processor flag that the owner reads in its own load, so the owner
// must be loaded before a page is filled.
bool GraphTabPage::capable(Needs n) const {
    const SystemProfile& p = _graph.profile();
    switch (n) {
    case Needs::Nothing: return true;
    case Needs::Katmai: return _graph.katmai();
    case Needs::AlphaModulation: return p.alphaModulation != 0;
    case Needs::Mipmaps: return p.mipmaps != 0;
    case Needs::Trilinear: return p.trilinear != 0;
    }
    return false;
}

bool GraphTabPage::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    for (size_t i = 0; i < _sliderDefs.size(); ++i) {
        SkinSlider& s = *_sliders[i];
        s.createWithStyle(window(), _sliderDefs[i].id, _sliderStyles[i].get());
        // The limit can only lower a bound: with a limit of 4 and no Katmai, a style bound of 6
        // becomes 4 while one of 3 stays. A limit of -1 leaves the style's bound alone.
        const int limit = _sliderDefs[i].limitWithoutKatmai;
        if (limit >= 0 && !_graph.katmai() && _sliderStyles[i]->highAvailableBound > limit) s.setAvailableBound(limit);
    }
    for (size_t i = 0; i < _checkDefs.size(); ++i) {
        _checks[i]->createWithStyle(window(), _checkDefs[i].id, _checkStyles[i].get());
        // True goes to the box that cannot be used, the same sense as in refresh, where the branch
        // for a missing capability also passes true.
        if (_checkDefs[i].needs == Needs::Katmai && !_graph.katmai()) _checks[i]->enable(true);
    }
    // Filling the controls while the page is still pristine keeps any notice they send from
    // marking the level custom. A later create skips the refresh, so the record does not replace
    // settings that are not yet committed.
    if (_pristine) {
        refresh();
        _pristine = false;
    }
    return true;
}

bool GraphTabPage::destroy() {
    for (auto& s : _sliders) s->destroy();
    for (auto& c : _checks) c->destroy();
    return PrefPageWnd::destroy();
}

void GraphTabPage::refresh() {
    GraphicsPrefs& p = _graph.prefs();
    for (size_t i = 0; i < _sliderDefs.size(); ++i) _sliders[i]->setPos(p.*_sliderDefs[i].field);
    for (size_t i = 0; i < _checkDefs.size(); ++i) {
        const Check& c = _checkDefs[i];
        SkinButton& b = *_checks[i];
        // These boxes show the record's value whatever the machine offers; the enabled state of a
        // Katmai box was settled in create.
        if (c.needs == Needs::Nothing || c.needs == Needs::Katmai) {
            b.setCheck(p.*c.field ? 1 : 0, false);
        } else if (capable(c.needs)) {
            b.enable(false);
            b.setCheck(p.*c.field ? 1 : 0, false);
        } else {
            // A box for a missing capability is shown cleared, so a later commit stores false in
            // its field even if the record held true.
            b.setCheck(0, false);
            b.enable(true);
        }
    }
}

void GraphTabPage::commit() {
    // A pristine page has not been filled from the current record, so its controls must not
    // overwrite it. The owner also commits pages whose windows a tab change has destroyed, so
    // control values have to outlast their windows.
    if (_pristine) return;
    GraphicsPrefs& p = _graph.prefs();
    for (size_t i = 0; i < _sliderDefs.size(); ++i) p.*_sliderDefs[i].field = _sliders[i]->pos();
    for (size_t i = 0; i < _checkDefs.size(); ++i) p.*_checkDefs[i].field = _checks[i]->isChecked();
}

// Gives null for an id that is not on this page; the page keeps ownership of the control.
SkinSlider* GraphTabPage::slider(int id) {
    for (size_t i = 0; i < _sliderDefs.size(); ++i)
        if (_sliderDefs[i].id == id) return _sliders[i].get();
    return nullptr;
}

SkinButton* GraphTabPage::check(int id) {
    for (size_t i = 0; i < _checkDefs.size(); ++i)
        if (_checkDefs[i].id == id) return _checks[i].get();
    return nullptr;
}

void GraphTabPage::changedByHand() {
    // The pristine test matters while a preset is being shown: the level just chosen must not turn
    // to custom because its values reach the controls.
    if (!_graph.custom() && !_pristine) _graph.markCustom();
}

intptr_t GraphTabPage::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int code = int(uintptr_t(wParam) & 0xFFFF);
    if (message == int(skin::kSliderNotify)) {
        // With UserMoves only the two release codes count as a change; other slider codes are
        // swallowed without effect.
        if (_sliderCustom == SliderCustom::AnyNotice || code == skin::kTrackReleased || code == skin::kThumbReleased)
            changedByHand();
        return 0;
    }
    if (message == int(skin::kButtonNotify)) {
        if (code == skin::kChecked || code == skin::kUnchecked) changedByHand();
        return 0;
    }
    return PrefPageWnd::onMessage(message, wParam, lParam);
}

// --- the display page ----------------------------------------------------------------------------

GraphDisplayWnd::GraphDisplayWnd(GraphWnd& owner)
    : GraphTabPage(owner, "GraphDisplayWnd", kWindowId, {}, {}, SliderCustom::AnyNotice) {}

bool GraphDisplayWnd::load(AppWindow* owner, const std::string& iniFile) {
    // Goes straight to PrefPageWnd, as this page has no sliders or check boxes for GraphTabPage to
    // load.
    PrefPageWnd::load(owner, iniFile);
    const std::string root = shellServices().dataRoot();
    _comboStyle.load(BitmapCache::shared(), root, iniFile, "ResolutionsComboBox");
    _rowLook.load(BitmapCache::shared(), root, iniFile, "ResolutionsItem");
    return true;
}

bool GraphDisplayWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    _combo.createWithStyle(window(), kComboId, &_comboStyle);
    if (_pristine) {
        refresh();
        _pristine = false;
    }
    return true;
}

bool GraphDisplayWnd::destroy() {
    _combo.destroy();
    return PrefPageWnd::destroy();
}

void GraphDisplayWnd::refresh() {
    _modes.fill(DisplayMode{});
    // A negative answer counts as no modes and one above 20 is cut, which keeps the loop below
    // inside _modes and _rows.
    _modeCount = std::clamp(shellServices().getDisplayModes(_modes.data()), 0, kMaxModes);
    const GraphicsPrefs& p = _graph.prefs();
    char text[40];
    std::snprintf(text, sizeof text, "%dx%dx%d", p.width, p.height, p.depth);
    const std::string current = text;
    _combo.setRedraw(false);
    _combo.resetContent();
    _rowModes.clear();
    int match = -1;
    for (int i = 0; i < _modeCount; ++i) {
        const DisplayMode& m = _modes[size_t(i)];
        // Windowed, modes wider than 1024 are left out, so row and mode numbers drift apart. With
        // widths 800, 1280 and 1024, _rowModes becomes {0, 2}: row 1 stands for mode 2.
        if (!p.fullScreen && m.width > 1024) continue;
        SkinItem& row = _rows[_rowModes.size()];
        row.assign(_rowLook);
        std::snprintf(text, sizeof text, "%dx%dx%d", m.width, m.height, m.bpp);
        row.text = text;
        // Width, height and depth must all agree; among equal rows the last one wins.
        if (row.text == current) match = int(_rowModes.size());
        _rowModes.push_back(i);
        _combo.addItem(&row);
    }
    _combo.setRedraw(true);
    // Without a match the former row stays, or row 0 if there was none.
    if (match >= 0) _shown = match;
    else if (_shown < 0 && !_rowModes.empty()) _shown = 0;
    // A shorter list pulls the selection back: row 5 of a list now 3 long becomes 2. An empty list
    // gives -1, and nothing is selected.
    if (_shown >= rowCount()) _shown = rowCount() - 1;
    if (_shown >= 0) _combo.setCurSel(_shown);
}

void GraphDisplayWnd::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    _shown = row;
    _combo.setCurSel(row);
}

void GraphDisplayWnd::commit() {
    if (_pristine) return;
    const int sel = _combo.getCurSel();
    // With no valid selection the record keeps the resolution it had.
    if (sel < 0 || sel >= rowCount()) return;
    const DisplayMode& m = _modes[size_t(_rowModes[size_t(sel)])];
    GraphicsPrefs& p = _graph.prefs();
    p.width = m.width, p.height = m.height, p.depth = m.bpp;
}

intptr_t GraphDisplayWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kComboCommitNotify)) {
        // Only the player's pick closes the list; a selection by the program does not.
        if ((uintptr_t(wParam) & 0xFFFF) == 1) {
            // Remembered so that a refresh without a matching mode can fall back on the player's
            // row.
            _shown = _combo.getCurSel();
            changedByHand();
        }
        return 0;
    }
    if (message == int(skin::kListNotify)) return 0;
    return GraphTabPage::onMessage(message, wParam, lParam);
}

// --- the detail pages ----------------------------------------------------------------------------

using N = GraphTabPage::Needs;

// Only the mesh slider is capped without Katmai, at 4; the texture slider's -1 leaves it free.
GraphTerrainWnd::GraphTerrainWnd(GraphWnd& owner)
    : GraphTabPage(owner, "GraphTerrainWnd", kWindowId,
                   {{"TerrainTexture", 1013, &GraphicsPrefs::terrainBitmapLod, -1},
                    {"TerrainComplexity", 1012, &GraphicsPrefs::terrainMeshLod, 4}},
                   {{"Multitexture", 1011, &GraphicsPrefs::terrainMultitexture, N::AlphaModulation}},
                   SliderCustom::UserMoves) {}

GraphObjectsWnd::GraphObjectsWnd(GraphWnd& owner)
    : GraphTabPage(owner, "GraphObjectsWnd", kWindowId,
                   {{"ObjectDetail", 1088, &GraphicsPrefs::objectsLod, 2},
                    {"ObjectDensity", 1089, &GraphicsPrefs::objectsDensity, 2}},
                   {{"ExternalLoadout", 1090, &GraphicsPrefs::externalStores, N::Nothing},
                    {"MipMap", 1067, &GraphicsPrefs::objectMipMap, N::Mipmaps}},
                   SliderCustom::AnyNotice) {}

// EnvironmentIllumination and TrilinearFiltering treat a lacking machine differently: the first
// keeps showing the record's value, the second is cleared by refresh.
GraphEffectsWnd::GraphEffectsWnd(GraphWnd& owner)
    : GraphTabPage(owner, "GraphEffectsWnd", kWindowId,
                   {{"EffectLevel", 1091, &GraphicsPrefs::specialFxLod, 2},
                    {"CloudLevel", 1092, &GraphicsPrefs::cloudLod, 2}},
                   {{"Shadows", 1093, &GraphicsPrefs::shadows, N::Nothing},
                    {"SpecularHighlight", 1094, &GraphicsPrefs::specularHighlight, N::Nothing},
                    {"ObjectIllumination", 1095, &GraphicsPrefs::objectIllumination, N::Nothing},
                    {"EnvironmentIllumination", 1096, &GraphicsPrefs::environmentIllumination, N::Katmai},
                    {"BilinearFiltering", 1097, &GraphicsPrefs::bilinearFiltering, N::Nothing},
                    {"TrilinearFiltering", 1066, &GraphicsPrefs::trilinearFiltering, N::Trilinear}},
                   SliderCustom::AnyNotice) {}
