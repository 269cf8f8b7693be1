// The OpenGL 3.3 core backend of the 3D device: contexts (EGL surfaceless when headless, SDL on
// the desktop), GPU images as framebuffer objects, one shader for the fixed-function states the
// renderer uses, textures, clears and presents.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/dbg.h"
#include "platform/video/backend.h"
#include "platform/video/gpu.h"
#include "platform/video/profile.h"

namespace plat::d3d {
// Draws the backend holds back to send with the next ones of the same state go out before
// anything reads, writes or frees what they use.
void flushHeldDraws();
void imageGone(const void* image);
void textureGone(unsigned name);
}  // namespace plat::d3d

namespace plat::gl {

namespace {

struct Context {
    bool ready = false;
    bool failed = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    SDL_GLContext sdl = nullptr;
    SDL_Window* window = nullptr;
    SDL_Window* hidden = nullptr;
    std::string renderer;
    // Only the thread that made the context makes it current again: made current on another,
    // it would be taken from the thread that draws.
    std::thread::id owner;
};

Context& ctx() {
    static Context c;
    return c;
}

bool makeEgl(Context& c) {
    c.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (c.display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(c.display, &major, &minor)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    c.egl = eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    if (c.egl == EGL_NO_CONTEXT) return false;
    return eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.egl);
}

bool makeSdl(Context& c, SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!window) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        c.hidden = SDL_CreateWindow("vexa", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        window = c.hidden;
        if (!window) return false;
    }
    c.sdl = SDL_GL_CreateContext(window);
    if (!c.sdl) return false;
    c.window = window;
    SDL_GL_SetSwapInterval(0);
    return true;
}

}  // namespace


