/*
 * Turns result codes of the surface and 3D-device layers into the symbol names a log can print.
 * Two constant tables pair each code with its name, and one shared template searches whichever
 * table the caller picks. The exported functions bind that search, and a count of entries, to one
 * table each. Nothing is allocated or changed after compile time, so calls need no set-up and no
 * particular order.
 */
#include "platform/video/results.h"

#include <iterator>

namespace plat::surf {

namespace {

// One row of a table. It stays a plain aggregate of a number and a pointer, so both tables can be
// constexpr and are built by the compiler, with no start-up code that other static initialisers
// would have to wait for.
struct Named {
    // Compared for exact equality as a signed 32-bit number, so failures are negative here:
    // ddResult(5) is 0x88760005 seen as int32_t. A code that lost its upper half, such as a plain
    // 5, matches nothing.
    int32_t value;
    // Points at a string literal, which lives as long as the program. Callers may keep the pointer
    // and must not free it.
    const char* name;
};

// Rows follow the names, not the values, so only a linear search works on them. Most values come
// from ddResult, for example ddResult(450) = 0x887601C2 for DDERR_SURFACELOST. A few are the
// generic codes under a DirectDraw name, such as E_FAIL_ for DDERR_GENERIC. Success and
// E_NOINTERFACE_ have no row, so both look up as null.
constexpr Named kDirectDraw[] = {
    {ddResult(5), "DDERR_ALREADYINITIALIZED"}, {ddResult(574), "DDERR_BLTFASTCANTCLIP"},
    {ddResult(10), "DDERR_CANNOTATTACHSURFACE"}, {ddResult(20), "DDERR_CANNOTDETACHSURFACE"},
    {ddResult(585), "DDERR_CANTCREATEDC"}, {ddResult(583), "DDERR_CANTDUPLICATE"},
    {ddResult(435), "DDERR_CANTLOCKSURFACE"}, {ddResult(640), "DDERR_CANTPAGELOCK"},
    {ddResult(660), "DDERR_CANTPAGEUNLOCK"}, {ddResult(567), "DDERR_CLIPPERISUSINGHWND"},
    {ddResult(400), "DDERR_COLORKEYNOTSET"}, {ddResult(40), "DDERR_CURRENTLYNOTAVAIL"},
    {ddResult(620), "DDERR_DCALREADYCREATED"}, {ddResult(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {ddResult(55), "DDERR_EXCEPTION"}, {ddResult(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {E_FAIL_, "DDERR_GENERIC"}, {ddResult(90), "DDERR_HEIGHTALIGN"},
    {ddResult(571), "DDERR_HWNDALREADYSET"}, {ddResult(570), "DDERR_HWNDSUBCLASSED"},
    {ddResult(588), "DDERR_IMPLICITLYCREATED"}, {ddResult(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {ddResult(100), "DDERR_INVALIDCAPS"}, {ddResult(110), "DDERR_INVALIDCLIPLIST"},
    {ddResult(561), "DDERR_INVALIDDIRECTDRAWGUID"}, {ddResult(120), "DDERR_INVALIDMODE"},
    {ddResult(130), "DDERR_INVALIDOBJECT"}, {E_INVALIDARG_, "DDERR_INVALIDPARAMS"},
    {ddResult(145), "DDERR_INVALIDPIXELFORMAT"}, {ddResult(579), "DDERR_INVALIDPOSITION"},
    {ddResult(150), "DDERR_INVALIDRECT"}, {ddResult(592), "DDERR_INVALIDSURFACETYPE"},
    {ddResult(160), "DDERR_LOCKEDSURFACES"}, {ddResult(170), "DDERR_NO3D"},
    {ddResult(180), "DDERR_NOALPHAHW"}, {ddResult(575), "DDERR_NOBLTHW"},
    {ddResult(205), "DDERR_NOCLIPLIST"}, {ddResult(568), "DDERR_NOCLIPPERATTACHED"},
    {ddResult(210), "DDERR_NOCOLORCONVHW"}, {ddResult(215), "DDERR_NOCOLORKEY"},
    {ddResult(220), "DDERR_NOCOLORKEYHW"}, {ddResult(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {ddResult(586), "DDERR_NODC"}, {ddResult(576), "DDERR_NODDROPSHW"},
    {ddResult(563), "DDERR_NODIRECTDRAWHW"}, {ddResult(222), "DDERR_NODIRECTDRAWSUPPORT"},
    {ddResult(565), "DDERR_NOEMULATION"}, {ddResult(225), "DDERR_NOEXCLUSIVEMODE"},
    {ddResult(230), "DDERR_NOFLIPHW"}, {ddResult(240), "DDERR_NOGDI"},
    {ddResult(569), "DDERR_NOHWND"}, {ddResult(591), "DDERR_NOMIPMAPHW"},
    {ddResult(250), "DDERR_NOMIRRORHW"}, {ddResult(578), "DDERR_NOOVERLAYDEST"},
    {ddResult(260), "DDERR_NOOVERLAYHW"}, {ddResult(572), "DDERR_NOPALETTEATTACHED"},
    {ddResult(573), "DDERR_NOPALETTEHW"}, {ddResult(280), "DDERR_NORASTEROPHW"},
    {ddResult(290), "DDERR_NOROTATIONHW"}, {ddResult(310), "DDERR_NOSTRETCHHW"},
    {ddResult(316), "DDERR_NOT4BITCOLOR"}, {ddResult(317), "DDERR_NOT4BITCOLORINDEX"},
    {ddResult(320), "DDERR_NOT8BITCOLOR"}, {ddResult(580), "DDERR_NOTAOVERLAYSURFACE"},
    {ddResult(330), "DDERR_NOTEXTUREHW"}, {ddResult(582), "DDERR_NOTFLIPPABLE"},
    {ddResult(255), "DDERR_NOTFOUND"}, {CO_E_NOTINITIALIZED_, "DDERR_NOTINITIALIZED"},
    {ddResult(584), "DDERR_NOTLOCKED"}, {ddResult(680), "DDERR_NOTPAGELOCKED"},
    {ddResult(589), "DDERR_NOTPALETTIZED"}, {ddResult(335), "DDERR_NOVSYNCHW"},
    {ddResult(340), "DDERR_NOZBUFFERHW"}, {ddResult(350), "DDERR_NOZOVERLAYHW"},
    {ddResult(360), "DDERR_OUTOFCAPS"}, {E_OUTOFMEMORY_, "DDERR_OUTOFMEMORY"},
    {ddResult(380), "DDERR_OUTOFVIDEOMEMORY"}, {ddResult(382), "DDERR_OVERLAYCANTCLIP"},
    {ddResult(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"}, {ddResult(577), "DDERR_OVERLAYNOTVISIBLE"},
    {ddResult(387), "DDERR_PALETTEBUSY"}, {ddResult(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {ddResult(566), "DDERR_REGIONTOOSMALL"}, {ddResult(410), "DDERR_SURFACEALREADYATTACHED"},
    {ddResult(420), "DDERR_SURFACEALREADYDEPENDENT"}, {ddResult(430), "DDERR_SURFACEBUSY"},
    {ddResult(440), "DDERR_SURFACEISOBSCURED"}, {ddResult(450), "DDERR_SURFACELOST"},
    {ddResult(460), "DDERR_SURFACENOTATTACHED"}, {ddResult(470), "DDERR_TOOBIGHEIGHT"},
    {ddResult(480), "DDERR_TOOBIGSIZE"}, {ddResult(490), "DDERR_TOOBIGWIDTH"},
    {E_NOTIMPL_, "DDERR_UNSUPPORTED"}, {ddResult(510), "DDERR_UNSUPPORTEDFORMAT"},
    {ddResult(520), "DDERR_UNSUPPORTEDMASK"}, {ddResult(590), "DDERR_UNSUPPORTEDMODE"},
    {ddResult(537), "DDERR_VERTICALBLANKINPROGRESS"}, {ddResult(540), "DDERR_WASSTILLDRAWING"},
    {ddResult(587), "DDERR_WRONGMODE"}, {ddResult(560), "DDERR_XALIGN"},
};

// Holds no generic codes: a 3D call that fails with E_FAIL_ or E_OUTOFMEMORY_ gets its name from
// the other table only. The last row sits outside the name order and its text carries a hint after
// the symbol, so code that compares names must expect more than a bare identifier there.
constexpr Named kDirect3D[] = {
    {ddResult(700), "D3DERR_BADMAJORVERSION"}, {ddResult(701), "D3DERR_BADMINORVERSION"},
    {ddResult(707), "D3DERR_DEVICEAGGREGATED"}, {ddResult(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {ddResult(710), "D3DERR_EXECUTE_CREATE_FAILED"}, {ddResult(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {ddResult(716), "D3DERR_EXECUTE_FAILED"}, {ddResult(714), "D3DERR_EXECUTE_LOCKED"},
    {ddResult(712), "D3DERR_EXECUTE_LOCK_FAILED"}, {ddResult(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {ddResult(713), "D3DERR_EXECUTE_UNLOCK_FAILED"}, {ddResult(770), "D3DERR_INBEGIN"},
    {ddResult(706), "D3DERR_INITFAILED"}, {ddResult(735), "D3DERR_INVALIDCURRENTVIEWPORT"},
    {ddResult(744), "D3DERR_INVALIDPALETTE"}, {ddResult(736), "D3DERR_INVALIDPRIMITIVETYPE"},
    {ddResult(737), "D3DERR_INVALIDVERTEXTYPE"}, {ddResult(705), "D3DERR_INVALID_DEVICE"},
    {ddResult(751), "D3DERR_LIGHTHASVIEWPORT"}, {ddResult(752), "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {ddResult(750), "D3DERR_LIGHT_SET_FAILED"}, {ddResult(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {ddResult(741), "D3DERR_MATERIAL_DESTROY_FAILED"}, {ddResult(743), "D3DERR_MATERIAL_GETDATA_FAILED"},
    {ddResult(742), "D3DERR_MATERIAL_SETDATA_FAILED"}, {ddResult(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {ddResult(731), "D3DERR_MATRIX_DESTROY_FAILED"}, {ddResult(733), "D3DERR_MATRIX_GETDATA_FAILED"},
    {ddResult(732), "D3DERR_MATRIX_SETDATA_FAILED"}, {ddResult(783), "D3DERR_NOCURRENTVIEWPORT"},
    {ddResult(771), "D3DERR_NOTINBEGIN"}, {ddResult(780), "D3DERR_NOVIEWPORTS"},
    {ddResult(762), "D3DERR_SCENE_BEGIN_FAILED"}, {ddResult(763), "D3DERR_SCENE_END_FAILED"},
    {ddResult(760), "D3DERR_SCENE_IN_SCENE"}, {ddResult(761), "D3DERR_SCENE_NOT_IN_SCENE"},
    {ddResult(734), "D3DERR_SETVIEWPORTDATA_FAILED"}, {ddResult(747), "D3DERR_SURFACENOTINVIDMEM"},
    {ddResult(738), "D3DERR_TEXTURE_BADSIZE"}, {ddResult(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {ddResult(722), "D3DERR_TEXTURE_DESTROY_FAILED"}, {ddResult(729), "D3DERR_TEXTURE_GETSURF_FAILED"},
    {ddResult(725), "D3DERR_TEXTURE_LOAD_FAILED"}, {ddResult(727), "D3DERR_TEXTURE_LOCKED"},
    {ddResult(723), "D3DERR_TEXTURE_LOCK_FAILED"}, {ddResult(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {ddResult(720), "D3DERR_TEXTURE_NO_SUPPORT"}, {ddResult(726), "D3DERR_TEXTURE_SWAP_FAILED"},
    {ddResult(724), "D3DERR_TEXTURE_UNLOCK_FAILED"}, {ddResult(781), "D3DERR_VIEWPORTDATANOTSET"},
    {ddResult(782), "D3DERR_VIEWPORTHASNODEVICE"}, {ddResult(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {ddResult(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {ddResult(739), "D3DERR_INVALIDRAMPTEXTURE - Must set material"},
};

// The array is taken by reference so that its length N is deduced; a table can grow or shrink
// without a separate count to keep in step.
template <size_t N>
const char* find(const Named (&table)[N], int32_t v) {
    // The first row with the value wins, so a second name added for the same number would never be
    // returned.
    for (const Named& n : table)
        if (n.value == v) return n.name;
    // Null means "no name", not an error. A caller that prints the result has to test for it
    // first, and it also gets null for DD_OK.
    return nullptr;
}

}  // namespace

// Searches the surface table alone. A 3D code such as ddResult(705) gives null here, so a caller
// that does not know which layer failed has to ask both lookups.
const char* directDrawErrorName(int32_t r) { return find(kDirectDraw, r); }
const char* direct3DErrorName(int32_t r) { return find(kDirect3D, r); }
// Counted from the array itself at compile time, so it follows an added row at once; anything that
// expects the documented total of 100 then has to change as well.
int directDrawErrorCount() { return int(std::size(kDirectDraw)); }
int direct3DErrorCount() { return int(std::size(kDirect3D)); }

}  // namespace plat::surf
