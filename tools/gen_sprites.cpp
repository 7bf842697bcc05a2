// Draws the game's UI sprites and particle textures as PNGs.
// Every shape is a signed distance function (negative inside, in pixels), rendered
// with 4x4 supersampling so edges come out smooth at any of the sizes used.
// Build and run through tools/gen_sprites.sh; a second argument writes a contact
// sheet on a coloured background for eyeballing the white glyphs.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

struct V2 {
    float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float len(V2 a) { return std::sqrt(dot(a, a)); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Smoothstep easing: the clamp keeps it flat at 0 and 1 outside the range, and both ends have zero
// slope, so soft falloffs show no visible crease. An input of 0.5 gives 0.25 * 2 = 0.5.
float smooth(float t) {
    t = clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}
// With y growing downwards, a positive angle turns clockwise on screen: rotating {1, 0} by 90
// gives {0, 1}, which points down. This matches the angle convention of arc().
V2 rot(V2 p, float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

struct Col {
    float r, g, b, a;
};
// Takes 0xRRGGBB; bits above the low 24 are ignored, so opacity has to come through `a`. The
// colour is straight, not premultiplied.
Col hex(uint32_t v, float a = 1.0f) {
    return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, a};
}
Col grey(float v, float a = 1.0f) { return {v, v, v, a}; }
// Does not clamp t, so gradient code clamps it first; a value outside 0..1 would extrapolate past
// the two colours.
Col lerp(Col a, Col b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

using Sdf = std::function<float(V2)>;
using Paint = std::function<Col(V2)>;

// ---- distance functions (pixel units, y grows downwards) ---------------------

Sdf circle(V2 c, float r) {
    return [=](V2 p) { return len(p - c) - r; };
}
// `half` is the full half extent with the rounding included: the corner centres are pulled in by r
// and the distance is then reduced by r. With half {22, 70} and r 10, a point 22 to the right of
// the centre gives q = {10, -60} and a distance of 10 - 10 = 0. Keep r no larger than the smaller
// half extent, or the shape falls short of its stated size.
Sdf box(V2 c, V2 half, float r) {
    return [=](V2 p) {
        const V2 q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
        const V2 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return len(o) + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
}
Sdf capsule(V2 a, V2 b, float r) {
    return [=](V2 p) {
        const V2 pa = p - a, ba = b - a;
        // h is the position of the nearest point along the segment; clamping it to the ends
        // produces the round caps. The two end points must differ, because equal ones make this a
        // division by zero.
        const float h = clamp01(dot(pa, ba) / dot(ba, ba));
        return len(pa - ba * h) - r;
    };
}
Sdf ellipse(V2 c, float rx, float ry) {
    // Scaled circle: not exact, but the error is far below a pixel at these sizes.
    return [=](V2 p) {
        // Dividing by the radii puts the outline exactly where len(q) is 1. Scaling back by the
        // smaller radius means the result never exceeds the true distance, which the 3-pixel
        // shortcuts in fill() depend on.
        const V2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        return (len(q) - 1.0f) * std::min(rx, ry);
    };
}
// Thick arc with round ends, angles in degrees measured clockwise from +x.
Sdf arc(V2 c, float radius, float a0, float a1, float halfWidth) {
    return [=](V2 p) {
        const V2 d = p - c;
        // atan2 returns -180..180, so the loop below lifts the angle by whole turns until it is at
        // least a0. For a span of 180 to 360, a point straight above the centre starts as -90 and
        // becomes 270, which is inside. Angles are never lowered, so a0 should not be below -180.
        float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
        while (ang < a0) ang += 360.0f;
        if (ang <= a1) return std::abs(len(d) - radius) - halfWidth;
        // Outside the angular span the nearest part of the stroke is one of its two end points,
        // and measuring to those gives the round ends.
        const V2 e0 = c + V2{std::cos(a0 * kPi / 180.0f), std::sin(a0 * kPi / 180.0f)} * radius;
        const V2 e1 = c + V2{std::cos(a1 * kPi / 180.0f), std::sin(a1 * kPi / 180.0f)} * radius;
        return std::min(len(p - e0), len(p - e1)) - halfWidth;
    };
}
// Needs at least one vertex, and neighbouring vertices must differ, since each edge is divided by
// its squared length. The list closes itself: j starts at the last vertex, so the first edge
// examined joins the last point to the first.
Sdf polygon(std::vector<V2> v) {
    return [v = std::move(v)](V2 p) {
        // d holds a squared distance throughout the loop, so a single square root at the end is
        // enough.
        float d = dot(p - v[0], p - v[0]);
        float s = 1.0f;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
            const V2 e = v[j] - v[i], w = p - v[i];
            const V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
            d = std::min(d, dot(b, b));
            // Even-odd test along a horizontal ray: the sign flips at each edge crossed, so
            // clockwise and anticlockwise vertex lists work alike. Using >= at one end and < at
            // the other counts a vertex lying exactly on the ray for only one of two edges that
            // pass through it, instead of flipping twice.
            const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
// Five-pointed star pointing up; rf sets how deep the inner corners go.
Sdf star5(V2 c, float r, float rf) {
    return [=](V2 pp) {
        // The folding below assumes y pointing up, so the vertical axis is flipped here; without
        // that the star would stand on its point.
        V2 p{pp.x - c.x, c.y - pp.y};
        const V2 k1{0.809016994375f, -0.587785252292f}, k2{-k1.x, k1.y};
        p.x = std::abs(p.x);
        // Points on the positive side of each mirror line are reflected across it. Together with
        // the two abs() calls this folds the whole star onto one 36-degree wedge, half a spike, so
        // only a single edge has to be measured.
        p = p - k1 * (2.0f * std::max(dot(k1, p), 0.0f));
        p = p - k2 * (2.0f * std::max(dot(k2, p), 0.0f));
        p.x = std::abs(p.x);
        p.y -= r;
        // Direction from the spike's tip to the neighbouring inner corner, scaled so that h = r
        // lands on that corner. The inner corners sit at r * rf from the centre: r 52 with rf 0.48
        // puts them about 25 pixels out.
        const V2 ba = V2{-k1.y, k1.x} * rf - V2{0, 1};
        const float h = std::clamp(dot(p, ba) / dot(ba, ba), 0.0f, r);
        // The cross product tells which side of the edge the folded point is on, and so gives the
        // sign.
        const float s = (p.y * ba.x - p.x * ba.y) < 0 ? -1.0f : 1.0f;
        return len(p - ba * h) * s;
    };
}
// Heart with its point at the bottom; `size` is about its height.
Sdf heart(V2 c, float size) {
    return [=](V2 pp) {
        const float s = size / 1.1f;
        // Moves into a unit heart whose point is at the origin and whose top is near y = 1.1; the
        // 0.55 offset puts `c` at mid height. For size 54, s is about 49.1 and the point ends up
        // 27 pixels below `c`.
        V2 p{std::abs(pp.x - c.x) / s, (c.y - pp.y) / s + 0.55f};
        auto d2 = [](V2 v) { return dot(v, v); };
        float d;
        // Above the line x + y = 1 the outline is the round lobe, a circle about (0.25, 0.75).
        if (p.y + p.x > 1.0f) {
            d = std::sqrt(d2(p - V2{0.25f, 0.75f})) - std::sqrt(2.0f) / 4.0f;
        } else {
            const float m = 0.5f * std::max(p.x + p.y, 0.0f);
            // Below that line the nearest outline point is either the notch at (0, 1) or the
            // straight side x = y, where {m, m} is the projection clamped at the bottom point. The
            // inside is where y exceeds x.
            d = std::sqrt(std::min(d2(p - V2{0.0f, 1.0f}), d2(p - V2{m, m}))) * (p.x - p.y < 0 ? -1.0f : 1.0f);
        }
        // The work above is in unit-heart coordinates, so the distance is scaled back to pixels
        // here.
        return d * s;
    };
}
// Cone from a circle of radius r1 at `base` to one of r2 at distance h straight up.
Sdf teardrop(V2 base, float r1, float r2, float h) {
    return [=](V2 pp) {
        V2 p{std::abs(pp.x - base.x), base.y - pp.y};
        // b is the sine of the slant of the straight side, so |r1 - r2| must not exceed h;
        // otherwise the square root takes a negative number and the distance becomes NaN.
        const float b = (r1 - r2) / h, a = std::sqrt(1.0f - b * b);
        // k measures along the slanted side. Below 0 the bottom circle is nearest, beyond a * h
        // the top circle is, and in between it is the straight flank tangent to both.
        const float k = dot(p, V2{-b, a});
        if (k < 0.0f) return len(p) - r1;
        if (k > a * h) return len(p - V2{0.0f, h}) - r2;
        return dot(p, V2{a, b}) - r1;
    };
}

// The union is the smallest distance. An empty list returns 1e9, which fill() treats as far
// outside and so draws nothing.
Sdf unite(std::vector<Sdf> parts) {
    return [parts = std::move(parts)](V2 p) {
        float d = 1e9f;
        for (const auto& s : parts) d = std::min(d, s(p));
        return d;
    };
}
// Negating b swaps its inside and outside, so the maximum keeps what is in a but not in b. Circles
// of radius 86 and 80 leave a ring 6 pixels wide.
Sdf cutout(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf intersect(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}
// Lowering the distance by r moves the outline r pixels outwards and rounds sharp outer corners,
// which is how the polygon glyphs get soft tips and how outlines are made.
Sdf grow(Sdf a, float r) {
    return [=](V2 p) { return a(p) - r; };
}
// Sampling at p - o moves the shape by +o, so a positive y offset shifts it down.
Sdf shift(Sdf a, V2 o) {
    return [=](V2 p) { return a(p - o); };
}
// Once the two distances differ by k or more, h is 0 or 1 and this is an ordinary union. Where
// they are equal, h is 0.5 and the result drops by k / 4, so k = 36 fills the seam with up to 9
// extra pixels. k must not be 0.
Sdf smoothUnite(Sdf a, Sdf b, float k) {
    return [=](V2 p) {
        const float da = a(p), db = b(p);
        const float h = clamp01(0.5f + 0.5f * (db - da) / k);
        return db + (da - db) * h - k * h * (1.0f - h);
    };
}
// Half-plane below the line y = y0 (inside where y > y0), or above it.
Sdf below(float y0) {
    return [=](V2 p) { return y0 - p.y; };
}
Sdf above(float y0) {
    return [=](V2 p) { return p.y - y0; };
}

// ---- image ---------------------------------------------------------------------

constexpr int kSS = 4;

struct Image {
    int w, h;
    // Stored row by row, four floats per pixel, starting fully transparent. Readers wanting
    // straight colour have to divide by alpha, as rgba8() does.
    std::vector<float> px;  // premultiplied RGBA

    Image(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.0f) {}

    // Source-over compositing: `c` is straight and is multiplied by its alpha here, while the
    // stored pixel is already premultiplied. White at alpha 0.5 on an empty pixel stores 0.5 in
    // all channels; a second coat gives 0.75. x and y are not range-checked, so callers must stay
    // inside the image.
    void blend(int x, int y, Col c, float cov) {
        const float a = c.a * cov;
        if (a <= 0.0f) return;
        float* d = &px[(size_t(y) * w + x) * 4];
        d[0] = c.r * a + d[0] * (1.0f - a);
        d[1] = c.g * a + d[1] * (1.0f - a);
        d[2] = c.b * a + d[2] * (1.0f - a);
        d[3] = a + d[3] * (1.0f - a);
    }

    // Composites `paint` over the image wherever `shape` is inside.
    void fill(const Sdf& shape, const Paint& paint) {
        const float step = 1.0f / kSS;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const V2 centre{x + 0.5f, y + 0.5f};
                const float dc = shape(centre);
                // No subsample lies more than about 0.53 pixels from the centre, so a distance
                // beyond 3 cannot touch the pixel, and one below -3 means it is fully covered.
                // Only pixels near an edge pay for the 16 extra evaluations. This holds as long as
                // a shape's value changes no faster than the distance moved.
                if (dc > 3.0f) continue;
                float cov = 1.0f;
                if (dc > -3.0f) {
                    cov = 0.0f;
                    for (int sy = 0; sy < kSS; sy++)
                        for (int sx = 0; sx < kSS; sx++) {
                            const V2 p{x + (sx + 0.5f) * step, y + (sy + 0.5f) * step};
                            // Each subsample has its own ramp, one subsample wide: full at 0.125
                            // pixels inside, half on the edge and zero at 0.125 pixels outside.
                            // This gives finer steps than a plain inside or outside count.
                            cov += clamp01(0.5f - shape(p) * kSS);
                        }
                    cov /= kSS * kSS;
                }
                // The paint is evaluated once, at the pixel centre. That suits slow gradients; a
                // paint with fine detail of its own belongs in soft(), which samples it 16 times.
                if (cov > 0.0f) blend(x, y, paint(centre), cov);
            }
        }
    }
    void fill(const Sdf& shape, Col c) {
        fill(shape, [c](V2) { return c; });
    }
    // Soft textures: the paint's alpha is the whole story, averaged over subsamples.
    void soft(const Paint& paint) {
        const float step = 1.0f / kSS;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Col acc{0, 0, 0, 0};
                for (int sy = 0; sy < kSS; sy++)
                    for (int sx = 0; sx < kSS; sx++) {
                        const Col c = paint({x + (sx + 0.5f) * step, y + (sy + 0.5f) * step});
                        // Colours are summed weighted by alpha, so transparent subsamples do not
                        // pull the average towards their colour.
                        acc = {acc.r + c.r * c.a, acc.g + c.g * c.a, acc.b + c.b * c.a, acc.a + c.a};
                    }
                const float n = kSS * kSS;
                // Skips empty pixels, which also protects the division below from a zero alpha.
                if (acc.a <= 0.0f) continue;
                // blend() multiplies by alpha again, so it gets the straight average colour with
                // alpha 1 and the mean alpha as coverage.
                blend(x, y, {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, 1.0f}, acc.a / n);
            }
    }

    // Straight-alpha 8-bit pixels. Fully transparent pixels take the colour of their
    // nearest drawn neighbours so filtering never pulls in a dark fringe.
    std::vector<uint8_t> rgba8() const {
        const size_t n = size_t(w) * h;
        std::vector<float> rgb(n * 3, 0.0f);
        std::vector<uint8_t> known(n, 0);
        for (size_t i = 0; i < n; i++) {
            const float a = px[i * 4 + 3];
            if (a > 0.0f) {
                // Undoes the premultiplication; the alpha test above keeps the division valid.
                for (int k = 0; k < 3; k++) rgb[i * 3 + k] = px[i * 4 + k] / a;
                known[i] = 1;
            }
        }
        // Each pass spreads colour outwards by one pixel, so the padding reaches at most 16 pixels
        // from the drawn area. Empty pixels further away stay black with zero alpha.
        for (int pass = 0; pass < 16; pass++) {
            // Newly filled pixels are marked only in `next`, so they serve as sources from the
            // following pass on. Marking them in `known` straight away would make the result
            // depend on the scan direction.
            std::vector<uint8_t> next = known;
            bool changed = false;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const size_t i = size_t(y) * w + x;
                    if (known[i]) continue;
                    float s[3] = {0, 0, 0};
                    int cnt = 0;
                    for (int dy = -1; dy <= 1; dy++)
                        for (int dx = -1; dx <= 1; dx++) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                            const size_t j = size_t(ny) * w + nx;
                            if (!known[j]) continue;
                            for (int k = 0; k < 3; k++) s[k] += rgb[j * 3 + k];
                            cnt++;
                        }
                    if (cnt == 0) continue;
                    for (int k = 0; k < 3; k++) rgb[i * 3 + k] = s[k] / cnt;
                    next[i] = 1;
                    changed = true;
                }
            known.swap(next);
            // Nothing was added, because the image is either completely filled or completely
            // empty, so further passes would change nothing.
            if (!changed) break;
        }
        std::vector<uint8_t> out(n * 4);
        for (size_t i = 0; i < n; i++) {
            // Clamping before the conversion keeps the value within a byte, and rounding sends 0.5
            // to 128. Alpha comes from the original pixels, so the padded ones stay invisible.
            for (int k = 0; k < 3; k++) out[i * 4 + k] = uint8_t(std::lround(clamp01(rgb[i * 3 + k]) * 255.0f));
            out[i * 4 + 3] = uint8_t(std::lround(clamp01(px[i * 4 + 3]) * 255.0f));
        }
        return out;
    }
};

// Vertical gradient between two colours over [y0, y1].
Paint vgrad(Col top, Col bottom, float y0, float y1) {
    // Above y0 the top colour holds and below y1 the bottom one does. y0 and y1 must differ. For
    // 10 to 246, y = 128 is exactly halfway.
    return [=](V2 p) { return lerp(top, bottom, clamp01((p.y - y0) / (y1 - y0))); };
}

const Col kWhite = hex(0xFFFFFF);
const Col kNavy = hex(0x2F3A56);

// ---- sprites -------------------------------------------------------------------

Image coin() {
    Image im(256, 256);
    const V2 c{128, 128};
    // Fills composite over what is already there, so layers go from back to front. The 122 disc
    // stays visible only as a 5-pixel rim around the 117 one.
    im.fill(circle(c, 122), hex(0xB8790C));
    im.fill(circle(c, 117), vgrad(hex(0xF2B52A), hex(0xD9900F), 10, 246));
    im.fill(circle(c, 98), vgrad(hex(0xFFE278), hex(0xFFC52E), 30, 226));
    im.fill(cutout(circle(c, 86), circle(c, 80)), hex(0xE9A91F));
    // embossed star: dark offset below, light face on top
    im.fill(grow(star5({131, 135}, 52, 0.48f), 5), hex(0xD9960F));
    // Drawn 3 pixels left and 4 pixels up from the dark star, which leaves a dark sliver along the
    // lower right edges.
    im.fill(grow(star5({128, 131}, 52, 0.48f), 5), vgrad(hex(0xFFF1B0), hex(0xFFD23F), 76, 186));
    // shine on the upper left of the face and the rim
    im.fill(arc(c, 88, 195, 245, 6), hex(0xFFFFFF, 0.85f));
    // A separate dot at 258 degrees on the same radius as the shine arc, which stops at 245,
    // leaving a small gap between them. 270 degrees is straight up, so the dot sits just left of
    // the top.
    im.fill(circle({c.x + 88 * std::cos(258 * kPi / 180), c.y + 88 * std::sin(258 * kPi / 180)}, 5.5f),
            hex(0xFFFFFF, 0.85f));
    im.fill(arc(c, 108, 200, 240, 3), hex(0xFFFFFF, 0.45f));
    return im;
}

Image gear() {
    Image im(256, 256);
    const V2 c{128, 128};
    const int teeth = 8;
    // The tooth is placed relative to the gear's centre and spans radius 76 to 116. Its inner end
    // lies inside the 82-pixel body disc, so no gap opens between them.
    Sdf tooth = box({96, 0}, {20, 19}, 7);
    // fold every point into the sector of the tooth on the +x axis
    Sdf teethSdf = [=](V2 p) {
        const V2 d = p - c;
        const float sector = 360.0f / teeth;
        float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
        // Subtracts the nearest multiple of 45 degrees, leaving an angle from -22.5 to 22.5: 100
        // becomes 10. The point is then rebuilt at its original radius, so one box stands in for
        // all eight teeth.
        ang = ang - sector * std::round(ang / sector);
        return tooth(rot(V2{len(d), 0}, ang));
    };
    Sdf body = unite({circle(c, 82), teethSdf});
    im.fill(cutout(body, circle(c, 34)), kWhite);
    return im;
}

// Shared by both sound glyphs, so the speaker stays in the same place when one replaces the other.
Sdf speaker() {
    Sdf body = box({64, 128}, {24, 28}, 8);
    Sdf cone = grow(polygon({{80, 102}, {124, 62}, {124, 194}, {80, 154}}), 7);
    return unite({body, cone});
}
Image soundOn() {
    Image im(256, 256);
    im.fill(unite({speaker(), arc({132, 128}, 42, -48, 48, 10), arc({132, 128}, 80, -50, 50, 10)}), kWhite);
    return im;
}
Image soundOff() {
    Image im(256, 256);
    im.fill(unite({speaker(), capsule({160, 98}, {218, 158}, 11), capsule({160, 158}, {218, 98}, 11)}), kWhite);
    return im;
}

Sdf phone() {
    const V2 c{128, 128};
    // The opening leaves 13 pixels of frame at the sides and 28 at the bottom, from y = 178 to
    // 206; the round button at y = 192 is centred in that strip.
    Sdf frame = cutout(box(c, {44, 78}, 16), box({128, 122}, {31, 56}, 5));
    return unite({frame, circle({128, 192}, 6)});
}
Image vibrateOn() {
    Image im(256, 256);
    std::vector<Sdf> parts{phone()};
    for (float r : {66.0f, 90.0f}) {
        // Spans centred on 0 and on 180 degrees make the right and left waves mirror images of
        // each other.
        parts.push_back(arc({128, 128}, r, -32, 32, 8));
        parts.push_back(arc({128, 128}, r, 148, 212, 8));
    }
    im.fill(unite(parts), kWhite);
    return im;
}
// A slash with a clear gap around it, so the cross reads on a one-colour glyph.
Sdf crossed(Sdf glyph) {
    const V2 a{52, 52}, b{204, 204};
    // The cut is 22 pixels to each side and the slash drawn into it 11, which leaves an 11-pixel
    // gap along both sides. The cut must come first, or it would erase the slash too.
    return unite({cutout(glyph, capsule(a, b, 22)), capsule(a, b, 11)});
}
Image vibrateOff() {
    Image im(256, 256);
    im.fill(crossed(phone()), kWhite);
    return im;
}

Image restart() {
    Image im(256, 256);
    const V2 c{128, 134};
    // Sweeps 280 degrees clockwise and leaves an 80-degree gap from 250 round to 330, near the
    // top.
    const float r = 74, a0 = -30, a1 = 250;
    Sdf ring = arc(c, r, a0, a1, 15);
    // arrow head at the end of the arc, pointing clockwise
    const float t = a1 * kPi / 180.0f;
    const V2 e = c + V2{std::cos(t), std::sin(t)} * r;
    const V2 radial{std::cos(t), std::sin(t)}, tangent{-std::sin(t), std::cos(t)};
    // The head reaches 38 pixels to either side of the ring's centre line and 42 ahead along the
    // direction of travel. Its base starts 4 pixels back, so it overlaps the end of the stroke.
    Sdf head = grow(polygon({e + radial * 38 - tangent * 4, e + tangent * 42, e - radial * 38 - tangent * 4}), 4);
    im.fill(unite({ring, head}), kWhite);
    return im;
}

Image pause() {
    Image im(256, 256);
    im.fill(unite({box({96, 128}, {22, 70}, 10), box({160, 128}, {22, 70}, 10)}), kWhite);
    return im;
}

// The paused gear's sign: play on.
Image resume() {
    Image im(256, 256);
    im.fill(grow(polygon({{92, 56}, {196, 128}, {92, 200}}), 12), kWhite);
    return im;
}

// A house: the settings panel's way back to the menu.
Image home() {
    Image im(256, 256);
    Sdf roof = grow(polygon({{128, 42}, {214, 124}, {42, 124}}), 12);
    Sdf body = box({128, 168}, {64, 58}, 10);
    // The door ends at y = 230 and the house at 226, so the cut runs out through the bottom edge
    // instead of leaving a sill.
    Sdf door = box({128, 196}, {20, 34}, 6);
    im.fill(unite({roof, cutout(body, door)}), kWhite);
    return im;
}

Image closeIcon() {
    Image im(256, 256);
    im.fill(unite({capsule({70, 70}, {186, 186}, 18), capsule({70, 186}, {186, 70}, 18)}), kWhite);
    return im;
}

Image ring() {
    Image im(256, 256);
    const V2 c{128, 128};
    // Both shapes share the radius 108, so the faint centre meets the solid 18-pixel rim.
    im.fill(circle(c, 108), hex(0xFFFFFF, 0.22f));
    im.fill(cutout(circle(c, 126), circle(c, 108)), kWhite);
    return im;
}

// A pressable block: a lip in the lower edge and a face with a gentle gradient.
Image button() {
    Image im(512, 192);
    const float r = 44;
    // Both blocks start at y = 2, but this one ends at 190 and the face at 174, so 16 pixels show
    // as the lip.
    im.fill(box({256, 96}, {254, 94}, r), grey(0.72f));
    im.fill(box({256, 88}, {254, 86}, r), vgrad(grey(1.0f), grey(0.9f), 2, 174));
    return im;
}

Image panel() {
    Image im(512, 512);
    im.fill(box({256, 256}, {254, 254}, 48), grey(0.86f));
    im.fill(box({256, 251}, {254, 249}, 48), kWhite);
    return im;
}

Image round() {
    Image im(128, 128);
    im.fill(circle({64, 64}, 63), kWhite);
    return im;
}

Image white() {
    Image im(8, 8);
    // A constant distance of -100 counts as deep inside, so all pixels get full coverage with no
    // softened border.
    im.fill([](V2) { return -100.0f; }, kWhite);
    return im;
}

Image progressBg() {
    Image im(512, 64);
    // The band below is the bar minus a copy moved 7 pixels down, so it is at most 7 pixels thick
    // and follows the rounded ends.
    Sdf bar = box({256, 32}, {254, 30}, 30);
    im.fill(bar, kWhite);
    // recessed look: a darker inner band along the top
    im.fill(intersect(bar, cutout(bar, shift(bar, {0, 7}))), grey(0.78f));
    return im;
}

Image progressFill() {
    Image im(512, 64);
    // The gradient below starts at y = 26, so everything above that stays at full brightness.
    Sdf bar = box({256, 32}, {254, 30}, 30);
    // lighter top half, shaded bottom: reads as a rounded tube once tinted
    im.fill(bar, vgrad(grey(1.0f), grey(0.8f), 26, 62));
    return im;
}

// A pointing hand in white with a navy outline, index finger up.
Image hand() {
    Image im(256, 256);
    const float ol = 7;
    // Outline and fill are drawn together for each part, so a later part's outline covers earlier
    // fills and marks the creases between fingers. The order of the calls below therefore matters:
    // cuff first, then palm, with the raised finger last.
    auto part = [&](const Sdf& s, Col fillCol) {
        im.fill(grow(s, ol), kNavy);
        im.fill(s, fillCol);
    };
    const Col skin = kWhite;
    part(box({144, 228}, {48, 18}, 8), hex(0x3DA5FF));
    part(box({144, 168}, {58, 52}, 30), skin);
    part(capsule({98, 182}, {66, 148}, 21), skin);
    part(capsule({190, 134}, {190, 152}, 19), skin);
    part(capsule({154, 126}, {154, 148}, 21), skin);
    part(capsule({112, 48}, {112, 150}, 23), skin);
    // a fingernail keeps the raised finger readable at small size
    im.fill(box({112, 50}, {11, 12}, 9), hex(0xD6DEEA));
    return im;
}

// Tabs of a tab bar: the normal one in a calm blue, the selected one white
// (its title turns navy); both have a darker lip along the bottom.
Image tab() {
    Image im(256, 128);
    im.fill(box({128, 64}, {126, 62}, 34), hex(0x2C5FB8));
    im.fill(box({128, 58}, {126, 56}, 34), vgrad(hex(0x6A9BFF), hex(0x4C7FE6), 4, 112));
    return im;
}

// Uses the same boxes as tab(), so switching between the two images does not move the edges or the
// 12-pixel lip.
Image tabSel() {
    Image im(256, 128);
    im.fill(box({128, 64}, {126, 62}, 34), grey(0.78f));
    im.fill(box({128, 58}, {126, 56}, 34), vgrad(grey(1.0f), grey(0.94f), 4, 112));
    return im;
}

// A head and shoulders: the player's name button.
Image person() {
    Image im(256, 256);
    const Sdf head = circle({128, 84}, 50);
    // Both outlines go down before either fill, so the shoulders' outline cannot cut into the
    // head. The shoulder box runs to y = 282, past the 256-pixel canvas, and is cropped by the
    // lower edge.
    im.fill(grow(head, 10), kNavy);
    im.fill(grow(box({128, 216}, {84, 66}, 62), 10), kNavy);
    im.fill(box({128, 216}, {84, 66}, 62), vgrad(hex(0xFFE06A), hex(0xFFC83D), 150, 282));
    im.fill(head, vgrad(hex(0xFFE06A), hex(0xFFC83D), 34, 134));
    im.fill(ellipse({108, 64}, 12, 18), hex(0xFFFFFF, 0.55f));
    return im;
}

// A red enemy's head and shoulders, frowning: what the cage counts.
Image enemy() {
    Image im(256, 256);
    const Sdf head = circle({128, 88}, 54);
    im.fill(grow(head, 10), kNavy);
    im.fill(grow(box({128, 218}, {84, 64}, 60), 10), kNavy);
    im.fill(box({128, 218}, {84, 64}, 60), vgrad(hex(0xF0524F), hex(0xC8342F), 154, 282));
    im.fill(head, vgrad(hex(0xF7726C), hex(0xD93A36), 34, 142));
    // The inner end of each brow is lower than the outer one (y = 84 against 70), which makes the
    // frown.
    im.fill(capsule({86, 70}, {116, 84}, 7), kNavy);
    im.fill(capsule({170, 70}, {140, 84}, 7), kNavy);
    for (float x : {104.0f, 152.0f}) im.fill(circle({x, 100}, 9), kNavy);
    im.fill(ellipse({104, 60}, 14, 9), hex(0xFFFFFF, 0.45f));
    return im;
}

// ---- emoji ---------------------------------------------------------------------

void face(Image& im, Col top, Col bottom, Col rim) {
    const V2 c{128, 128};
    im.fill(circle(c, 122), rim);
    im.fill(circle(c, 116), vgrad(top, bottom, 20, 240));
    // soft highlight on the forehead
    im.fill(ellipse({100, 58}, 40, 20), hex(0xFFFFFF, 0.28f));
}
void eyes(Image& im, float y, float rx, float ry) {
    for (float x : {88.0f, 168.0f}) {
        im.fill(ellipse({x, y}, rx, ry), kNavy);
        // The glint's offset and size follow the eye's radii. For an eye at x = 88, y = 100 with
        // radii 14 and 20, it lands at about (92, 92) with a radius of 5.3.
        im.fill(circle({x + rx * 0.3f, y - ry * 0.4f}, rx * 0.38f), kWhite);
    }
}
void blush(Image& im) {
    for (float x : {58.0f, 198.0f}) im.fill(ellipse({x, 150}, 20, 12), hex(0xFF6F8E, 0.45f));
}
void grin(Image& im) {
    // open smile: lower half of a disc, a tongue peeking in
    Sdf mouth = intersect(ellipse({128, 148}, 54, 52), below(148));
    // Rounds the sharp corners where the flat top cuts the ellipse, and raises the upper lip from
    // y = 148 to 146.
    mouth = grow(mouth, 2);
    im.fill(mouth, hex(0x7A2434));
    // Intersecting with the mouth keeps the tongue and the teeth inside it, so both can be simple
    // shapes. The tongue's disc starts at y = 186 and the mouth ends near 202, so about 16 pixels
    // of it show.
    im.fill(intersect(mouth, circle({128, 226}, 40)), hex(0xFF6F7D));
    im.fill(intersect(mouth, box({128, 152}, {50, 6}, 0)), kWhite);
}
const Col kFaceTop = hex(0xFFD95A), kFaceBottom = hex(0xFFB42E), kFaceRim = hex(0xE39A17);

Image emojiHappy() {
    Image im(256, 256);
    face(im, kFaceTop, kFaceBottom, kFaceRim);
    blush(im);
    eyes(im, 100, 14, 20);
    grin(im);
    return im;
}
Image emojiSad() {
    Image im(256, 256);
    face(im, kFaceTop, kFaceBottom, kFaceRim);
    // worried brows rising towards the middle
    im.fill(capsule({62, 76}, {106, 62}, 7), kNavy);
    im.fill(capsule({194, 76}, {150, 62}, 7), kNavy);
    eyes(im, 108, 13, 17);
    // The angles cover the top of a circle centred low on the face, so the ends turn down.
    im.fill(arc({128, 214}, 46, -145, -35, 9), kNavy);
    // tear under the left eye
    im.fill(teardrop({82, 164}, 13, 2, 34), hex(0x3DA5FF));
    im.fill(circle({78, 166}, 4), hex(0xFFFFFF, 0.8f));
    return im;
}
Image emojiAngry() {
    Image im(256, 256);
    face(im, hex(0xF0524F), hex(0xFF9F3A), hex(0xC8342F));
    im.fill(capsule({60, 76}, {110, 98}, 10), kNavy);
    im.fill(capsule({196, 76}, {146, 98}, 10), kNavy);
    for (float x : {92.0f, 164.0f}) im.fill(circle({x, 124}, 13), kNavy);
    im.fill(arc({128, 222}, 48, -140, -40, 10), kNavy);
    return im;
}
Image emojiLove() {
    Image im(256, 256);
    face(im, kFaceTop, kFaceBottom, kFaceRim);
    blush(im);
    for (float x : {86.0f, 170.0f}) {
        im.fill(grow(heart({x, 100}, 54), 1), hex(0xE84855));
        im.fill(circle({x - 12, 86}, 6), hex(0xFFFFFF, 0.85f));
    }
    grin(im);
    return im;
}

// ---- upgrade pictograms (white, tinted by the UI) ------------------------------

Image upgradeSpeed() {
    Image im(256, 256);
    im.fill(grow(polygon({{122, 22}, {186, 22}, {152, 100}, {200, 100}, {90, 236}, {114, 138}, {64, 138}}), 6),
            kWhite);
    return im;
}
Image upgradeSize() {
    Image im(256, 256);
    // one diagonal arrow, mirrored into all four corners
    Sdf one = unite({capsule({30, 30}, {72, 72}, 13), grow(polygon({{100, 100}, {100, 38}, {38, 100}}), 5)});
    // Taking absolute offsets from the centre maps all four quadrants onto one, so `one` is laid
    // out in distances from the centre: its tip at 100 lands at 228 and at 28 on each axis.
    Sdf four = [one](V2 p) { return one({std::abs(p.x - 128), std::abs(p.y - 128)}); };
    im.fill(four, kWhite);
    return im;
}
Image upgradeAmount() {
    Image im(256, 256);
    auto person = [](V2 headC, float headR, V2 bodyC, V2 bodyHalf, float cutY) {
        // The cut at cutY gives the rounded shoulders a flat base.
        Sdf body = intersect(box(bodyC, bodyHalf, bodyHalf.x * 0.8f), above(cutY));
        return unite({circle(headC, headR), body});
    };
    Sdf front = person({128, 88}, 32, {128, 190}, {58, 52}, 222);
    Sdf left = person({62, 96}, 24, {58, 182}, {44, 42}, 206);
    Sdf right = person({194, 96}, 24, {198, 182}, {44, 42}, 206);
    // The front figure is enlarged by 10 pixels before being cut out, which keeps a gap of that
    // width around it; a white figure touching white neighbours would merge with them.
    Sdf sides = cutout(unite({left, right}), grow(front, 10));
    im.fill(unite({front, sides}), kWhite);
    return im;
}
Image upgradeCapacity() {
    Image im(256, 256);
    Sdf lid = box({128, 72}, {104, 26}, 10);
    // Starts at y = 98, exactly where the lid ends, and is 14 pixels narrower on each side so the
    // lid overhangs.
    Sdf body = box({128, 164}, {90, 66}, 12);
    Sdf slot = box({128, 130}, {28, 9}, 9);
    im.fill(unite({lid, cutout(body, slot)}), kWhite);
    return im;
}

// ---- badges and markers --------------------------------------------------------

Image star() {
    Image im(256, 256);
    const V2 c{128, 136};
    im.fill(grow(star5(c, 104, 0.5f), 14), hex(0xB8790C));
    // Grown by 8 against 14 for the layer beneath, which leaves a 6-pixel dark rim.
    im.fill(grow(star5(c, 104, 0.5f), 8), vgrad(hex(0xFFE36E), hex(0xFFB81F), 20, 230));
    im.fill(intersect(grow(star5(c, 104, 0.5f), 8), below(150)), hex(0xE89B10, 0.35f));
    im.fill(ellipse({104, 84}, 12, 22), hex(0xFFFFFF, 0.6f));
    return im;
}

Image arrowUp() {
    Image im(256, 256);
    Sdf arrow = unite({grow(polygon({{128, 26}, {222, 124}, {34, 124}}), 8), box({128, 168}, {40, 62}, 12)});
    im.fill(grow(arrow, 6), hex(0x1E7A4C));
    im.fill(arrow, vgrad(hex(0x6EE09D), hex(0x3BB273), 20, 230));
    im.fill(ellipse({100, 84}, 10, 24), hex(0xFFFFFF, 0.45f));
    return im;
}

Image lock() {
    Image im(256, 256);
    // The arc from 180 to 360 is the upper half of the circle. The legs continue from its ends at
    // x = 78 and 178 down to y = 132, past the body's top at 114, so shackle and body join.
    Sdf shackle = unite({arc({128, 108}, 50, 180, 360, 15), capsule({78, 108}, {78, 132}, 15),
                         capsule({178, 108}, {178, 132}, 15)});
    Sdf body = box({128, 176}, {82, 62}, 18);
    Sdf keyhole = unite({circle({128, 162}, 17), box({128, 190}, {8, 24}, 6)});
    im.fill(unite({shackle, cutout(body, keyhole)}), kWhite);
    return im;
}

// ---- particles (white, tinted by the effect) -----------------------------------

Image flame() {
    Image im(256, 256);
    Sdf tear = teardrop({128, 166}, 80, 6, 150);
    im.soft([tear](V2 p) {
        // Turns the distance into depth below the surface, positive inside. Points outside give a
        // negative value, which smooth() clamps to zero alpha.
        const float depth = -tear(p);
        // Opacity is full from 56 pixels deep. The exponent below 1 lifts the faint outer part: at
        // a depth of 28, smooth() gives 0.5 and the alpha becomes about 0.62.
        return grey(1.0f, std::pow(smooth(depth / 56.0f), 0.7f));
    });
    return im;
}

Image smoke() {
    Image im(256, 256);
    Sdf puff = smoothUnite(smoothUnite(circle({128, 126}, 82), circle({98, 150}, 58), 36), circle({160, 148}, 58), 36);
    im.soft([puff](V2 p) {
        const float depth = -puff(p);
        // Opacity tops out at 0.92, so even the thickest part lets a little of the background
        // through.
        return grey(1.0f, 0.92f * std::pow(smooth(depth / 52.0f), 0.8f));
    });
    return im;
}

Image spark() {
    Image im(64, 64);
    im.soft([](V2 p) {
        // r reaches 1 at 31 pixels, just inside the 32-pixel half width, so the glow dies out
        // before the image edge.
        const float r = len(p - V2{32, 32}) / 31.0f;
        const float glow = std::pow(clamp01(1.0f - r), 2.0f);
        // The core is solid up to r = 0.15 and gone at 0.35. Added to the glow it can pass 1,
        // hence the cap below.
        const float core = smooth((0.35f - r) / 0.2f);
        return grey(1.0f, std::min(1.0f, glow + core));
    });
    return im;
}

Image confetti() {
    Image im(32, 16);
    im.fill(box({16, 8}, {15, 7}, 2), kWhite);
    return im;
}

// ---- app icon ------------------------------------------------------------------

// Four glossy balloons, one per game, on a sky tile. Drawn on a 512 canvas and
// rendered straight at each size (not downscaled) so the small ones stay crisp;
// the thin strings only appear where they would be wider than about a pixel.
Image appIcon(int size) {
    Image im(size, size);
    const float k = float(size) / 512.0f;
    // Converts a shape from 512-canvas units to output pixels. The point is divided by k, and the
    // distance must be multiplied by k as well, because fill() takes distances in pixels for its
    // shortcuts and edge ramp.
    auto at = [k](Sdf s) -> Sdf { return [s, k](V2 p) { return s(p * (1.0f / k)) * k; }; };
    // In canvas units one output pixel is 1 / k. At size 16 that is 32, which replaces the 14; at
    // 48 it is about 10.7, so the 14 stays.
    const float ol = std::max(14.0f, 1.0f / k);  // the outline never thinner than a pixel

    const Sdf tile = box({256, 256}, {244, 244}, 92);
    im.fill(at(grow(tile, 4)), hex(0x2C5FB8));
    // Paints receive output pixels and do not pass through at(), so this one divides by k itself.
    im.fill(at(tile), [k](V2 p) { return lerp(hex(0x8FE3FF), hex(0x3A86FF), clamp01(p.y / k / 512.0f)); });

    struct Balloon {
        V2 c;
        uint32_t colour;
    };
    // back row first, so the front pair overlaps it
    const Balloon balloons[] = {
        {{164, 148}, 0x2EC4B6}, {{348, 148}, 0x9B5DE5}, {{184, 290}, 0xFFE066}, {{328, 290}, 0xFF4D4D}};
    const float rx = 84, ry = 96;
    // The strings are 10 units wide, which is about 0.94 pixels at size 48 but only 0.63 at 32.
    if (size >= 48) {
        const V2 tie{256, 468};
        std::vector<Sdf> strings;
        for (const Balloon& b : balloons) strings.push_back(capsule({b.c.x, b.c.y + ry}, tie, 5));
        im.fill(at(unite(strings)), hex(0xF8F9FA));
    }
    for (const Balloon& b : balloons) {
        const Sdf body = ellipse(b.c, rx, ry);
        // The triangle's tip starts 8 units inside the balloon, so the two join without a gap and
        // share one outline.
        const Sdf knot = grow(polygon({{b.c.x, b.c.y + ry - 8}, {b.c.x + 16, b.c.y + ry + 20}, {b.c.x - 16, b.c.y + ry + 20}}), 3);
        const Sdf shape = unite({body, knot});
        im.fill(at(grow(shape, ol)), kNavy);
        const Col base = hex(b.colour);
        const Col dark = lerp(base, kNavy, 0.28f);
        // The shading starts a little above the balloon's middle, at 0.2 * ry, and reaches the
        // dark colour 1.2 * ry below it.
        im.fill(at(shape), [=](V2 p) { return lerp(base, dark, clamp01((p.y / k - (b.c.y - ry * 0.2f)) / (ry * 1.4f))); });
        im.fill(at(ellipse({b.c.x - 32, b.c.y - 40}, 18, 30)), hex(0xFFFFFF, 0.8f));
    }
    return im;
}

// ---- output --------------------------------------------------------------------

struct Sprite {
    // Becomes the output file's name, with ".png" added.
    const char* name;
    // A plain function pointer, so only generators without parameters fit the table; appIcon()
    // takes a size and is called separately.
    Image (*make)();
};

bool writePng(const std::string& path, const Image& im) {
    const std::vector<uint8_t> data = im.rgba8();
    // The rows are tightly packed, so the stride is the width times 4 bytes. The library reports
    // failure as 0.
    return stbi_write_png(path.c_str(), im.w, im.h, 4, data.data(), im.w * 4) != 0;
}

// All sprites scaled into 128-pixel cells on a mid-blue background.
bool writeSheet(const std::string& path, const std::vector<std::pair<std::string, Image>>& images) {
    // A cell is 128 pixels plus a 4-pixel margin on each side. The row count rounds up: 38 images
    // in 6 columns need 7 rows.
    const int cell = 136, cols = 6, rows = int((images.size() + cols - 1) / cols);
    const int W = cols * cell, H = rows * cell;
    std::vector<uint8_t> out(size_t(W) * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* d = &out[(size_t(y) * W + x) * 4];
            d[0] = check ? 70 : 80;
            d[1] = check ? 130 : 142;
            d[2] = check ? 200 : 212;
            d[3] = 255;
        }
    for (size_t i = 0; i < images.size(); i++) {
        const Image& im = images[i].second;
        const int ox = int(i % cols) * cell + 4, oy = int(i / cols) * cell + 4;
        // Scales by the longer side, so the aspect ratio is kept: a 512 by 192 image has s = 4 and
        // fills 128 by 48. Smaller images are enlarged.
        const float s = float(std::max(im.w, im.h)) / 128.0f;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++) {
                const int sx = int(x * s), sy = int(y * s);
                // Leaves the rest of the cell as background when the image is not square, and
                // keeps the read below in bounds.
                if (sx >= im.w || sy >= im.h) continue;
                const float* p = &im.px[(size_t(sy) * im.w + sx) * 4];
                uint8_t* d = &out[(size_t(oy + y) * W + ox + x) * 4];
                // The source is already premultiplied, so its colour is added as it stands and
                // only the background is scaled by the remaining transparency.
                for (int k = 0; k < 3; k++) d[k] = uint8_t(std::lround(std::min(255.0f, p[k] * 255.0f + d[k] * (1.0f - p[3]))));
            }
    }
    return stbi_write_png(path.c_str(), W, H, 4, out.data(), W * 4) != 0;
}

}  // namespace