// SDL makes no context current when it destroys the window the context is current on (the
// flight's window closes, or opens again at a new size), and a window made later may have the
// freed one's address: what is current is asked of SDL each time, never remembered. Without a
// window of its own the context draws into its images from a hidden one.
bool makeCurrent(Context& c, SDL_Window* win) {
    if (std::this_thread::get_id() != c.owner) return SDL_GL_GetCurrentContext() == c.sdl;
    SDL_Window* current = SDL_GL_GetCurrentContext() == c.sdl ? SDL_GL_GetCurrentWindow() : nullptr;
    if (win ? current == win : current != nullptr) return true;
    if (!win) {
        if (!c.hidden) c.hidden = SDL_CreateWindow("vexa", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        win = c.hidden;
    }
    if (!win || SDL_GL_MakeCurrent(win, c.sdl) != 0) {
        plat::dbg::debugOut(std::string("3D device: the GL context could not be made current: ") + SDL_GetError() + "\n");
        return false;
    }
    c.window = win;
    return true;
}

bool hasCurrent() {
    Context& c = ctx();
    if (!c.ready) return false;
    // While the video layer is up, objects of a closed window's draws are still deleted.
    if (c.sdl) return SDL_GL_GetCurrentContext() != nullptr || (SDL_WasInit(SDL_INIT_VIDEO) && makeCurrent(c, nullptr));
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool ensureContext(void* nativeWindow) {
    Context& c = ctx();
    SDL_Window* win = static_cast<SDL_Window*>(nativeWindow);
    if (c.ready) {
        if (c.sdl) return makeCurrent(c, win);
        return eglGetCurrentContext() == c.egl || eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.egl);
    }
    if (c.failed) return false;
    const bool desktop = plat::profile::current() == plat::profile::Profile::Desktop;
    const bool ok = desktop ? makeSdl(c, win) : makeEgl(c);
    if (!ok || epoxy_gl_version() < 33) {
        plat::dbg::debugOut("3D device: no OpenGL 3.3 context\n");
        c.failed = true;
        return false;
    }
    c.ready = true;
    c.owner = std::this_thread::get_id();
    const GLubyte* r = glGetString(GL_RENDERER);
    c.renderer = r ? reinterpret_cast<const char*>(r) : "unknown";
    return true;
}

const char* rendererName() { return ctx().ready ? ctx().renderer.c_str() : "none"; }

class FboImage : public surf::GpuImage {
public:
    FboImage(int w, int h) : _w(w), _h(h) {
        glGenTextures(1, &_colour);
        glBindTexture(GL_TEXTURE_2D, _colour);
        // Given in the order every read and write of it uses (and the X server's), the driver
        // keeps it so, and neither side converts.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenRenderbuffers(1, &_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~FboImage() override {
        plat::d3d::imageGone(static_cast<surf::GpuImage*>(this));
        if (!hasCurrent()) return;
        glDeleteFramebuffers(1, &_fbo);
        glDeleteRenderbuffers(1, &_depth);
        glDeleteTextures(1, &_colour);
    }

    void bind() { glBindFramebuffer(GL_FRAMEBUFFER, _fbo); }

    // Rows of the framebuffer are kept top row first, so a read-back needs no flip.
    void download(surf::Surface& s, int top, int bottom) override {
        top = std::clamp(top, 0, _h), bottom = std::clamp(bottom, top, _h);
        if (bottom == top || !ensureContext(nullptr)) return;
        plat::d3d::flushHeldDraws();
        const int rows = bottom - top;
        _rgba.resize(size_t(_w) * rows);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, top, _w, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, _rgba.data());
        const surf::PixelFormat& f = s.desc().format;
        uint8_t* dst = s.cpu().data() + size_t(top) * s.desc().pitch;
        const int pitch = s.desc().pitch;
        if (f.bits == 32 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) {
            for (int y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * pitch, _rgba.data() + size_t(y) * _w, size_t(_w) * 4);
            return;
        }
        const auto to = surf::Converter::of(f);
        const int bytes = surf::bytesPerPixel(f);
        for (int y = 0; y < rows; ++y) to->packRow(_rgba.data() + size_t(y) * _w, dst + size_t(y) * pitch, bytes, _w);
    }

    void upload(const surf::Surface& s, int top, int bottom) override {
        top = std::clamp(top, 0, _h), bottom = std::clamp(bottom, top, _h);
        if (bottom == top || !ensureContext(nullptr)) return;
        plat::d3d::flushHeldDraws();
        const int rows = bottom - top;
        _rgba.resize(size_t(_w) * rows);
        const surf::PixelFormat& f = s.desc().format;
        const int pitch = s.desc().pitch;
        const uint8_t* src = const_cast<surf::Surface&>(s).cpu().data() + size_t(top) * pitch;
        const auto from = surf::Converter::of(f);
        const int bytes = surf::bytesPerPixel(f);
        for (int y = 0; y < rows; ++y) {
            uint32_t* out = _rgba.data() + size_t(y) * _w;
            if (f.bits == 32) {
                std::memcpy(out, src + size_t(y) * pitch, size_t(_w) * 4);
                for (int x = 0; x < _w; ++x) out[x] |= 0xFF000000u;
            } else {
                from->unpackRow(src + size_t(y) * pitch, bytes, out, _w);
            }
        }
        glBindTexture(GL_TEXTURE_2D, _colour);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, _w, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, _rgba.data());
    }

    bool present(const ui::Rect& src, void* nativeWindow) override {
        SDL_Window* win = static_cast<SDL_Window*>(nativeWindow);
        if (!ensureContext(win) || !ctx().sdl) return false;
        plat::d3d::flushHeldDraws();
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(win, &ww, &wh);
        if (src.width() == ww && src.height() == wh && putImage(win, src)) return true;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // The image's first row is its top; the window's first GL row is its bottom.
        glBlitFramebuffer(src.left, src.top, src.right, src.bottom, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(win);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        return true;
    }

    int width() const { return _w; }
    int height() const { return _h; }

private:
    // A picture of the window's own size goes to the X server as it is read back (a window of
    // 24 bits: the alpha the image holds is not the window's): on a software
    // rasteriser the copy into the window's buffer is a textured quad over the whole window and
    // the swap a second copy, about two milliseconds a frame at 800x600 on one processor. False
    // where the window is not an X window whose pixels are words in our order.
    bool putImage(SDL_Window* win, const ui::Rect& src) {
        XTarget& t = xTarget(win);
        if (!t.display) return false;
        const int w = src.width(), h = src.height();
        _rgba.resize(size_t(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(src.left, src.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, _rgba.data());
        XImage* img = XCreateImage(t.display, t.visual, unsigned(t.depth), ZPixmap, 0, reinterpret_cast<char*>(_rgba.data()),
                                   unsigned(w), unsigned(h), 32, w * 4);
        if (!img) return false;
        const bool fits = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
        if (fits) {
            XPutImage(t.display, t.window, t.gc, img, 0, 0, 0, 0, unsigned(w), unsigned(h));
            XFlush(t.display);
        }
        img->data = nullptr;  // ours
        XDestroyImage(img);
        return fits;
    }

    // The X side of the window last shown in, asked of the server once.
    struct XTarget {
        Window window = 0;
        Display* display = nullptr;  // null: not an X window that takes our pixels
        Visual* visual = nullptr;
        int depth = 0;
        GC gc = nullptr;
    };
    static XTarget& xTarget(SDL_Window* win) {
        static XTarget t;
        static Display* gcDisplay = nullptr;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) {
            t.window = 0, t.display = nullptr;
            return t;
        }
        if (t.window == info.info.x11.window && gcDisplay == info.info.x11.display) return t;
        if (t.gc && gcDisplay == info.info.x11.display) XFreeGC(gcDisplay, t.gc);
        t = XTarget{};
        t.window = info.info.x11.window;
        gcDisplay = info.info.x11.display;
        XWindowAttributes a;
        if (!XGetWindowAttributes(gcDisplay, t.window, &a) || !a.visual || a.depth != 24 ||
            a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF ||
            ImageByteOrder(gcDisplay) != LSBFirst)
            return t;
        t.gc = XCreateGC(gcDisplay, t.window, 0, nullptr);
        if (!t.gc) return t;
        t.display = gcDisplay;
        t.visual = a.visual;
        t.depth = a.depth;
        return t;
    }

    int _w, _h;
    GLuint _fbo = 0, _colour = 0, _depth = 0;
    std::vector<uint32_t> _rgba;
};

std::unique_ptr<surf::GpuImage> createImage(int width, int height) {
    if (!ctx().ready || !ensureContext(nullptr)) return nullptr;
    return std::make_unique<FboImage>(width, height);
}

// What the X server holds for the window, so that the test sees what a player would.
bool readWindow(void* nativeWindow, int width, int height, std::vector<uint32_t>& out) {
    SDL_Window* win = static_cast<SDL_Window*>(nativeWindow);
    if (!win) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);
    XImage* img = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height),
                            AllPlanes, ZPixmap);
    if (!img) return false;
    out.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    return true;
}

}  // namespace plat::gl

