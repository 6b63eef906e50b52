#include "platform/Pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <utility>

#include "engine/Math.h"

namespace platform {

using engine::Color;

namespace {

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distances in picture units (-1..1 across the picture), negative inside.
float Circle(float x, float y, float cx, float cy, float r) {
    return Length(x - cx, y - cy) - r;
}
float Box(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    float dx = std::fabs(x - cx) - hw + radius, dy = std::fabs(y - cy) - hh + radius;
    return Length(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - radius;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Length(px - dx * t, py - dy * t) - r;
}
float Star(float x, float y, float r) {
    // Five points: the distance to the star polygon, approximated through its angular profile.
    float a = std::atan2(x, y);
    float seg = 2 * engine::Mathf::PI / 5;
    float k = std::fmod(a + seg * 10.5f, seg) - seg * 0.5f;
    float rr = Length(x, y);
    float edge = r * (0.5f + 0.5f * std::pow(std::fabs(std::cos(k * 2.5f)), 6.0f));
    return rr - edge;
}

// lround(clamp(v, 0, 1) * 255) without the library call or a branch, so whole rows convert at once:
// for the non-negative values here, rounding half away from zero is the truncation of x + 0.5,
// exact in double. NaN fails both comparisons and gives 0, as lround's result did.
uint8_t ToByte(float v) {
    float c = v > 0.0f ? v : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<uint8_t>(static_cast<int>(static_cast<double>(c * 255.0f) + 0.5));
}

struct Canvas {
    int size;
    // How fast the distance of any shape painted here can change across the picture: 1 for true
    // distances, more for shapes bent or waved, 0 when there is no bound (a distance that jumps).
    // A tile whose centre is farther from a shape's edge than that allows holds no pixel the shape
    // covers, so its pixels are not evaluated: most shapes cover a small part of the picture, and
    // the skipped tiles hold the same bytes as evaluating every pixel would leave.
    float slope;
    std::vector<float> px;  // straight rgba floats
    static constexpr int kTile = 8;
    std::vector<char> keep;                      // by tile of the band of rows being painted
    std::vector<std::pair<int, int>> stretches;  // of pixels [first, end) in kept tiles, in a row
    Canvas(int s, float maxSlope)
        : size(s),
          slope(maxSlope),
          px(static_cast<size_t>(s * s * 4), 0.0f),
          keep(static_cast<size_t>((s + kTile - 1) / kTile)) {}

    // Neighbouring kept tiles as one stretch of pixels.
    void FindStretches() {
        stretches.clear();
        const int tiles = static_cast<int>(keep.size());
        for (int t = 0; t < tiles;) {
            if (!keep[static_cast<size_t>(t)]) {
                ++t;
                continue;
            }
            const int first = t;
            while (t < tiles && keep[static_cast<size_t>(t)]) ++t;
            stretches.emplace_back(first * kTile, std::min(size, t * kTile));
        }
    }

    // Paints a shape over what is there, with a pixel of soft edge. The shape and its shading are
    // template arguments, so each painter's arithmetic is inlined into the pixel loop.
    template <class Sdf, class ShadeFn>
    void Paint(const Sdf& sdf, const ShadeFn& shade) {
        const float pixel = 2.0f / static_cast<float>(size);
        auto at = [&](int i, int j) {
            float x = (static_cast<float>(i) + 0.5f) * pixel - 1.0f;
            float y = 1.0f - (static_cast<float>(j) + 0.5f) * pixel;
            float d = sdf(x, y);
            float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            if (cover <= 0) return;
            Color c = shade(x, y);
            float a = c.a * cover;
            float* p = &px[static_cast<size_t>((j * size + i) * 4)];
            float outA = a + p[3] * (1 - a);
            if (outA <= 0) return;
            for (int k = 0; k < 3; ++k) {
                float src = k == 0 ? c.r : k == 1 ? c.g : c.b;
                p[k] = (src * a + p[k] * p[3] * (1 - a)) / outA;
            }
            p[3] = outA;
        };
        // Far enough means beyond the soft edge by a margin far above the rounding of a distance.
        // Tiles are decided a band of rows at a time.
        constexpr float kMargin = 1e-3f;
        for (int j0 = 0; j0 < size; j0 += kTile) {
            const int j1 = std::min(size, j0 + kTile);
            const float cy = 1.0f - static_cast<float>(j0 + j1) * 0.5f * pixel;
            for (int t = 0, i0 = 0; i0 < size; ++t, i0 += kTile) {
                const int i1 = std::min(size, i0 + kTile);
                // The middle of the tile's pixel centres, and how far the farthest of them is.
                const float cx = static_cast<float>(i0 + i1) * 0.5f * pixel - 1.0f;
                const float reach =
                    Length(static_cast<float>(i1 - i0 - 1), static_cast<float>(j1 - j0 - 1)) * 0.5f * pixel;
                // Every tile without a bound; written so that a distance that is not a number
                // keeps its tile.
                keep[static_cast<size_t>(t)] =
                    slope <= 0 || !(sdf(cx, cy) - slope * reach > 0.5f * pixel + kMargin);
            }
            FindStretches();
            for (int j = j0; j < j1; ++j)
                for (const auto& [first, end] : stretches)
                    for (int i = first; i < end; ++i) at(i, j);
        }
    }
    template <class Sdf>
    void Fill(const Sdf& sdf, Color c) {
        Paint(sdf, [c](float, float) { return c; });
    }

    // The bytes of the picture. No shape reached a pixel whose alpha is still 0 (painting leaves a
    // positive alpha wherever it writes), so all four of its bytes stay 0; slope 0 converts
    // every pixel all the same.
    Picture Done() const {
        Picture pic{size, size, std::vector<uint8_t>(px.size())};
        const float* in = px.data();
        uint8_t* out = pic.rgba.data();
        const bool everyPixel = slope <= 0;
        for (size_t i = 0, n = px.size(); i < n; i += 4) {
            if (!everyPixel && in[i + 3] == 0.0f) continue;
            for (size_t k = 0; k < 4; ++k) out[i + k] = ToByte(in[i + k]);
        }
        return pic;
    }
};

Color Shade(Color base, float x, float y, float cx, float cy, float r) {
    // Light from the upper left: a sphere-like shading with a highlight.
    float nx = (x - cx) / r, ny = (y - cy) / r;
    float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    float light = std::clamp(0.35f + 0.65f * (nx * -0.4f + ny * 0.5f + nz * 0.77f), 0.0f, 1.2f);
    float specular = std::pow(std::max(0.0f, nx * -0.4f + ny * 0.5f + nz * 0.77f), 24.0f) * 0.5f;
    return {std::min(1.0f, base.r * light + specular), std::min(1.0f, base.g * light + specular),
            std::min(1.0f, base.b * light + specular), base.a};
}

const Color kOutline{0.25f, 0.12f, 0.08f, 1};

void Ball(Canvas& cv, float cx, float cy, float r, Color c) {
    cv.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r + 0.04f); }, kOutline);
    cv.Paint([=](float x, float y) { return Circle(x, y, cx, cy, r); },
             [=](float x, float y) { return Shade(c, x, y, cx, cy, r); });
}
void Leaf(Canvas& cv, float cx, float cy) {
    cv.Fill([=](float x, float y) { return Segment(x, y, cx, cy, cx + 0.25f, cy + 0.12f, 0.07f); },
            {0.25f, 0.7f, 0.25f, 1});
}
// A shape with an outline, shaded as a lump around (cx, cy).
template <class Sdf>
void Shape(Canvas& cv, const Sdf& sdf, Color c, float cx, float cy, float r) {
    cv.Fill([&](float x, float y) { return sdf(x, y) - 0.045f; }, kOutline);
    cv.Paint(sdf, [=](float x, float y) { return Shade(c, x, y, cx, cy, r); });
}
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (Length(dx, dy) - 1) * std::min(rx, ry);
}

