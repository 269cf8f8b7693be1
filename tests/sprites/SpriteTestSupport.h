/*
 * Fixture in which a test calls start() to bring up renderer and store, writes strips for the
 * store to load, and reads back the log and the recorded draws.
 */
#pragma once
// The renderer up on the recording device with a sprite store over the "models" folder.
#include <gmock/gmock.h>

#include <memory>

#include "../renderer/RendererTestSupport.h"
#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"

class SpriteFixture : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        std::filesystem::create_directories(path("models"));
    }
    void TearDown() override {
        // The store goes before the renderer, whose device its textures need.
        sprites.reset();
        RendererTest::TearDown();
    }
    // extra is placed before [Cheat], so plain keys land in [Render].
    bool start(const std::string& extra = "") {
        if (!startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n" + extra + "[Cheat]\r\nKatmamamya=1\r\n"))
            return false;
        sprites = std::make_unique<CLSprite>("models\\");
        return true;
    }
    // A strip of soft white frames.
    void strip(const std::string& name, int w, int h) {
        imggen::ArgbImage img;
        img.width = w, img.height = h;
        img.pixels.assign(size_t(w) * h, 0x80FFFFFFu);
        std::string bytes;
        // The ending picks the encoding; all other names are written as .pal.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".tga") bytes = imggen::encodeTga32(img);
        else bytes = imggen::encodePal(img);
        write("models/" + name, bytes);
    }
    std::string log() { return read("error.c"); }
    int draws() {
        int n = 0;
        // Counts the recorded lines that begin with "draw ".
        for (const std::string& l : plat::d3d::recorded()) n += l.rfind("draw ", 0) == 0;
        return n;
    }

    std::unique_ptr<CLSprite> sprites;
};
