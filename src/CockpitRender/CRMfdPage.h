#pragma once
// One MFD page: its picture, its bezel buttons and its layers of live data, drawn in the
// 132-unit design frame (385 for the pod pages).
#include <memory>
#include <string>

#include "CockpitRender/CRMfdItem.h"

class CockpitPanelConfig;

class CRMfdPage : public CRMfdItem {
public:
    static constexpr int kBezelButtons = 20;
    // Bezel button n's rectangle in design units relative to the page.
    static CRRect bezelRect(int n);

    CRMfdPage(const char* pictureName, int designFrame) : _pictureName(pictureName), _frame(designFrame) {}
    ~CRMfdPage() override;

    // The picture from the cockpits folder and the buttons; false when the picture is missing.
    virtual bool load(const CockpitPanelConfig& config);
    virtual bool unload();
    virtual bool drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber);
    virtual bool layout(int x, int y, int width, int height);
    virtual bool drawSurface(plat::surf::Surface*) { return true; }
    virtual bool draw3D(plat::d3d::Device*) { return true; }
    virtual bool drawDC(plat::gfx2d::DC*) { return true; }
    // Whether drawDC draws anything: a page with a GDI layer answers true, so the handler
    // takes the surface's device context (a copy of the whole surface) only for it.
    virtual bool hasDCLayer() const { return false; }

    const std::string& pictureName() const { return _pictureName; }
    plat::surf::Surface* picture() const { return _picture.get(); }
    int designFrame() const { return _frame; }

protected:
    // The help area over the whole page that most pages end their buttons with.
    void addHelpArea();
    // The page's own buttons, made by the base load before the help area.
    virtual void buildButtons(const CockpitPanelConfig&) {}
    // A picture of the cockpits folder ("name.bmp"); null when it cannot be read.
    static std::shared_ptr<plat::surf::Surface> loadPicture(const CockpitPanelConfig& config, const std::string& name,
                                                            uint16_t& width, uint16_t& height);

    std::string _pictureName;
    int _frame;
    std::shared_ptr<plat::surf::Surface> _picture;
    uint16_t _pictureWidth = 0, _pictureHeight = 0;
};