void PaintApple(Canvas& cv) {
    cv.Fill([](float x, float y) { return Segment(x, y, 0, 0.55f, 0.08f, 0.85f, 0.06f); },
            {0.4f, 0.25f, 0.1f, 1});
    Ball(cv, 0, -0.08f, 0.72f, {0.9f, 0.15f, 0.12f, 1});
    Leaf(cv, 0.08f, 0.7f);
}

void PaintBanana(Canvas& cv) {
    auto body = [](float x, float y) {
        return std::max(Circle(x, y, 0, 0.35f, 0.8f), -Circle(x, y, 0, 0.65f, 0.85f));
    };
    Shape(cv, body, {1, 0.88f, 0.25f, 1}, 0, -0.1f, 0.8f);
    cv.Fill([](float x, float y) { return Circle(x, y, -0.72f, 0.1f, 0.07f); }, {0.35f, 0.22f, 0.1f, 1});
    cv.Fill([](float x, float y) { return Circle(x, y, 0.72f, 0.1f, 0.07f); }, {0.35f, 0.22f, 0.1f, 1});
}

void PaintSandwich(Canvas& cv) {
    // A triangle cut seen from the side: bread, lettuce, ham, cheese, bread.
    auto tri = [](float x, float y, float grow) {
        float d1 = (0.85f * x + 0.5f * y - 0.42f) / 0.99f, d2 = (-0.85f * x + 0.5f * y - 0.42f) / 0.99f,
              d3 = -y - 0.7f;
        return std::max(std::max(d1, d2), d3) - grow;
    };
    cv.Fill([&](float x, float y) { return tri(x, y, 0.05f); }, kOutline);
    cv.Paint([&](float x, float y) { return tri(x, y, 0); },
             [](float x, float y) {
                 return Shade({0.97f, 0.88f, 0.64f, 1}, x, y, 0, 0, 1);
             });
    struct Band {
        float y0, y1;
        Color c;
    };
    for (Band band :
         {Band{-0.3f, -0.18f, {0.3f, 0.75f, 0.2f, 1}}, Band{-0.18f, -0.04f, {0.95f, 0.55f, 0.6f, 1}},
          Band{-0.04f, 0.06f, {1, 0.82f, 0.2f, 1}}})
        cv.Fill(
            [&](float x, float y) { return std::max(tri(x, y, -0.06f), std::max(band.y0 - y, y - band.y1)); },
            band.c);
}