// Returns 2 for a usage error, 1 if any file could not be written and 0 otherwise. The output
// directory is not created here, so it has to exist beforehand.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [SHEET.png] | --icons OUT_DIR\n", argv[0]);
        return 2;
    }
    // Checked before argv[1] is taken as a directory; otherwise the option itself would be used as
    // the output path.
    if (std::string(argv[1]) == "--icons") {
        // The app icon at the sizes desktops and the web manifest ask for.
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s --icons OUT_DIR\n", argv[0]);
            return 2;
        }
        int failed = 0;
        const int sizes[] = {16, 32, 48, 64, 128, 192, 256, 512};
        for (int n : sizes) {
            const std::string path = std::string(argv[2]) + "/quartet-" + std::to_string(n) + ".png";
            // A failed write is counted and the loop goes on, so one bad file does not stop the
            // others.
            if (!writePng(path, appIcon(n))) {
                std::fprintf(stderr, "gen_sprites: cannot write %s\n", path.c_str());
                failed++;
            }
        }
        std::printf("gen_sprites: wrote %d icons to %s\n", int(std::size(sizes)) - failed, argv[2]);
        return failed ? 1 : 0;
    }
    const std::string dir = argv[1];
    const Sprite sprites[] = {
        {"coin", coin},
        {"gear", gear},
        {"sound_on", soundOn},
        {"sound_off", soundOff},
        {"vibrate_on", vibrateOn},
        {"vibrate_off", vibrateOff},
        {"restart", restart},
        {"pause", pause},
        {"home", home},
        {"close", closeIcon},
        {"ring", ring},
        {"button", button},
        {"panel", panel},
        {"round", round},
        {"white", white},
        {"progress_bg", progressBg},
        {"progress_fill", progressFill},
        {"hand", hand},
        {"emoji_happy", emojiHappy},
        {"emoji_sad", emojiSad},
        {"emoji_angry", emojiAngry},
        {"emoji_love", emojiLove},
        {"upgrade_speed", upgradeSpeed},
        {"upgrade_size", upgradeSize},
        {"upgrade_amount", upgradeAmount},
        {"upgrade_capacity", upgradeCapacity},
        {"star", star},
        {"arrow_up", arrowUp},
        {"lock", lock},
        {"flame", flame},
        {"smoke", smoke},
        {"spark", spark},
        {"confetti", confetti},
        {"tab", tab},
        {"tab_sel", tabSel},
        {"person", person},
        {"resume", resume},
        {"enemy", enemy},
    };
    // Keeps the finished images so that the contact sheet can reuse them without drawing them
    // again.
    std::vector<std::pair<std::string, Image>> made;
    int failed = 0;
    for (const Sprite& s : sprites) {
        Image im = s.make();
        const std::string path = dir + "/" + s.name + ".png";
        if (!writePng(path, im)) {
            std::fprintf(stderr, "gen_sprites: cannot write %s\n", path.c_str());
            failed++;
        }
        // The move empties `im`, so it has to come after the PNG has been written.
        made.emplace_back(s.name, std::move(im));
    }
    // The sheet is optional and comes last because it needs the complete list. If it fails, the
    // run reports an error even though the sprites may all have been written.
    if (argc > 2 && !writeSheet(argv[2], made)) {
        std::fprintf(stderr, "gen_sprites: cannot write %s\n", argv[2]);
        failed++;
    }
    std::printf("gen_sprites: wrote %zu sprites to %s\n", made.size() - size_t(failed), dir.c_str());
    return failed ? 1 : 0;
}
