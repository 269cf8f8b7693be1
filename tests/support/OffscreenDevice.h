#pragma once
// The OpenGL 3D device drawing into a square offscreen surface on the headless profile (Mesa's
// software rasteriser, no display), for tests that read its pixels back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"

struct OffscreenDevice {
    std::shared_ptr<plat::surf::DirectDraw> dd;
    std::shared_ptr<plat::surf::Surface> target;
    std::shared_ptr<plat::d3d::Direct3D> api;
    std::shared_ptr<plat::d3d::Device> device;
    std::shared_ptr<plat::d3d::Viewport> view;
    // False while the machine has no OpenGL 3.3 context (the test skips).
    bool hasGpu = false;

    // Device, one viewport of the whole surface, made current. Call through ASSERT_NO_FATAL_FAILURE.
    void openOffscreenDevice(int size) {
        namespace surf = plat::surf;
        namespace d3d = plat::d3d;
        plat::profile::set(plat::profile::Profile::Headless);
        surf::resetScript();
        d3d::resetScript();
        int32_t r;
        dd = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(dd);
        dd->setCooperativeLevel(nullptr, surf::DDSCL_NORMAL);
        surf::SurfaceDesc d;
        d.width = d.height = size;
        d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_3DDEVICE;
        d.format = surf::formatX888();
        d.formatGiven = true;
        ASSERT_EQ(dd->createSurface(d, target), surf::DD_OK);
        hasGpu = target->gpu() != nullptr;
        if (!hasGpu) return;
        api = d3d::Direct3D::fromDirectDraw(dd, r);
        ASSERT_EQ(api->createDevice(d3d::hardwareDevice().guid, target, device), surf::D3D_OK);
        api->createViewport(view);
        device->addViewport(view);
        device->setCurrentViewport(view.get());
        d3d::ViewportDesc vd;
        vd.width = vd.height = size;
        view->setViewport(vd);
    }

    // Ends the scene and reads the finished picture back, 0xRRGGBB per pixel.
    std::vector<uint32_t> readPicture(int size) {
        namespace surf = plat::surf;
        device->endScene();
        surf::LockInfo li;
        EXPECT_EQ(target->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), surf::DD_OK);
        std::vector<uint32_t> px(size_t(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t v;
                std::memcpy(&v, li.pixels + size_t(y) * li.pitch + size_t(x) * 4, 4);
                px[size_t(y) * size + x] = v & 0xFFFFFF;
            }
        target->unlock();
        return px;
    }
};