void PaintDonut(Canvas& cv) {
    Shape(
        cv, [](float x, float y) { return std::max(Circle(x, y, 0, 0, 0.8f), -Circle(x, y, 0, 0, 0.3f)); },
        {0.85f, 0.6f, 0.35f, 1}, 0, 0, 0.8f);
    cv.Paint([](float x,
                float y) { return std::max(Circle(x, y, 0, 0.04f, 0.7f), -Circle(x, y, 0, 0.02f, 0.4f)); },
             [](float x, float y) {
                 return Shade({1, 0.5f, 0.75f, 1}, x, y, 0, 0, 0.7f);
             });
    for (float a : {0.3f, 1.4f, 2.5f, 3.7f, 4.6f, 5.6f})
        cv.Fill(
            [=](float x, float y) {
                float r = 0.55f;
                return Segment(x, y, r * std::cos(a), r * std::sin(a), r * std::cos(a) + 0.08f,
                               r * std::sin(a) + 0.05f, 0.025f);
            },
            {1, 1, 1, 1});
}

void PaintBurger(Canvas& cv) {
    cv.Fill([](float x, float y) { return Box(x, y, 0, 0, 0.86f, 0.72f, 0.4f); }, kOutline);
    cv.Paint([](float x, float y) { return Box(x, y, 0, -0.45f, 0.8f, 0.2f, 0.18f); },
             [](float x, float y) {
                 return Shade({0.85f, 0.55f, 0.25f, 1}, x, y, 0, -0.4f, 0.9f);
             });
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.15f, 0.84f, 0.12f, 0.1f); },
            {0.45f, 0.2f, 0.1f, 1});
    cv.Fill([](float x, float y) { return Box(x, y, 0, 0.0f, 0.86f, 0.07f, 0.06f); }, {0.3f, 0.75f, 0.2f, 1});
    cv.Paint([](float x, float y) { return std::max(Circle(x, y, 0, -0.05f, 0.8f), -(y - 0.08f)); },
             [](float x, float y) {
                 return Shade({0.95f, 0.65f, 0.3f, 1}, x, y, 0, 0.1f, 0.8f);
             });
    for (float sx : {-0.35f, 0.0f, 0.3f})
        cv.Fill(
            [=](float x, float y) { return Ellipse(x, y, sx, 0.45f + (sx == 0 ? 0.1f : 0), 0.06f, 0.035f); },
            {1, 0.95f, 0.8f, 1});
}

