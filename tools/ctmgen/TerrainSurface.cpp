// The sample ground's shape and look: the height function and the colours of its image pixels.
// Pure arithmetic over tens of millions of pixels, built optimised and unchecked even in the
// sanitizer builds (see CMakeLists.txt), since the tests and benchmarks make the sample in process.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TerrainDescription.h"
namespace {

// A fixed hash of a lattice point into -1..1: the same ground on every build.
double lattice(int64_t i, int64_t j) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return double(h & 0xFFFFF) / double(0xFFFFF) * 2.0 - 1.0;
}

double valueNoise(double x, double z) {
    const double fx = std::floor(x), fz = std::floor(z);
    const int64_t i = int64_t(fx), j = int64_t(fz);
    const double u = x - fx, v = z - fz;
    const double su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    const double a = lattice(i, j), b = lattice(i + 1, j), c = lattice(i, j + 1), d = lattice(i + 1, j + 1);
    return (a + (b - a) * su) * (1 - sv) + (c + (d - c) * su) * sv;
}

}  // namespace

double TerrainDescription::height(double x, double z) const {
    double h = baseHeight;
    double hillness = 0.0;
    for (const TerrainHill& hill : hills) {
        const double d = std::sqrt((x - hill.x) * (x - hill.x) + (z - hill.z) * (z - hill.z));
        if (d < hill.radius) {
            const double k = 0.5 * (1.0 + std::cos(M_PI * d / hill.radius));
            h += hill.height * k;
            hillness = std::max(hillness, k);
        }
    }
    if (noise.octaves > 0 && noise.amplitude != 0.0) {
        double sum = 0.0, weight = 1.0, total = 0.0, wl = noise.wavelength;
        for (int o = 0; o < noise.octaves; ++o, weight *= 0.5, wl *= 0.5) {
            sum += weight * valueNoise(x / wl + 17.0 * o, z / wl - 31.0 * o);
            total += weight;
        }
        h += noise.amplitude * (0.3 + 0.7 * hillness) * sum / total;
    }
    // Heights near the ceiling bend towards it instead of stopping at it: clamped, every hill top
    // above it was a flat plateau. The last 15 % below the ceiling take the excess smoothly.
    h = std::max(h, 0.0);
    if (maxHeight > 0.0) {
        const double knee = 0.85 * maxHeight, room = maxHeight - knee;
        if (h > knee) h = knee + room * std::tanh((h - knee) / room);
    }
    for (const std::vector<TerrainPad>* flats : {&pads, &lakes})
        for (const TerrainPad& pad : *flats) {
            const double d = std::sqrt((x - pad.x) * (x - pad.x) + (z - pad.z) * (z - pad.z));
            if (d <= pad.radius) return pad.height;
            if (d < pad.radius + padBlend) {
                // Eased at both ends, so that the ground leaves the pad and meets the hills
                // without a crease: a straight ramp showed its two edges as a ring.
                const double s = (d - pad.radius) / padBlend, t = s * s * (3.0 - 2.0 * s);
                h = pad.height + (h - pad.height) * t;
            }
        }
    return h;
}