namespace plat::d3d {

namespace {

// A texture's addressing, the same both ways.
GLint wrapMode(uint32_t address) {
    return address == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
           : address == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                           : GL_REPEAT;
}

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUV;
layout(location = 5) in vec2 aUV2;
uniform int uMode;            // 0 lit by the device, 1 coloured vertices, 2 pre-transformed
uniform mat4 uWorld, uView, uProj;
uniform vec2 uTarget;
uniform vec2 uViewScale;     // the viewport's projection scales against its half sides
uniform vec4 uAmbient;
uniform int uHasDirectional;
uniform vec3 uLightDir;
uniform vec4 uLightColour;
uniform int uPointCount;
uniform vec4 uPointPos[63];
uniform vec4 uPointColour[63];
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform int uSpecular;
uniform int uFog;
uniform float uFogStart, uFogEnd;
out vec4 vDiffuse;
flat out vec4 vDiffuseFlat;
out vec4 vSpecular;
out vec2 vUV;
out vec2 vUV2;
out float vFog;
void main() {
    vUV = aUV;
    vUV2 = aUV2;
    vec4 diffuse = aDiffuse;
    vec4 specular = vec4(aSpecular.rgb, aSpecular.a);
    float fog = 1.0;
    if (uMode == 2) {
        float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
        vec2 ndc = vec2(aPos.x / uTarget.x * 2.0 - 1.0, aPos.y / uTarget.y * 2.0 - 1.0);
        gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);
        fog = aSpecular.a;  // the fog factor of pre-transformed vertices
    } else {
        vec4 world = uWorld * vec4(aPos.xyz, 1.0);
        vec4 eye = uView * world;
        vec4 clip = uProj * eye;
        gl_Position = vec4(clip.x * uViewScale.x, -clip.y * uViewScale.y, 2.0 * clip.z - clip.w, clip.w);
        if (uFog != 0) fog = clamp((uFogEnd - eye.z) / max(uFogEnd - uFogStart, 1e-6), 0.0, 1.0);
        if (uMode == 0) {
            vec3 n = normalize((uView * uWorld * vec4(aNormal, 0.0)).xyz);
            vec3 lit = uMatEmissive.rgb + uAmbient.rgb * uMatAmbient.rgb;
            vec3 spec = vec3(0.0);
            vec3 toEye = normalize(-eye.xyz);
            if (uHasDirectional != 0) {
                vec3 l = normalize(-(uView * vec4(uLightDir, 0.0)).xyz);
                float d = max(dot(n, l), 0.0);
                lit += d * uLightColour.rgb * uMatDiffuse.rgb;
                if (uSpecular != 0 && uMatPower > 0.0 && d > 0.0)
                    spec += pow(max(dot(n, normalize(l + toEye)), 0.0), uMatPower) * uLightColour.rgb * uMatSpecular.rgb;
            }
            for (int i = 0; i < uPointCount; ++i) {
                vec3 p = (uView * vec4(uPointPos[i].xyz, 1.0)).xyz;
                vec3 dl = p - eye.xyz;
                float dist = length(dl);
                if (dist > uPointPos[i].w) continue;
                lit += max(dot(n, dl / max(dist, 1e-6)), 0.0) * uPointColour[i].rgb * uMatDiffuse.rgb;
            }
            diffuse = vec4(clamp(lit, 0.0, 1.0), uMatDiffuse.a);
            specular = vec4(clamp(spec, 0.0, 1.0), 1.0);
        }
    }
    vDiffuse = diffuse;
    vDiffuseFlat = diffuse;
    vSpecular = specular;
    vFog = fog;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
flat in vec4 vDiffuseFlat;
in vec4 vSpecular;
in vec2 vUV;
in vec2 vUV2;
in float vFog;
uniform int uFlat;
uniform int uTexture;
uniform int uBlendMode;   // texture map blend
uniform int uColourKey;
uniform int uSpecular;
uniform int uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform int uFogOn;
uniform vec3 uFogColour;
uniform sampler2D uTex;
uniform int uStage1Op;      // 0 off, else the stage's colour operation
uniform int uStage1Arg1;
uniform int uStage1Arg2;
uniform sampler2D uTex1;
out vec4 fragColour;
vec3 stageArg(int a, vec3 current, vec3 diffuse, vec3 tex) {
    if (a == 0) return diffuse;
    if (a == 2) return tex;
    return current;
}
bool passes(float a, int f, float ref) {
    if (f == 1) return false;
    if (f == 2) return a < ref;
    if (f == 3) return a == ref;
    if (f == 4) return a <= ref;
    if (f == 5) return a > ref;
    if (f == 6) return a != ref;
    if (f == 7) return a >= ref;
    return true;
}
void main() {
    vec4 c = uFlat != 0 ? vDiffuseFlat : vDiffuse;
    if (uTexture != 0) {
        vec4 t = texture(uTex, vUV);
        if (uColourKey != 0 && t.a == 0.0) discard;
        if (uBlendMode == 1 || uBlendMode == 7) c = t;                      // decal, copy
        else if (uBlendMode == 3) c = vec4(mix(c.rgb, t.rgb, t.a), c.a);    // decal alpha
        else if (uBlendMode == 8) c = vec4(c.rgb + t.rgb, c.a * t.a);       // add
        else if (uBlendMode == 2) c = vec4(c.rgb * t.rgb, t.a < 1.0 ? t.a : c.a);
        else c = c * t;                                                     // modulate alpha
    }
    if (uStage1Op != 0) {
        vec3 d = (uFlat != 0 ? vDiffuseFlat : vDiffuse).rgb;
        vec3 t1 = texture(uTex1, vUV2).rgb;
        vec3 a1 = stageArg(uStage1Arg1, c.rgb, d, t1), a2 = stageArg(uStage1Arg2, c.rgb, d, t1);
        if (uStage1Op == 2) c.rgb = a1;                                            // select arg 1
        else if (uStage1Op == 3) c.rgb = a2;                                       // select arg 2
        else if (uStage1Op == 4) c.rgb = a1 * a2;                                  // modulate
        else if (uStage1Op == 5) c.rgb = min(a1 * a2 * 2.0, vec3(1.0));            // modulate 2x
        else if (uStage1Op == 6) c.rgb = min(a1 * a2 * 4.0, vec3(1.0));            // modulate 4x
        else if (uStage1Op == 7) c.rgb = min(a1 + a2, vec3(1.0));                  // add
        else if (uStage1Op == 8) c.rgb = clamp(a1 + a2 - 0.5, 0.0, 1.0);           // add signed
    }
    if (uSpecular != 0) c.rgb = min(c.rgb + vSpecular.rgb, vec3(1.0));
    float a255 = floor(c.a * 255.0 + 0.5);
    if (uAlphaTest != 0 && !passes(a255, uAlphaFunc, uAlphaRef)) discard;
    if (uFogOn != 0) c.rgb = mix(uFogColour, c.rgb, clamp(vFog, 0.0, 1.0));
    fragColour = c;
}
)";

GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        plat::dbg::debugOut(std::string("shader: ") + log + "\n");
    }
    return s;
}