void PaintPizza(Canvas& cv) {
    auto wedge = [](float x, float y, float grow) {
        float d1 = (0.8f * x - 0.45f * y - 0.36f) / 0.92f, d2 = (-0.8f * x - 0.45f * y - 0.36f) / 0.92f,
              d3 = y - 0.6f;
        return std::max(std::max(d1, d2), d3) - grow;
    };
    cv.Fill([&](float x, float y) { return wedge(x, y, 0.05f); }, kOutline);
    cv.Paint([&](float x, float y) { return wedge(x, y, 0.0f); },
             [](float x, float y) {
                 return Shade({1, 0.8f, 0.3f, 1}, x, y, 0, 0.2f, 1.0f);
             });
    cv.Fill([](float x, float y) { return Box(x, y, 0, 0.62f, 0.72f, 0.12f, 0.1f); }, {0.8f, 0.5f, 0.2f, 1});
    // Not a structured binding: older compilers cannot capture one in a lambda.
    for (auto spot : {std::pair{-0.25f, 0.3f}, {0.22f, 0.25f}, {0.0f, -0.1f}, {-0.05f, 0.35f}})
        cv.Fill([spot](float x, float y) { return Circle(x, y, spot.first, spot.second, 0.11f); },
                {0.8f, 0.15f, 0.12f, 1});
}

void PaintFriedChicken(Canvas& cv) {
    // A drumstick leaning right: a white bone with two knobs and a golden, crumbed piece of meat.
    cv.Fill(
        [](float x, float y) {
            return std::min(Segment(x, y, 0.1f, -0.1f, 0.62f, -0.62f, 0.12f),
                            std::min(Circle(x, y, 0.62f, -0.78f, 0.14f), Circle(x, y, 0.78f, -0.62f, 0.14f)));
        },
        kOutline);
    cv.Fill(
        [](float x, float y) {
            return std::min(Segment(x, y, 0.1f, -0.1f, 0.62f, -0.62f, 0.08f),
                            std::min(Circle(x, y, 0.62f, -0.78f, 0.1f), Circle(x, y, 0.78f, -0.62f, 0.1f)));
        },
        {0.98f, 0.96f, 0.9f, 1});
    auto meat = [](float x, float y) {
        float u = (x + y) * 0.7071f, v = (x - y) * 0.7071f;  // along the leg and across
        return Ellipse(u, v, 0.0f, -0.33f, 0.5f, 0.68f) + 0.03f * std::sin(x * 23) * std::sin(y * 19);
    };
    Shape(cv, meat, {0.82f, 0.5f, 0.16f, 1}, -0.25f, 0.25f, 0.7f);
    for (auto spot : {std::pair{-0.4f, 0.3f}, {-0.1f, 0.45f}, {-0.3f, 0.0f}, {0.0f, 0.15f}, {-0.55f, 0.05f}})
        cv.Fill([spot](float x, float y) { return Circle(x, y, spot.first, spot.second, 0.045f); },
                {0.62f, 0.32f, 0.08f, 1});
}

void PaintCake(Canvas& cv) {
    // A round cake from the side: sponge, a cream layer, pink icing dripping, a cherry on top.
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.25f, 0.82f, 0.5f, 0.12f); }, kOutline);
    cv.Paint([](float x, float y) { return Box(x, y, 0, -0.25f, 0.76f, 0.45f, 0.08f); },
             [](float x, float y) {
                 return Shade({0.95f, 0.82f, 0.6f, 1}, x, y, 0, -0.2f, 1.2f);
             });
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.28f, 0.76f, 0.06f, 0.02f); }, {1, 0.97f, 0.92f, 1});
    cv.Fill(
        [](float x, float y) {
            float drip = 0.08f * (0.5f + 0.5f * std::cos(x * 14));
            return std::max(Box(x, y, 0, 0.1f, 0.8f, 0.16f, 0.1f), -(y - (0.0f - drip)));
        },
        {1, 0.5f, 0.7f, 1});
    cv.Fill([](float x, float y) { return Segment(x, y, 0.02f, 0.42f, 0.16f, 0.72f, 0.03f); },
            {0.3f, 0.5f, 0.15f, 1});
    Ball(cv, 0, 0.42f, 0.16f, {0.85f, 0.05f, 0.15f, 1});
}