namespace {

uint8_t channel(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A small fixed hash of a pixel position: grain that does not change between builds.
double grain(int64_t i, int64_t j) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFF) / 65535.0 - 0.5;
}


}  // namespace

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double e0, double e1, double v) {
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The share of a pixel p wide, centred d from a band's middle line, that the band of half-width
// hw covers: a box filter, so that a road narrower than a pixel still shows, fainter.
double bandCover(double d, double hw, double p) {
    const double lo = std::max(d - p / 2, -hw), hi = std::min(d + p / 2, hw);
    return std::max(hi - lo, 0.0) / p;
}

// A detail of wavelength wl fades out where pixels grow too large to show it: JPEG blocks of
// pixel-sized noise are both large and ugly.
double visible(double wl, double pixel) { return std::clamp((wl / pixel - 1.5) / 1.5, 0.0, 1.0); }

double colourNoise(double x, double z, double wl, int seed) {
    return valueNoise(x / wl + 101.3 * seed, z / wl - 57.9 * seed);
}

// The features near one block, so that a pixel looks only at what may touch it.
struct Surroundings {
    const TerrainDescription* t = nullptr;
    double pixel = 8.0;
    std::vector<const TerrainStrip*> strips;
    std::vector<const TerrainPad*> lakes;
    std::vector<const TerrainArea*> fields;
    std::vector<const TerrainApron*> aprons;

    Surroundings(const TerrainDescription& desc, double west, double south, double east, double north, double p)
        : t(&desc), pixel(p) {
        const double m = 2 * p + 2000.0;
        for (const TerrainStrip& s : desc.strips)
            if (std::max(s.x0, s.x1) + s.width + m >= west && std::min(s.x0, s.x1) - s.width - m <= east &&
                std::max(s.z0, s.z1) + s.width + m >= south && std::min(s.z0, s.z1) - s.width - m <= north)
                strips.push_back(&s);
        for (const TerrainPad& l : desc.lakes)
            if (l.x + l.radius + m >= west && l.x - l.radius - m <= east && l.z + l.radius + m >= south &&
                l.z - l.radius - m <= north)
                lakes.push_back(&l);
        for (const TerrainArea& f : desc.fields)
            if (f.x + f.radius + m >= west && f.x - f.radius - m <= east && f.z + f.radius + m >= south &&
                f.z - f.radius - m <= north)
                fields.push_back(&f);
        for (const TerrainApron& a : desc.aprons)
            if (a.x1 + m >= west && a.x0 - m <= east && a.z1 + m >= south && a.z0 - m <= north) aprons.push_back(&a);
    }
};

uint64_t parcelHash(int64_t i, int64_t j) {
    uint64_t h = uint64_t(i) * 0xD6E8FEB86659FD93ull ^ uint64_t(j) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 29;
    return h;
}

// Farmland: 400 m parcels of crops, stubble, ploughed earth, fallow ground and centre-pivot
// circles, with tracks along their edges.
Rgb farmland(double x, double z, double pixel, const Rgb& wild) {
    static const Rgb kCrop{108, 128, 74}, kAlfalfa{88, 112, 64}, kStubble{192, 174, 120}, kPlough{148, 120, 92};
    constexpr double kParcel = 400.0;
    const int64_t i = int64_t(std::floor(x / kParcel)), j = int64_t(std::floor(z / kParcel));
    const double u = x - double(i) * kParcel, v = z - double(j) * kParcel;
    const uint64_t h = parcelHash(i, j);
    Rgb c = wild;
    switch (h % 9) {
        case 0: c = kCrop; break;
        case 1: c = kStubble; break;
        case 2:
        case 3: c = kPlough; break;
        case 4: c = kAlfalfa; break;
        case 5: {
            // A circle watered from its middle, the corners left dry.
            const double r = std::sqrt((u - kParcel / 2) * (u - kParcel / 2) + (v - kParcel / 2) * (v - kParcel / 2));
            const double inside = bandCover(r, kParcel * 0.47, pixel) * 2.0;
            c = mix(mix(wild, kPlough, 0.3), h % 2 ? kCrop : kAlfalfa, std::min(inside, 1.0));
            break;
        }
        default: break;  // fallow: the wild ground
    }
    // Each parcel a little lighter or darker than its neighbours, as crops ripen unevenly.
    const double shade = 0.92 + 0.16 * double((h >> 8) & 0xFF) / 255.0;
    c = {c.r * shade, c.g * shade, c.b * shade};
    // Crop rows along the parcel's long side, where pixels are fine enough.
    const double rows = visible(24.0, pixel) * 0.06 * std::sin((h >> 3) % 2 ? u * 0.26 : v * 0.26) +
                        0.06 * colourNoise(x, z, 70.0, 40) * visible(70.0, pixel);
    c = {c.r * (1 + rows), c.g * (1 + rows), c.b * (1 + rows)};
    // Tracks along the edges.
    const double edge = std::min({u, kParcel - u, v, kParcel - v});
    const double track = bandCover(edge, 4.0, pixel);
    c = mix(c, Rgb{186, 170, 132}, track * 1.6);
    // Pixels much larger than a parcel show the parcels' average.
    static const Rgb kMean{156, 146, 104};
    return mix(c, kMean, (pixel - 120.0) / 300.0);
}

// The slowly changing fields of a point's colour: smooth over hundreds of metres, so a block
// takes them from a coarse grid.
struct Slow {
    double wx, wz;      // the point bent by a slow noise, so that patches and channels meander
    double n1;          // soft patches of scrub
    double gravel;      // gravel fans
    double wash[2];     // signed noise whose zeros are the dry washes, large and small
    double width[2];    // the washes' width factors
    double where;       // where the small washes run
    double red;         // red rock
    void lerp(const Slow& a, const Slow& b, double t) {
        double* o = &wx;
        const double* p = &a.wx;
        const double* q = &b.wx;
        for (size_t i = 0; i < sizeof(Slow) / sizeof(double); ++i) o[i] = p[i] + (q[i] - p[i]) * t;
    }
};

Slow slowAt(double x, double z) {
    Slow f;
    f.wx = x + 700.0 * colourNoise(x, z, 3000, 11), f.wz = z + 700.0 * colourNoise(x, z, 3000, 12);
    f.n1 = colourNoise(f.wx, f.wz, 4200, 1) * 0.6 + colourNoise(f.wx, f.wz, 1500, 2) * 0.4;
    f.gravel = colourNoise(f.wx, f.wz, 6000, 8);
    for (int k = 0; k < 2; ++k) {
        f.wash[k] = colourNoise(f.wx, f.wz, k == 0 ? 5200.0 : 1900.0, 20 + k);
        f.width[k] = 0.6 + 0.5 * (1 + colourNoise(x, z, 900, 24 + k));
    }
    f.where = colourNoise(f.wx, f.wz, 9000, 30);
    f.red = colourNoise(f.wx, f.wz, 7000, 6);
    return f;
}

Rgb colourAt(const Surroundings& s, const Slow& f, double x, double z, double h, double gx, double gz) {
    const double p = s.pixel;
    const double slope = std::sqrt(gx * gx + gz * gz);
    static const Rgb kSand{204, 184, 140}, kWash{226, 214, 178}, kScrub{150, 138, 100}, kBush{112, 108, 74};
    static const Rgb kGravel{176, 160, 132}, kRock{150, 128, 108}, kDarkRock{98, 88, 80}, kRedRock{172, 114, 84};
    const double wx = f.wx, wz = f.wz, n1 = f.n1;
    const double n2 = visible(260, p) > 0 ? colourNoise(wx, wz, 260, 3) * visible(260, p) : 0.0;
    const double n3 = visible(80, p) > 0 ? colourNoise(wx, wz, 80, 4) * visible(80, p) : 0.0;
    // The basin floor: sand, gravel fans and darker scrubland in large soft patches.
    Rgb c = mix(kSand, kGravel, smooth(-0.2, 0.5, f.gravel));
    c = mix(c, kScrub, smooth(-0.1, 0.6, n1) * 0.7 + 0.12 * n2 + 0.08 * n3);
    // Dry washes: pale winding channels where a noise crosses zero, scrub along their banks.
    for (int k = 0; k < 2; ++k) {
        const double wl = k == 0 ? 5200.0 : 1900.0;
        const double r = std::fabs(f.wash[k]) * wl;  // about twice the metres off
        // Wider and narrower reaches; the small channels only in parts of the basin.
        const double width = (k == 0 ? 30.0 : 12.0) * f.width[k];
        const double where = k == 0 ? 1.0 : smooth(-0.3, 0.2, f.where);
        const double bed = bandCover(r, width, p) * (1 - smooth(0.1, 0.25, slope)) * where;
        const double banks = bandCover(r, width * 3.0 + 20.0, p) * where;
        c = mix(c, kBush, banks * 0.3);
        c = mix(c, kWash, bed * (0.55 + 0.3 * (0.5 + 0.5 * n3)));
    }
    // Single bushes where pixels show them, denser in the scrubland; their average elsewhere.
    const double density = 0.05 + 0.18 * smooth(-0.1, 0.6, n1);
    const double bush =
        visible(16, p) > 0 ? visible(16, p) * smooth(1 - density, 1.08 - density, 0.5 + 0.5 * colourNoise(x, z, 16, 5)) : 0.0;
    c = mix(c, kBush, 0.4 * (bush + (1 - visible(16, p)) * density * 0.5));
    // Rock on steep ground and the high tops, banded by its strata.
    const double rock = std::clamp(smooth(0.12, 0.3, slope) + 0.8 * smooth(1250, 1650, h), 0.0, 1.0);
    const double strata = 0.5 + 0.5 * std::sin(h / 23.0 + 2.5 * n2 + 1.5 * n1);
    Rgb stone = mix(kRock, kDarkRock, strata * 0.5 + 0.4 * smooth(1400, 1950, h));
    stone = mix(stone, kRedRock, smooth(0.1, 0.6, f.red) * (1 - smooth(1300, 1700, h)));
    c = mix(c, stone, rock);

    // Farmland on the flat ground of its areas, its edge frayed.
    for (const TerrainArea* f : s.fields) {
        const double d = std::sqrt((x - f->x) * (x - f->x) + (z - f->z) * (z - f->z)) + 900.0 * n1;
        const double in = smooth(0.0, 600.0, f->radius - d) * (1 - smooth(0.04, 0.09, slope));
        if (in > 0) c = mix(c, farmland(x, z, p, c), in);
    }

    // Light from the north-west, above the horizon.
    const double nx = -gx, ny = 1.0, nz = -gz, nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double lx = -0.5, ly = 0.75, lz = 0.45, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double lambert = (nx * lx + ny * ly + nz * lz) / (nl * ll);
    const double shade = std::clamp(1.0 + 5.0 * (lambert - ly / ll), 0.4, 1.35);
    c = {c.r * shade, c.g * shade, c.b * shade};

    // Water, flat and unshaded, with a band of wet sand on its shore.
    for (const TerrainPad* l : s.lakes) {
        const double d = std::sqrt((x - l->x) * (x - l->x) + (z - l->z) * (z - l->z));
        const double shore = l->radius * (0.86 + 0.1 * colourNoise(x, z, l->radius * 0.6, 7));
        const double wet = bandCover(d, shore + 40.0, p);
        if (wet <= 0) continue;
        c = mix(c, Rgb{156, 140, 108}, wet);
        const Rgb water = mix(Rgb{74, 112, 122}, Rgb{34, 62, 92}, (shore - d) / 400.0);
        c = mix(c, water, bandCover(d, shore, p));
    }

    // Paved ground of the airfields.
    for (const TerrainApron* a : s.aprons) {
        const double cover = bandCover(x - (a->x0 + a->x1) / 2, (a->x1 - a->x0) / 2, p) *
                             bandCover(z - (a->z0 + a->z1) / 2, (a->z1 - a->z0) / 2, p);
        c = mix(c, Rgb{170, 168, 160}, cover);
    }
    // Roads, tracks, taxiways and runways, by their share of the pixel.
    for (const TerrainStrip* r : s.strips) {
        const double dx = r->x1 - r->x0, dz = r->z1 - r->z0, len = std::hypot(dx, dz);
        const double ux = dx / len, uz = dz / len;
        const double along = (x - r->x0) * ux + (z - r->z0) * uz;
        const double across = std::fabs(-(x - r->x0) * uz + (z - r->z0) * ux);
        const double ends = bandCover(along - len / 2, len / 2, p);
        if (ends <= 0 || across > r->width * 1.5 + p) continue;
        // The cleared verge beside a road or a track shows where the road itself is too narrow.
        if (r->kind == TerrainStrip::Road || r->kind == TerrainStrip::Track)
            c = mix(c, Rgb{184, 170, 140}, 0.3 * bandCover(across, r->width * 1.5, p) * ends);
        const double cover = bandCover(across, r->width / 2, p) * ends;
        static const Rgb kColours[] = {{92, 92, 96}, {178, 160, 122}, {64, 64, 68}, {110, 110, 112}};
        Rgb paint = kColours[r->kind];
        if (r->kind == TerrainStrip::Runway) {
            static const Rgb kWhite{236, 236, 236};
            // Threshold bars at both ends, the centre line's dashes and the edge lines.
            const double fromEnd = std::min(along, len - along);
            if (fromEnd < 60.0 && across > 3.0) paint = mix(paint, kWhite, 0.55);
            const double dash = std::fmod(std::max(along, 0.0), 60.0) < 36.0 ? 1.0 : 0.0;
            paint = mix(paint, kWhite, bandCover(across, 0.5, p) * (p < 30 ? dash : 0.6));
            paint = mix(paint, kWhite, bandCover(across - r->width / 2 + 1.0, 0.5, p));
            // Tyre marks darken the touchdown zones.
            if (fromEnd > 150.0 && fromEnd < 700.0) paint = mix(paint, Rgb{40, 40, 42}, 0.35);
        }
        c = mix(c, paint, cover);
    }
    return c;
}

void storeColour(const Rgb& c, double grainValue, uint8_t* rgb) {
    const double n = 1.0 + grainValue;
    rgb[0] = channel(c.r * n);
    rgb[1] = channel(c.g * n);
    rgb[2] = channel(c.b * n);
}

}  // namespace

