#pragma once
// Result codes of the surface and 3D-device layers, with the published values the renderer log
// names (0x88760000 + code, and the generic aliases).
#include <cstdint>

namespace plat::surf {

constexpr int32_t ddResult(uint32_t code) { return int32_t(0x88760000u + code); }

constexpr int32_t DD_OK = 0;
constexpr int32_t E_FAIL_ = int32_t(0x80004005u), E_INVALIDARG_ = int32_t(0x80070057u),
                  E_OUTOFMEMORY_ = int32_t(0x8007000Eu), E_NOTIMPL_ = int32_t(0x80004001u),
                  E_NOINTERFACE_ = int32_t(0x80004002u), CO_E_NOTINITIALIZED_ = int32_t(0x800401F0u);

constexpr int32_t DDERR_GENERIC = E_FAIL_, DDERR_INVALIDPARAMS = E_INVALIDARG_, DDERR_OUTOFMEMORY = E_OUTOFMEMORY_,
                  DDERR_UNSUPPORTED = E_NOTIMPL_, DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED_;
constexpr int32_t DDERR_ALREADYINITIALIZED = ddResult(5), DDERR_INVALIDCAPS = ddResult(100),
                  DDERR_INVALIDMODE = ddResult(120), DDERR_INVALIDOBJECT = ddResult(130),
                  DDERR_INVALIDPIXELFORMAT = ddResult(145), DDERR_INVALIDRECT = ddResult(150),
                  DDERR_NO3D = ddResult(170), DDERR_NOCOOPERATIVELEVELSET = ddResult(212),
                  DDERR_NOEXCLUSIVEMODE = ddResult(225), DDERR_NOTFOUND = ddResult(255),
                  DDERR_OUTOFVIDEOMEMORY = ddResult(380), DDERR_SURFACEBUSY = ddResult(430),
                  DDERR_CANTLOCKSURFACE = ddResult(435), DDERR_SURFACELOST = ddResult(450),
                  DDERR_SURFACENOTATTACHED = ddResult(460), DDERR_WASSTILLDRAWING = ddResult(540),
                  DDERR_NOBLTHW = ddResult(575), DDERR_NOTFLIPPABLE = ddResult(582), DDERR_NOTLOCKED = ddResult(584),
                  DDERR_UNSUPPORTEDMODE = ddResult(590);

// 3D device results.
constexpr int32_t D3D_OK = 0;
constexpr int32_t D3DERR_INVALID_DEVICE = ddResult(705), D3DERR_INITFAILED = ddResult(706),
                  D3DERR_INVALIDPRIMITIVETYPE = ddResult(736), D3DERR_INVALIDVERTEXTYPE = ddResult(737),
                  D3DERR_SCENE_IN_SCENE = ddResult(760), D3DERR_SCENE_NOT_IN_SCENE = ddResult(761),
                  D3DERR_NOVIEWPORTS = ddResult(780), D3DERR_VIEWPORTHASNODEVICE = ddResult(782),
                  D3DERR_NOCURRENTVIEWPORT = ddResult(783);

// The symbol of a result in the 100-name surface table or the 54-name 3D-device table;
// null when the value is not in the table.
const char* directDrawErrorName(int32_t result);
const char* direct3DErrorName(int32_t result);
int directDrawErrorCount();
int direct3DErrorCount();

}  // namespace plat::surf