void PaintSushiPlatter(Canvas& cv) {
    // A dark wooden board with three pieces: white rice under salmon, one wrapped in seaweed.
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.35f, 0.95f, 0.22f, 0.1f); }, kOutline);
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.35f, 0.9f, 0.17f, 0.08f); },
            {0.45f, 0.28f, 0.15f, 1});
    for (float cx : {-0.55f, 0.0f, 0.55f}) {
        bool maki = cx == 0.0f;
        cv.Fill([=](float x, float y) { return Box(x, y, cx, -0.02f, 0.25f, 0.22f, 0.1f); }, kOutline);
        cv.Paint([=](float x, float y) { return Box(x, y, cx, -0.02f, 0.21f, 0.18f, 0.08f); },
                 [=](float x, float y) {
                     return Shade(maki ? Color{0.12f, 0.2f, 0.12f, 1} : Color{0.98f, 0.98f, 0.95f, 1}, x, y,
                                  cx, 0, 0.5f);
                 });
        if (maki) {
            cv.Fill([=](float x, float y) { return Circle(x, y, cx, -0.02f, 0.13f); },
                    {0.98f, 0.98f, 0.95f, 1});
            cv.Fill([=](float x, float y) { return Circle(x, y, cx, -0.02f, 0.06f); }, {1, 0.5f, 0.3f, 1});
        } else {
            cv.Paint([=](float x, float y) { return Box(x, y, cx, 0.2f, 0.26f, 0.09f, 0.08f); },
                     [=](float x, float y) {
                         return Shade({1, 0.5f, 0.3f, 1}, x, y, cx, 0.2f, 0.4f);
                     });
            for (float k : {-0.1f, 0.05f, 0.18f})
                cv.Fill([=](float x,
                            float y) { return Segment(x, y, cx + k, 0.14f, cx + k + 0.06f, 0.26f, 0.015f); },
                        {1, 0.85f, 0.75f, 1});
        }
    }
}

void PaintRoastTurkey(Canvas& cv) {
    // A roast on a plate: a round brown body and two legs with white bone ends.
    cv.Fill([](float x, float y) { return Ellipse(x, y, 0, -0.55f, 0.95f, 0.25f); }, {0.55f, 0.55f, 0.6f, 1});
    cv.Fill([](float x, float y) { return Ellipse(x, y, 0, -0.52f, 0.88f, 0.2f); }, {0.97f, 0.97f, 1, 1});
    for (float sx : {-1.0f, 1.0f}) {
        cv.Fill([=](float x, float y) { return Segment(x, y, 0.45f * sx, 0.05f, 0.72f * sx, 0.55f, 0.1f); },
                kOutline);
        cv.Fill([=](float x, float y) { return Segment(x, y, 0.45f * sx, 0.05f, 0.72f * sx, 0.55f, 0.06f); },
                {0.98f, 0.96f, 0.9f, 1});
        cv.Fill([=](float x, float y) { return Circle(x, y, 0.74f * sx, 0.6f, 0.09f); },
                {0.98f, 0.96f, 0.9f, 1});
    }
    Shape(
        cv, [](float x, float y) { return Ellipse(x, y, 0, -0.12f, 0.72f, 0.48f); }, {0.72f, 0.4f, 0.16f, 1},
        -0.1f, 0.1f, 0.8f);
    for (float sx : {-1.0f, 1.0f})
        Shape(
            cv, [=](float x, float y) { return Ellipse(x, y, 0.42f * sx, 0.0f, 0.22f, 0.28f); },
            {0.66f, 0.34f, 0.12f, 1}, 0.42f * sx, 0.1f, 0.3f);
}

using Painter = void (*)(Canvas&);