void groundColour(const TerrainDescription& t, double x, double z, double pixel, uint8_t rgb[3]) {
    const Surroundings s(t, x - pixel, z - pixel, x + pixel, z + pixel, pixel);
    const double e = std::max(pixel, 32.0);
    const double gx = (t.height(x + e, z) - t.height(x - e, z)) / (2 * e);
    const double gz = (t.height(x, z + e) - t.height(x, z - e)) / (2 * e);
    const Rgb c = colourAt(s, slowAt(x, z), x, z, t.height(x, z), gx, gz);
    storeColour(c, 0.025 * grain(int64_t(std::floor(x / pixel)), int64_t(std::floor(z / pixel))), rgb);
}

std::string imageBlockPixels(const TerrainDescription& t, double west, double south, double pixel, int dim) {
    std::string out(size_t(dim) * size_t(dim) * 3, '\0');
    const double side = pixel * dim;
    const Surroundings s(t, west, south, west + side, south + side, pixel);
    // Heights on a grid no finer than the hills' own detail, one cell beyond the block on each
    // side; pixels take theirs and their slopes from it.
    const double step = std::max(pixel, 32.0);
    const int cells = std::max(1, int(std::lround(side / step)));
    const int n = cells + 3;
    std::vector<double> grid(size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) grid[size_t(i) * n + size_t(j)] = t.height(west + (j - 1) * step, south + (i - 1) * step);
    auto at = [&](double fx, double fz) {
        fx = std::clamp(fx + 1.0, 0.0, double(n - 1) - 1e-9);
        fz = std::clamp(fz + 1.0, 0.0, double(n - 1) - 1e-9);
        const int j = int(fx), i = int(fz);
        const double u = fx - j, v = fz - i;
        const double* r0 = &grid[size_t(i) * n + size_t(j)];
        const double* r1 = r0 + n;
        return (r0[0] + (r0[1] - r0[0]) * u) * (1 - v) + (r1[0] + (r1[1] - r1[0]) * u) * v;
    };
    // The slow fields every 128 m or every pixel, whichever is coarser, one beyond each edge.
    const double slowStep = std::max(pixel, 128.0);
    const int slowCells = std::max(1, int(std::lround(side / slowStep)));
    const int m = slowCells + 2;
    std::vector<Slow> slow(size_t(m) * size_t(m));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) slow[size_t(i) * m + size_t(j)] = slowAt(west + j * slowStep, south + i * slowStep);
    auto slowAtPixel = [&](double xo, double zo) {
        const double fx = std::clamp(xo / slowStep, 0.0, double(m - 1) - 1e-9);
        const double fz = std::clamp(zo / slowStep, 0.0, double(m - 1) - 1e-9);
        const int j = int(fx), i = int(fz);
        const Slow* r0 = &slow[size_t(i) * m + size_t(j)];
        const Slow* r1 = r0 + m;
        Slow a, b, out;
        a.lerp(r0[0], r0[1], fx - j);
        b.lerp(r1[0], r1[1], fx - j);
        out.lerp(a, b, fz - i);
        return out;
    };
    for (int i = 0; i < dim; ++i) {
        const double zo = (dim - i - 0.5) * pixel;
        for (int j = 0; j < dim; ++j) {
            const double xo = (j + 0.5) * pixel;
            const double fx = xo / step, fz = zo / step;
            const double h = at(fx, fz);
            const double gx = (at(fx + 1, fz) - at(fx - 1, fz)) / (2 * step);
            const double gz = (at(fx, fz + 1) - at(fx, fz - 1)) / (2 * step);
            const double x = west + xo, z = south + zo;
            const Rgb c = colourAt(s, slowAtPixel(xo, zo), x, z, h, gx, gz);
            storeColour(c, 0.025 * grain(int64_t(std::floor(x / pixel)), int64_t(std::floor(z / pixel))),
                        reinterpret_cast<uint8_t*>(&out[(size_t(i) * size_t(dim) + size_t(j)) * 3]));
        }
    }
    return out;
}