Colour unpack(uint32_t argb) {
    return Colour{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                  float(argb >> 24) / 255.0f};
}

GLenum blendFactor(uint32_t b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

GLenum depthFunc(uint32_t f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum primitive(PrimitiveType t) {
    switch (t) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLE_FAN;
    }
}

std::atomic<int> g_liveTextures{0};

class GlTexture : public GpuTexture {
public:
    GlTexture() {
        glGenTextures(1, &name);
        ++g_liveTextures;
    }
    ~GlTexture() override {
        textureGone(name);
        --g_liveTextures;
        if (plat::gl::hasCurrent()) glDeleteTextures(1, &name);
    }
    GLuint name = 0;
    uint32_t version = ~0u;
    // The sizes of the levels the GL copy holds: a new version of the same sizes (the cockpit's
    // drawing, each frame) is written into them rather than into new storage the driver
    // allocates and the system clears page by page.
    std::vector<std::pair<int, int>> levels;
    // False when every texel of every level is opaque: then the colour key discards nothing, and
    // the program that leaves its test out lets the rasteriser test depth before it shades.
    bool transparent = true;
};

// A stage's texture as a draw binds it: kept with held draws, so that they need nothing of the
// texture object when they go out.
struct BoundTexture {
    GLuint name = 0;
    bool transparent = true;
    GLint mag = GL_NEAREST, min = GL_NEAREST, wrap = GL_REPEAT;
    float bias = 0;
};

struct Prepared {
    bool textured = false;
    int op1 = 0;
    BoundTexture t0, t1;
};

class GlBackend;
std::vector<GlBackend*>& backends() {
    static std::vector<GlBackend*> all;
    return all;
}

class GlBackend : public Backend {
public:
    GlBackend() {
        backends().push_back(this);
        // The driver takes a new store for each draw's vertices: without these the C library hands
        // those pages back to the system at each free and faults them in again at the next draw.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ibo);
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        const GLsizei stride = sizeof(GVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GVertex, nx)));
        // ARGB in a little-endian word is B, G, R, A in memory.
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GVertex, diffuse)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GVertex, specular)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GVertex, u)));
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GVertex, u2)));
        glBindVertexArray(0);
    }
    ~GlBackend() override {
        std::erase(backends(), this);
        if (!plat::gl::hasCurrent()) return;
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ibo);
        glDeleteVertexArrays(1, &_vao);
        for (auto& v : _variants) glDeleteProgram(v.second.id);
    }

    void clear(Surface& target, const std::vector<ui::Rect>& rects, uint32_t flags, uint32_t colour, float z) override {
        flush();
        bindTarget(target);
        const Colour c = unpack(colour);
        glClearColor(c.r, c.g, c.b, c.a);
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        GLbitfield bits = 0;
        if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
        if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
        for (const ui::Rect& r : rects) {
            glScissor(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
            glClear(bits);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    // Triangles drawn one call after another with the same state go out as one draw: a software
    // rasteriser's cost of a draw is mostly its state, and the terrain and the models draw many
    // small meshes in a row with one texture. The order of the triangles stays.
    void draw(Surface& target, const DrawCall& c) override {
        if (c.vertices.empty()) return;
        const bool triangles =
            c.type == D3DPT_TRIANGLELIST || c.type == D3DPT_TRIANGLESTRIP || c.type == D3DPT_TRIANGLEFAN;
        if (triangles && _held.active && joins(target, c) && append(c)) return;
        flush();
        bindTarget(target);
        const Prepared p = prepare(*c.state);
        if (!triangles) {
            issue(target, c, p);
            return;
        }
        Held& h = _held;
        h.target = &target;
        h.image = target.gpu();
        h.state = *c.state;
        for (int i = 0; i < 2; ++i) h.versions[i] = c.state->texture[i] ? c.state->texture[i]->version() : 0;
        h.prepared = p;
        h.call.type = D3DPT_TRIANGLELIST;
        h.call.fvf = c.fvf;
        h.call.state = &h.state;
        h.call.viewport = c.viewport;
        h.call.hasDirectional = c.hasDirectional;
        h.call.directional = c.directional;
        h.call.points = c.points;
        h.call.material = c.material;
        h.call.vertices.clear();
        h.call.indices.clear();
        h.active = append(c);
        if (!h.active) issue(target, c, p);
    }

    void flush() {
        if (!_held.active) return;
        _held.active = false;
        issue(*_held.target, _held.call, _held.prepared);
    }
    void dropFor(const void* image) {
        if (_held.active && _held.image == image) _held.active = false;
    }
    void flushFor(GLuint name) {
        if (_held.active && (_held.prepared.t0.name == name || _held.prepared.t1.name == name)) flush();
    }

private:
    struct Held {
        bool active = false;
        Surface* target = nullptr;
        const void* image = nullptr;
        DrawState state;
        uint32_t versions[2] = {0, 0};
        Prepared prepared;
        DrawCall call{};
    };

    template <class T>
    static bool same(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    bool joins(const Surface& target, const DrawCall& c) const {
        const Held& h = _held;
        const DrawState& s = *c.state;
        if (&target != h.target || target.gpu() != h.image || c.fvf != h.call.fvf) return false;
        if (!same(s.rs, h.state.rs) || !same(s.ls, h.state.ls) || !same(s.tss, h.state.tss) ||
            !same(s.world, h.state.world) || !same(s.view, h.state.view) || !same(s.projection, h.state.projection))
            return false;
        for (int i = 0; i < 2; ++i)
            if (s.texture[i] != h.state.texture[i] || (s.texture[i] && s.texture[i]->version() != h.versions[i]))
                return false;
        if (!same(c.viewport, h.call.viewport) || c.hasDirectional != h.call.hasDirectional ||
            (c.hasDirectional && !same(c.directional, h.call.directional)) || !same(c.material, h.call.material) ||
            c.points.size() != h.call.points.size())
            return false;
        for (size_t i = 0; i < c.points.size(); ++i)
            if (!same(c.points[i], h.call.points[i])) return false;
        return true;
    }

    // The draw's triangles as a list after those held, each with the vertex order (and so the
    // winding and the last, flat-shading vertex) it has in its strip or fan. False when the
    // indices would not fit 16 bits.
    bool append(const DrawCall& c) {
        DrawCall& h = _held.call;
        const size_t base = h.vertices.size();
        const size_t n = c.vertices.size();
        if (base + n > 0xFFFF) return false;
        h.vertices.insert(h.vertices.end(), c.vertices.begin(), c.vertices.end());
        auto at = [&](size_t k) { return uint16_t(base + (c.indices.empty() ? k : c.indices[k])); };
        const size_t count = c.indices.empty() ? n : c.indices.size();
        if (c.type == D3DPT_TRIANGLELIST) {
            for (size_t k = 0; k + 3 <= count; k += 3)
                h.indices.insert(h.indices.end(), {at(k), at(k + 1), at(k + 2)});
        } else if (c.type == D3DPT_TRIANGLESTRIP) {
            for (size_t k = 0; k + 2 < count; ++k) {
                if (k % 2 == 0) h.indices.insert(h.indices.end(), {at(k), at(k + 1), at(k + 2)});
                else h.indices.insert(h.indices.end(), {at(k + 1), at(k), at(k + 2)});
            }
        } else {
            for (size_t k = 1; k + 1 < count; ++k) h.indices.insert(h.indices.end(), {at(0), at(k), at(k + 1)});
        }
        return true;
    }

    // Uploads what the draw's textures lack and works out how each is bound.
    Prepared prepare(const DrawState& s) {
        Prepared p;
        p.textured = hasTexture(s);
        if (p.textured) p.t0 = stage0Texture(s);
        p.op1 = stage1Op(s);
        if (p.op1 && s.texture[1] && s.texture[1]->surface()) p.t1 = stage1Texture(s);
        return p;
    }

    static void apply(int unit, const BoundTexture& t) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, t.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrap);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, t.bias);
        if (unit != 0) glActiveTexture(GL_TEXTURE0);
    }

    void issue(Surface& target, const DrawCall& c, const Prepared& p) {
        ++backendCounts().backendDraws;
        bindTarget(target);
        const DrawState& s = *c.state;
        const bool pre = (c.fvf & D3DFVF_XYZRHW) != 0;
        const int mode = pre ? 2 : ((c.fvf & D3DFVF_DIFFUSE) ? 1 : 0);
        const bool fogOn = s.rs[D3DRENDERSTATE_FOGENABLE] != 0 &&
                           (pre ? fogsSomeVertex(c) : s.ls[D3DLIGHTSTATE_FOGMODE] == D3DFOG_LINEAR);
        const bool textured = p.textured;
        if (textured) apply(0, p.t0);
        const int op1 = p.op1;
        // Where every fragment leaves at full alpha, a test that always passes and a blend that
        // keeps the source are left out: the picture is the same, and a program without the
        // discard lets the rasteriser test depth before it shades.
        const bool opaque = opaqueFragments(c, mode, textured && p.t0.transparent);
        const bool alphaTest = s.rs[D3DRENDERSTATE_ALPHATESTENABLE] && !alphaTestPasses(s, opaque);
        const bool blend = s.rs[D3DRENDERSTATE_ALPHABLENDENABLE] && !(opaque && blendKeepsSource(s));
        const int keyed[kKeyed] = {mode,
                                   c.hasDirectional ? 1 : 0,
                                   s.rs[D3DRENDERSTATE_SPECULARENABLE] && addsSpecular(c, mode) ? 1 : 0,
                                   fogOn && !pre ? 1 : 0,
                                   fogOn ? 1 : 0,
                                   s.rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0,
                                   s.rs[D3DRENDERSTATE_COLORKEYENABLE] && textured && p.t0.transparent ? 1 : 0,
                                   alphaTest ? 1 : 0,
                                   alphaTest ? switchValue(s.rs[D3DRENDERSTATE_ALPHAFUNC]) : 0,
                                   switchValue(s.rs[D3DRENDERSTATE_TEXTUREMAPBLEND]),
                                   textured ? 1 : 0,
                                   op1,
                                   switchValue(s.tss[1][D3DTSS_COLORARG1]),
                                   switchValue(s.tss[1][D3DTSS_COLORARG2])};
        use(keyed);
        uniformMatrix("uWorld", s.world);
        uniformMatrix("uView", s.view);
        uniformMatrix("uProj", s.projection);
        glUniform2f(loc("uTarget"), float(target.width()), float(target.height()));
        const ViewportDesc& vp = c.viewport;
        glUniform2f(loc("uViewScale"), vp.scaleX > 0 && vp.width > 0 ? vp.scaleX / (0.5f * float(vp.width)) : 1.0f,
                    vp.scaleY > 0 && vp.height > 0 ? vp.scaleY / (0.5f * float(vp.height)) : 1.0f);
        const Colour amb = unpack(s.ls[D3DLIGHTSTATE_AMBIENT]);
        glUniform4f(loc("uAmbient"), amb.r, amb.g, amb.b, 1);
        if (c.hasDirectional) {
            glUniform3f(loc("uLightDir"), c.directional.direction.x, c.directional.direction.y, c.directional.direction.z);
            glUniform4f(loc("uLightColour"), c.directional.colour.r, c.directional.colour.g, c.directional.colour.b, 1);
        }
        std::vector<float> pos, col;
        for (const LightDesc& p : c.points) {
            pos.insert(pos.end(), {p.position.x, p.position.y, p.position.z, p.range > 0 ? p.range : 1e30f});
            col.insert(col.end(), {p.colour.r, p.colour.g, p.colour.b, 1});
        }
        uniform1i("uPointCount", int(c.points.size()));
        if (!c.points.empty()) {
            glUniform4fv(loc("uPointPos"), GLsizei(c.points.size()), pos.data());
            glUniform4fv(loc("uPointColour"), GLsizei(c.points.size()), col.data());
        }
        const MaterialDesc& m = c.material;
        glUniform4f(loc("uMatDiffuse"), m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
        glUniform4f(loc("uMatAmbient"), m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
        glUniform4f(loc("uMatSpecular"), m.specular.r, m.specular.g, m.specular.b, m.specular.a);
        glUniform4f(loc("uMatEmissive"), m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
        glUniform1f(loc("uMatPower"), m.power);
        float fs, fe;
        std::memcpy(&fs, &s.ls[D3DLIGHTSTATE_FOGSTART], 4);
        std::memcpy(&fe, &s.ls[D3DLIGHTSTATE_FOGEND], 4);
        glUniform1f(loc("uFogStart"), fs);
        glUniform1f(loc("uFogEnd"), fe);
        const Colour fc = unpack(s.rs[D3DRENDERSTATE_FOGCOLOR]);
        glUniform3f(loc("uFogColour"), fc.r, fc.g, fc.b);
        glUniform1f(loc("uAlphaRef"), float(s.rs[D3DRENDERSTATE_ALPHAREF] & 0xFF));
        uniform1i("uTex", 0);
        if (op1 && p.t1.name) apply(1, p.t1);
        uniform1i("uTex1", 1);

        // Fixed-function states.
        if (s.rs[D3DRENDERSTATE_ZENABLE]) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(depthFunc(s.rs[D3DRENDERSTATE_ZFUNC]));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(s.rs[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        // Slope-scaled too, so that the bias holds at grazing angles where depths crowd.
        if (const auto bias = int32_t(s.rs[D3DRENDERSTATE_ZBIAS]); bias != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-float(bias), -float(bias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (blend) {
            glEnable(GL_BLEND);
            glBlendFunc(blendFactor(s.rs[D3DRENDERSTATE_SRCBLEND]), blendFactor(s.rs[D3DRENDERSTATE_DESTBLEND]));
        } else {
            glDisable(GL_BLEND);
        }
        // Screen triangles are culled by their winding on the screen, whose rows run downwards.
        const uint32_t cull = s.rs[D3DRENDERSTATE_CULLMODE];
        if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        const uint32_t fill = s.rs[D3DRENDERSTATE_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_WIREFRAME ? GL_LINE : (fill == D3DFILL_POINT ? GL_POINT : GL_FILL));
        if (pre) {
            glViewport(0, 0, target.width(), target.height());
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
        } else {
            glViewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
            glDisable(GL_SCISSOR_TEST);
        }
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.vertices.size() * sizeof(GVertex)), c.vertices.data(), GL_STREAM_DRAW);
        if (c.indices.empty()) {
            glDrawArrays(primitive(c.type), 0, GLsizei(c.vertices.size()));
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(c.indices.size() * 2), c.indices.data(), GL_STREAM_DRAW);
            glDrawElements(primitive(c.type), GLsizei(c.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

private:
    void bindTarget(Surface& target) {
        plat::gl::ensureContext(nullptr);
        target.syncToGpu();
        if (auto* img = static_cast<plat::gl::FboImage*>(target.gpu())) img->bind();
    }

    // Each combination of the switches below gets a program of its own with the switches as
    // constants: a software rasteriser runs every branch of one shader for all of them otherwise.
    static constexpr int kKeyed = 14;
    static constexpr const char* kKeyedNames[kKeyed] = {
        "uMode", "uHasDirectional", "uSpecular", "uFog", "uFogOn", "uFlat", "uColourKey",
        "uAlphaTest", "uAlphaFunc", "uBlendMode", "uTexture", "uStage1Op", "uStage1Arg1", "uStage1Arg2"};

    using VariantKey = std::array<uint8_t, kKeyed>;
    struct Variant {
        GLuint id = 0;
        std::map<std::string, GLint> locations;
    };

    // Each switch is declared alone on its line ("uniform int uX;") in at least one shader.
    static std::string specialise(const char* source, const int* keyed) {
        std::string out = source;
        for (int i = 0; i < kKeyed; ++i) {
            const std::string decl = std::string("uniform int ") + kKeyedNames[i] + ";";
            const size_t at = out.find(decl);
            if (at == std::string::npos) continue;
            out.replace(at, decl.size(), std::string("const int ") + kKeyedNames[i] + " = " + std::to_string(keyed[i]) + ";");
        }
        return out;
    }

    void use(const int* keyed) {
        // Every switch fits a byte; a key of them all, as a number, would not fit 64 bits.
        VariantKey key{};
        for (int i = 0; i < kKeyed; ++i) key[size_t(i)] = uint8_t(keyed[i] & 0xFF);
        auto it = _variants.find(key);
        if (it == _variants.end()) {
            Variant v;
            v.id = glCreateProgram();
            GLuint vs = compile(GL_VERTEX_SHADER, specialise(kVertexShader, keyed).c_str());
            GLuint fs = compile(GL_FRAGMENT_SHADER, specialise(kFragmentShader, keyed).c_str());
            glAttachShader(v.id, vs);
            glAttachShader(v.id, fs);
            glLinkProgram(v.id);
            glDeleteShader(vs);
            glDeleteShader(fs);
            ++backendCounts().programsBuilt;
            it = _variants.emplace(key, std::move(v)).first;
        }
        _current = &it->second;
        glUseProgram(_current->id);
    }

    GLint loc(const char* name) {
        auto& locations = _current->locations;
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        const GLint l = glGetUniformLocation(_current->id, name);
        ++backendCounts().uniformLookups;
        locations[name] = l;
        return l;
    }

    // True when the shader's alpha comes out 1 for every fragment: the alpha it starts from (the
    // vertices' or the material's) is full and the texture, where its alpha counts, has no
    // transparent texel. Only the first stage sets alpha.
    static bool opaqueFragments(const DrawCall& c, int mode, bool transparentTexture) {
        if (transparentTexture) return false;
        if (mode == 0) return c.material.diffuse.a >= 1.0f;
        for (const GVertex& v : c.vertices)
            if ((v.diffuse >> 24) != 0xFF) return false;
        return true;
    }

    // The alpha test as the shader makes it, on the alpha every fragment has when it is known.
    static bool alphaTestPasses(const DrawState& s, bool opaque) {
        const uint32_t f = s.rs[D3DRENDERSTATE_ALPHAFUNC];
        const float ref = float(s.rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
        if (f == D3DCMP_ALWAYS || (f == D3DCMP_GREATEREQUAL && ref <= 0.0f)) return true;
        if (!opaque) return false;
        const float a = 255.0f;
        switch (f) {
            case D3DCMP_LESS: return a < ref;
            case D3DCMP_EQUAL: return a == ref;
            case D3DCMP_LESSEQUAL: return a <= ref;
            case D3DCMP_GREATER: return a > ref;
            case D3DCMP_NOTEQUAL: return a != ref;
            case D3DCMP_GREATEREQUAL: return a >= ref;
            case D3DCMP_NEVER: return false;
            default: return true;  // the shader's default case passes
        }
    }

    // Vertices that bring their own colours add their specular colour only where it is not
    // black; without it the program leaves out a colour to interpolate and add (the ground's
    // blocks carry none).
    static bool addsSpecular(const DrawCall& c, int mode) {
        if (mode == 0) return true;
        for (const GVertex& v : c.vertices)
            if ((v.specular & 0x00FFFFFFu) != 0) return true;
        return false;
    }

    // Screen-space vertices carry their fog factor in their specular alpha: where every one is
    // full the fog leaves the colour as it is (the sky's bands, the panel's own drawing).
    static bool fogsSomeVertex(const DrawCall& c) {
        for (const GVertex& v : c.vertices)
            if ((v.specular >> 24) != 0xFF) return true;
        return false;
    }

    // With a source alpha of 1 these blends leave the source's colour.
    static bool blendKeepsSource(const DrawState& s) {
        const uint32_t src = s.rs[D3DRENDERSTATE_SRCBLEND], dst = s.rs[D3DRENDERSTATE_DESTBLEND];
        return (src == D3DBLEND_SRCALPHA || src == D3DBLEND_ONE) && (dst == D3DBLEND_INVSRCALPHA || dst == D3DBLEND_ZERO);
    }

    // Any value past the shader's cases acts as its default case; 255 stands for all of them.
    static int switchValue(uint32_t v) { return v < 255 ? int(v) : 255; }

    static bool hasTexture(const DrawState& s) { return s.texture[0] && s.texture[0]->surface(); }
    // The second stage's operation, or 0 when it adds nothing (disabled, unset, or wanting a
    // texture that is not there).
    static int stage1Op(const DrawState& s) {
        const auto& st = s.tss[1];
        const uint32_t op = st[D3DTSS_COLOROP];
        if (op <= D3DTOP_DISABLE || op > D3DTOP_ADDSIGNED) return 0;
        const bool wantsTexture = st[D3DTSS_COLORARG1] == D3DTA_TEXTURE ||
                                  (op != D3DTOP_SELECTARG1 && st[D3DTSS_COLORARG2] == D3DTA_TEXTURE);
        if ((!s.texture[1] || !s.texture[1]->surface()) && wantsTexture) return 0;
        return int(op);
    }
    void uniform1i(const char* name, int v) { glUniform1i(loc(name), v); }
    void uniformMatrix(const char* name, const Matrix& m) { glUniformMatrix4fv(loc(name), 1, GL_FALSE, m.data()); }

    // Stage 0 combines by the texture map blend state; stage 1 by its own colour operation.
    BoundTexture stage0Texture(const DrawState& s) {
        Texture* t = s.texture[0];
        BoundTexture b = upload(*t);
        const uint32_t mag = s.rs[D3DRENDERSTATE_TEXTUREMAG], min = s.rs[D3DRENDERSTATE_TEXTUREMIN];
        const bool mip = t->surface()->attached(surf::DDSCAPS_MIPMAP) != nullptr;
        auto minFilter = [&](uint32_t f) -> GLint {
            switch (f) {
                case D3DFILTER_NEAREST: return GL_NEAREST;
                case D3DFILTER_LINEAR: return GL_LINEAR;
                case D3DFILTER_MIPNEAREST: return mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
                case D3DFILTER_MIPLINEAR: return mip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
                case D3DFILTER_LINEARMIPNEAREST: return mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
                case D3DFILTER_LINEARMIPLINEAR: return mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
                default: return GL_NEAREST;
            }
        };
        const bool linearMag = mag == D3DFILTER_LINEAR || mag == D3DFILTER_MIPLINEAR || mag == D3DFILTER_LINEARMIPLINEAR;
        b.mag = linearMag ? GL_LINEAR : GL_NEAREST;
        b.min = minFilter(min);
        b.wrap = wrapMode(s.rs[D3DRENDERSTATE_TEXTUREADDRESS]);
        float bias;
        std::memcpy(&bias, &s.rs[D3DRENDERSTATE_MIPMAPLODBIAS], 4);
        b.bias = std::isfinite(bias) ? bias : 0.0f;
        return b;
    }

    // The GL copy of the texture, brought up to its version.
    BoundTexture upload(Texture& t) {
        if (!t.gpu()) t.setGpu(std::make_unique<GlTexture>());
        GlTexture& g = static_cast<GlTexture&>(*t.gpu());
        if (g.version != t.version()) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.name);
            g.transparent = uploadChain(*t.surface(), g.levels);
            g.version = t.version();
            ++backendCounts().textureUploads;
        }
        BoundTexture b;
        b.name = g.name;
        b.transparent = g.transparent;
        return b;
    }

    // Its filters and addressing come from its own stage states.
    BoundTexture stage1Texture(const DrawState& s) {
        const auto& st = s.tss[1];
        Texture* t = s.texture[1];
        BoundTexture b = upload(*t);
        const bool mip = t->surface()->attached(surf::DDSCAPS_MIPMAP) != nullptr;
        const bool linearMag = st[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
        const bool linearMin = st[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
        const uint32_t mipf = st[D3DTSS_MIPFILTER];
        GLint minf = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mip && mipf == D3DTFP_POINT) minf = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip && mipf == D3DTFP_LINEAR) minf = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        b.mag = linearMag ? GL_LINEAR : GL_NEAREST;
        b.min = minf;
        b.wrap = wrapMode(st[D3DTSS_ADDRESS]);
        b.bias = 0.0f;
        return b;
    }

    // Key texels become transparent at upload. False when every texel of every level is opaque.
    bool uploadChain(Surface& top, std::vector<std::pair<int, int>>& levels) {
        int level = 0;
        uint32_t opaque = 0xFF000000u;
        bool sameSizes = true;
        for (const Surface* s = &top; sameSizes; ++level) {
            if (!s) {
                sameSizes = size_t(level) == levels.size();
                break;
            }
            sameSizes = size_t(level) < levels.size() && levels[size_t(level)] == std::pair{s->width(), s->height()};
            s = s->attached(surf::DDSCAPS_MIPMAP).get();
        }
        if (!sameSizes) levels.clear();
        level = 0;
        for (Surface* s = &top; s; ++level) {
            s->syncToCpu();
            const surf::PixelFormat& f = s->desc().format;
            uint32_t lo = 0, hi = 0;
            const bool keyed = top.colorKey(lo, hi);
            const int w = s->width(), pitch = s->desc().pitch, bytes = surf::bytesPerPixel(f);
            // Kept from upload to upload, every texel written below.
            if (_texels.size() < size_t(w) * s->height()) _texels.resize(size_t(w) * s->height());
            uint32_t* px = _texels.data();
            const uint8_t* src = s->cpu().data();
            const auto from = surf::Converter::of(f);
            std::array<uint32_t, 256> colours{};
            if (f.bits == 8) {
                const auto pal = top.palette();
                for (int i = 0; i < 256; ++i) {
                    const surf::PaletteEntry e = pal ? pal->entries[i] : surf::PaletteEntry{};
                    colours[i] = 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
                }
            }
            for (int y = 0; y < s->height(); ++y) {
                const uint8_t* row = src + size_t(y) * pitch;
                uint32_t* out = px + size_t(y) * w;
                if (f.bits == 8) {
                    for (int x = 0; x < w; ++x) out[x] = colours[row[x]];
                } else {
                    from->unpackRow(row, bytes, out, w);
                }
                if (keyed) {
                    for (int x = 0; x < w; ++x) {
                        uint32_t raw = 0;
                        std::memcpy(&raw, row + size_t(x) * bytes, size_t(bytes));
                        if (raw >= lo && raw <= hi) out[x] &= 0x00FFFFFF;
                    }
                }
                for (int x = 0; x < w; ++x) opaque &= out[x] | 0x00FFFFFFu;
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            if (sameSizes) {
                glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, s->width(), s->height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px);
            } else {
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, s->width(), s->height(), 0, GL_BGRA,
                             GL_UNSIGNED_INT_8_8_8_8_REV, px);
                levels.emplace_back(s->width(), s->height());
            }
            auto next = s->attached(surf::DDSCAPS_MIPMAP);
            s = next.get();
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
        return opaque != 0xFF000000u;
    }

    GLuint _vao = 0, _vbo = 0, _ibo = 0;
    std::vector<uint32_t> _texels;
    Held _held;
    std::map<VariantKey, Variant> _variants;
    Variant* _current = nullptr;
};

}  // namespace

std::unique_ptr<Backend> makeGlBackend() { return std::make_unique<GlBackend>(); }

void flushHeldDraws() {
    for (GlBackend* b : backends()) b->flush();
}
void finishDrawing() {
    flushHeldDraws();
    if (plat::gl::hasCurrent()) glFinish();
}
void imageGone(const void* image) {
    for (GlBackend* b : backends()) b->dropFor(image);
}
void textureGone(unsigned name) {
    for (GlBackend* b : backends()) b->flushFor(name);
}

}  // namespace plat::d3d

int plat::gl::liveTextureCount() { return plat::d3d::g_liveTextures.load(); }