void PaintPanel(Canvas& cv) {
    // A rounded panel with a slightly darker lower rim, so tinted buttons read as raised.
    cv.Fill([](float x, float y) { return Box(x, y, 0, 0, 0.98f, 0.98f, 0.3f); }, {0.82f, 0.82f, 0.86f, 1});
    cv.Fill([](float x, float y) { return Box(x, y, 0, 0.06f, 0.98f, 0.92f, 0.3f); }, Color::White());
}
void PaintCircle(Canvas& cv) {
    cv.Fill([](float x, float y) { return Circle(x, y, 0, 0, 0.96f); }, Color::White());
}
void PaintHand(Canvas& cv) {
    auto hand = [](float x, float y, float g) {
        float palm = Box(x, y, 0.05f, -0.35f, 0.42f + g, 0.38f + g, 0.2f);
        float finger = Segment(x, y, -0.2f, -0.1f, -0.2f, 0.78f, 0.13f + g);
        float thumb = Segment(x, y, -0.4f, -0.35f, -0.62f, -0.05f, 0.11f + g);
        float knuckles = Segment(x, y, 0.05f, -0.05f, 0.4f, -0.05f, 0.12f + g);
        return std::min(std::min(palm, finger), std::min(thumb, knuckles));
    };
    cv.Fill([&](float x, float y) { return hand(x, y, 0.06f); }, {0.15f, 0.15f, 0.2f, 1});
    cv.Fill([&](float x, float y) { return hand(x, y, 0.0f); }, Color::White());
}
void PaintCoin(Canvas& cv) {
    cv.Fill([](float x, float y) { return Circle(x, y, 0, 0, 0.96f); }, {0.8f, 0.55f, 0.05f, 1});
    cv.Paint([](float x, float y) { return Circle(x, y, 0, 0, 0.8f); },
             [](float x, float y) {
                 return Shade({1, 0.82f, 0.2f, 1}, x, y, 0, 0, 0.9f);
             });
    cv.Fill(
        [](float x, float y) {
            // A dollar sign: two bowls and a bar.
            float s1 = std::fabs(Circle(x, y, 0, 0.2f, 0.22f)) - 0.07f;
            float s2 = std::fabs(Circle(x, y, 0, -0.2f, 0.22f)) - 0.07f;
            float upper = std::max(s1, -(x + 0.02f) * (y > 0.2f ? -1.0f : 1.0f));
            float lower = std::max(s2, (x - 0.02f) * (y < -0.2f ? -1.0f : 1.0f));
            return std::min(std::min(upper, lower), Segment(x, y, 0, -0.6f, 0, 0.6f, 0.05f));
        },
        {0.75f, 0.5f, 0.05f, 1});
}
void PaintStar(Canvas& cv) {
    cv.Fill([](float x, float y) { return Star(x, y - 0.05f, 0.95f); }, Color::White());
}
void PaintGear(Canvas& cv) {
    cv.Fill(
        [](float x, float y) {
            // Eight teeth round a wheel, with a hole in the middle.
            constexpr float kTooth = 6.2831853f / 8.0f;
            float r = std::sqrt(x * x + y * y);
            float a = std::atan2(y, x);
            float off = std::fabs(a - kTooth * std::round(a / kTooth));
            float tooth = std::max(r - 0.94f, off * r - 0.15f);
            float wheel = std::min(r - 0.7f, tooth);
            return std::max(wheel, 0.28f - r);
        },
        Color::White());
}
void PaintHeart(Canvas& cv) {
    cv.Fill(
        [](float x, float y) {
            float a = Circle(x, y, -0.42f, 0.3f, 0.5f), b = Circle(x, y, 0.42f, 0.3f, 0.5f);
            float tip = std::max(std::fabs(x) * 0.9f + (y + 0.85f) * -0.62f, y - 0.35f);
            return std::min(std::min(a, b), std::max(tip, -1.0f));
        },
        Color::White());
}
void PaintArrow(Canvas& cv) {
    cv.Fill(
        [](float x, float y) {
            float shaft = Box(x, y, -0.25f, 0, 0.5f, 0.2f, 0.05f);
            float head = std::max(std::max(-(x - 0.1f), (x - 0.1f) + std::fabs(y) * 1.1f - 0.8f), -1.0f);
            return std::min(shaft, head);
        },
        Color::White());
}
void PaintLock(Canvas& cv) {
    cv.Fill([](float x, float y) { return std::fabs(Circle(x, y, 0, 0.3f, 0.4f)) - 0.1f; }, Color::White());
    cv.Fill([](float x, float y) { return Box(x, y, 0, -0.35f, 0.65f, 0.5f, 0.12f); }, Color::White());
}
void PaintCheck(Canvas& cv) {
    cv.Fill(
        [](float x, float y) {
            return std::min(Segment(x, y, -0.65f, 0.0f, -0.2f, -0.5f, 0.14f),
                            Segment(x, y, -0.2f, -0.5f, 0.7f, 0.6f, 0.14f));
        },
        Color::White());
}

struct Recipe {
    std::string_view key;
    Painter paint;
    float slope;  // the steepest distance of its shapes (see Canvas::slope)
};
const std::vector<Recipe>& Recipes() {
    // Distances built from circles, boxes, segments and ellipses by min, max, negation and offsets
    // change by at most 1 per unit. Steeper: the arrow's head (its y runs 1.1 times as fast), the
    // gear's teeth and the heart's tip (about 1.1), the cake's drip and the drumstick's crumbs
    // (waves added to a distance). The coin's dollar sign and the star have no bound.
    static const std::vector<Recipe> recipes{
        {"Panel", PaintPanel, 1},
        {"Circle", PaintCircle, 1},
        {"Hand", PaintHand, 1},
        {"Coin", PaintCoin, 0},
        {"Star", PaintStar, 0},
        {"Heart", PaintHeart, 1.2f},
        {"Arrow", PaintArrow, 1.5f},
        {"Lock", PaintLock, 1},
        {"Check", PaintCheck, 1},
        {"Gear", PaintGear, 1.2f},
        {"Apple", PaintApple, 1},
        {"Banana", PaintBanana, 1},
        {"Sandwich", PaintSandwich, 1},
        {"Donut", PaintDonut, 1},
        {"Burger", PaintBurger, 1},
        {"Pizza", PaintPizza, 1},
        {"FriedChicken", PaintFriedChicken, 2},
        {"Cake", PaintCake, 1.25f},
        {"SushiPlatter", PaintSushiPlatter, 1},
        {"RoastTurkey", PaintRoastTurkey, 1},
    };
    return recipes;
}

}  // namespace

const std::vector<std::string_view>& PictureRecipes() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> out;
        for (const Recipe& r : Recipes()) out.push_back(r.key);
        return out;
    }();
    return keys;
}

namespace {

Picture Paint(const Recipe& r, int size, bool everyPixel = false) {
    Canvas cv(std::max(8, size), everyPixel ? 0.0f : r.slope);
    r.paint(cv);
    return cv.Done();
}

struct Ahead {
    std::mutex lock;
    int size = 0;                                   // 0 until started
    std::vector<std::shared_future<Picture>> made;  // by recipe, in the table's order
    std::vector<std::future<void>> workers;
};

Ahead& PicturesAhead() {
    static Ahead ahead;
    return ahead;
}

}  // namespace

void MakePicturesAhead(int size, int threads) {
    Ahead& a = PicturesAhead();
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.size != 0) return;
    a.size = size;
    const std::vector<Recipe>& recipes = Recipes();
    const size_t workers = static_cast<size_t>(std::max(1, threads));
    std::vector<std::vector<std::pair<const Recipe*, std::promise<Picture>>>> work(workers);
    for (size_t i = 0; i < recipes.size(); ++i) {
        std::promise<Picture> promise;
        a.made.push_back(promise.get_future().share());
        work[i % workers].emplace_back(&recipes[i], std::move(promise));
    }
    for (auto& share : work)
        a.workers.push_back(std::async(std::launch::async, [share = std::move(share), size]() mutable {
            for (auto& [r, promise] : share) promise.set_value(Paint(*r, size));
        }));
}

bool MakePicture(std::string_view recipe, Picture& out, int size) {
    const std::vector<Recipe>& recipes = Recipes();
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (recipes[i].key != recipe) continue;
        std::shared_future<Picture> made;
        {
            Ahead& a = PicturesAhead();
            std::lock_guard<std::mutex> hold(a.lock);
            if (a.size == size) made = a.made[i];
        }
        out = made.valid() ? made.get() : Paint(recipes[i], size);
        return true;
    }
    return false;
}

bool MakePictureEveryPixel(std::string_view recipe, Picture& out, int size) {
    for (const Recipe& r : Recipes())
        if (r.key == recipe) {
            out = Paint(r, size, true);
            return true;
        }
    return false;
}

namespace {

// A bake: this tag, then little-endian 32-bit words (the pictures' size and their count), each
// picture's recipe key as its length and its bytes, and last the pictures' texels one after
// another in the order of the keys.
constexpr std::string_view kBakedTag = "munch-pictures-1\n";
constexpr uint32_t kLongestKey = 64;

void PutWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool TakeWord(std::string_view& rest, uint32_t& v) {
    if (rest.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
    rest.remove_prefix(4);
    return true;
}

// All `size` bytes at `offset`, or false (errno 0 when the file ended first).
bool ReadAt(int fd, void* into, size_t size, uint64_t offset) {
    auto* to = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, to, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = 0;
            return false;
        }
        to += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

std::string BakePictures(int size) {
    const std::vector<std::string_view>& keys = PictureRecipes();
    std::vector<Picture> pictures(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) MakePicture(keys[i], pictures[i], size);
    std::string out(kBakedTag);
    PutWord(out, static_cast<uint32_t>(pictures.front().width));
    PutWord(out, static_cast<uint32_t>(keys.size()));
    for (std::string_view key : keys) {
        PutWord(out, static_cast<uint32_t>(key.size()));
        out += key;
    }
    for (const Picture& p : pictures) out.append(p.rgba.begin(), p.rgba.end());
    return out;
}

BakedPictures::~BakedPictures() {
    Close();
}

void BakedPictures::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    keys_.clear();
    size_ = 0;
}

bool BakedPictures::Read(const std::string& path, int size, std::string& error) {
    Close();
    path_ = path;
    auto refuse = [&](const std::string& what) {
        Close();
        error = "the baked pictures " + path + " are refused: " + what;
        return false;
    };
    auto unreadable = [&](const std::string& why) {
        Close();
        error = "cannot read the baked pictures " + path + ": " + why;
        return false;
    };
    // O_NONBLOCK: a FIFO in the file's place would otherwise wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return unreadable(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return unreadable(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    // The whole index in one read: the tag, two words, and at most every recipe's key.
    const std::vector<std::string_view>& recipes = PictureRecipes();
    std::string head(std::min<uint64_t>(fileSize, kBakedTag.size() + 8 + recipes.size() * (4 + kLongestKey)),
                     '\0');
    if (!ReadAt(fd_, head.data(), head.size(), 0)) return unreadable(std::strerror(errno));
    std::string_view rest(head);
    if (!rest.starts_with(kBakedTag)) return refuse("they do not start as a bake");
    rest.remove_prefix(kBakedTag.size());
    uint32_t side = 0, count = 0;
    if (!TakeWord(rest, side) || !TakeWord(rest, count)) return refuse("the header is cut short");
    if (side != static_cast<uint32_t>(size))
        return refuse("they are " + std::to_string(side) + " texels across, not " + std::to_string(size));
    if (count > recipes.size())
        return refuse(std::to_string(count) + " pictures, more than the " + std::to_string(recipes.size()) +
                      " recipes");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!TakeWord(rest, length) || length > kLongestKey || rest.size() < length)
            return refuse("the key of picture " + std::to_string(i + 1) + " is cut short or too long");
        const std::string_view key = rest.substr(0, length);
        rest.remove_prefix(length);
        // The table's own key, which outlives the bytes read here.
        const auto known = std::find(recipes.begin(), recipes.end(), key);
        if (known == recipes.end()) return refuse("picture " + std::to_string(i + 1) + " has no recipe");
        if (Holds(key)) return refuse("\"" + std::string(key) + "\" is given twice");
        keys_.emplace_back(*known, 0);
    }
    const uint64_t first = head.size() - rest.size();
    const uint64_t each = static_cast<uint64_t>(side) * side * 4;
    if (fileSize - first != each * count)
        return refuse(std::to_string(fileSize - first) + " bytes of texels, not " +
                      std::to_string(each * count));
    for (size_t i = 0; i < keys_.size(); ++i) keys_[i].second = first + i * each;
    size_ = size;
    return true;
}

bool BakedPictures::Holds(std::string_view recipe) const {
    return std::any_of(keys_.begin(), keys_.end(), [&](const auto& k) { return k.first == recipe; });
}

bool BakedPictures::Texels(std::string_view recipe, std::vector<uint8_t>& out, std::string& error) const {
    for (const auto& [key, offset] : keys_) {
        if (key != recipe) continue;
        out.resize(static_cast<size_t>(size_) * static_cast<size_t>(size_) * 4);
        if (ReadAt(fd_, out.data(), out.size(), offset)) return true;
        error = "cannot read the baked picture \"" + std::string(recipe) + "\" from " + path_ + ": " +
                (errno ? std::strerror(errno) : "the file is shorter than it was");
        return false;
    }
    return false;
}

std::string BakedPicturesPath() {
    if (const char* env = std::getenv("MUNCH_PICTURES"); env && *env) return env;
#ifdef __EMSCRIPTEN__
    // Where web/CMakeLists.txt packs the bake.
    return "/baked/pictures";
#else
    return {};
#endif
}

Picture SoftDot(int size) {
    Picture pic{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size * 4), 255)};
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float y = (static_cast<float>(j) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float d = std::sqrt(x * x + y * y);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            pic.rgba[static_cast<size_t>((j * size + i) * 4 + 3)] =
                static_cast<uint8_t>(std::lround(std::pow(a, 0.7f) * 255.0f));
        }
    return pic;
}

}  // namespace platform
