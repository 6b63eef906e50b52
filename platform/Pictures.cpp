#include "platform/Pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "engine/Math.h"

namespace platform {

using engine::Color;

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool HasAny(const std::string& s, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return s.find(w) != std::string::npos; });
}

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

struct Canvas {
    int size;
    std::vector<float> px;  // straight rgba floats
    explicit Canvas(int s) : size(s), px(static_cast<size_t>(s * s * 4), 0.0f) {}

    // Paints a shape over what is there, with a pixel of soft edge.
    void Paint(const std::function<float(float, float)>& sdf,
               const std::function<Color(float, float)>& shade) {
        float pixel = 2.0f / static_cast<float>(size);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                float x = (static_cast<float>(i) + 0.5f) * pixel - 1.0f;
                float y = 1.0f - (static_cast<float>(j) + 0.5f) * pixel;
                float d = sdf(x, y);
                float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
                if (cover <= 0) continue;
                Color c = shade(x, y);
                float a = c.a * cover;
                float* p = &px[static_cast<size_t>((j * size + i) * 4)];
                float outA = a + p[3] * (1 - a);
                if (outA <= 0) continue;
                for (int k = 0; k < 3; ++k) {
                    float src = k == 0 ? c.r : k == 1 ? c.g : c.b;
                    p[k] = (src * a + p[k] * p[3] * (1 - a)) / outA;
                }
                p[3] = outA;
            }
    }
    void Fill(const std::function<float(float, float)>& sdf, Color c) {
        Paint(sdf, [c](float, float) { return c; });
    }

    Picture Done() const {
        Picture pic{size, size, std::vector<uint8_t>(px.size())};
        for (size_t i = 0; i < px.size(); ++i)
            pic.rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(px[i], 0.0f, 1.0f) * 255.0f));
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

Color HashColor(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    float hue = static_cast<float>(h % 360) / 60.0f;
    float x = 1 - std::fabs(std::fmod(hue, 2.0f) - 1);
    Color c = hue < 1   ? Color{1, x, 0}
              : hue < 2 ? Color{x, 1, 0}
              : hue < 3 ? Color{0, 1, x}
              : hue < 4 ? Color{0, x, 1}
              : hue < 5 ? Color{x, 0, 1}
                        : Color{1, 0, x};
    return {0.35f + 0.6f * c.r, 0.35f + 0.6f * c.g, 0.35f + 0.6f * c.b, 1};
}

void PaintFood(Canvas& cv, const std::string& name) {
    const Color outline{0.25f, 0.12f, 0.08f, 1};
    auto ball = [&](float cx, float cy, float r, Color c) {
        cv.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r + 0.04f); }, outline);
        cv.Paint([=](float x, float y) { return Circle(x, y, cx, cy, r); },
                 [=](float x, float y) { return Shade(c, x, y, cx, cy, r); });
    };
    auto leaf = [&](float cx, float cy) {
        cv.Fill([=](float x, float y) { return Segment(x, y, cx, cy, cx + 0.25f, cy + 0.12f, 0.07f); },
                {0.25f, 0.7f, 0.25f, 1});
    };
    if (HasAny(name, {"banana"})) {
        cv.Fill(
            [](float x, float y) {
                return std::max(Circle(x, y, 0, 0.35f, 0.85f), -Circle(x, y, 0, 0.65f, 0.8f));
            },
            outline);
        cv.Paint(
            [](float x, float y) {
                return std::max(Circle(x, y, 0, 0.35f, 0.8f), -Circle(x, y, 0, 0.65f, 0.85f));
            },
            [](float x, float y) {
                return Shade({1, 0.88f, 0.25f, 1}, x, y, 0, -0.1f, 0.8f);
            });
    } else if (HasAny(name, {"donut", "doughnut", "ring", "bagel"})) {
        cv.Fill(
            [](float x, float y) { return std::max(Circle(x, y, 0, 0, 0.84f), -Circle(x, y, 0, 0, 0.26f)); },
            outline);
        cv.Paint(
            [](float x, float y) { return std::max(Circle(x, y, 0, 0, 0.8f), -Circle(x, y, 0, 0, 0.3f)); },
            [](float x, float y) {
                return Shade({0.85f, 0.6f, 0.35f, 1}, x, y, 0, 0, 0.8f);
            });
        cv.Paint(
            [](float x, float y) {
                return std::max(Circle(x, y, 0, 0.04f, 0.7f), -Circle(x, y, 0, 0.02f, 0.4f));
            },
            [](float x, float y) {
                return Shade({1, 0.5f, 0.75f, 1}, x, y, 0, 0, 0.7f);
            });
    } else if (HasAny(name, {"burger", "sandwich"})) {
        cv.Fill([](float x, float y) { return Box(x, y, 0, 0, 0.86f, 0.72f, 0.4f); }, outline);
        cv.Paint([](float x, float y) { return Box(x, y, 0, -0.45f, 0.8f, 0.2f, 0.18f); },
                 [](float x, float y) {
                     return Shade({0.85f, 0.55f, 0.25f, 1}, x, y, 0, -0.4f, 0.9f);
                 });
        cv.Fill([](float x, float y) { return Box(x, y, 0, -0.15f, 0.84f, 0.12f, 0.1f); },
                {0.45f, 0.2f, 0.1f, 1});
        cv.Fill([](float x, float y) { return Box(x, y, 0, 0.0f, 0.86f, 0.07f, 0.06f); },
                {0.3f, 0.75f, 0.2f, 1});
        cv.Paint([](float x, float y) { return std::max(Circle(x, y, 0, -0.05f, 0.8f), -(y - 0.08f)); },
                 [](float x, float y) {
                     return Shade({0.95f, 0.65f, 0.3f, 1}, x, y, 0, 0.1f, 0.8f);
                 });
    } else if (HasAny(name, {"carrot"})) {
        cv.Fill([](float x, float y) { return Segment(x, y, 0.45f, 0.45f, -0.55f, -0.55f, 0.22f); }, outline);
        cv.Paint(
            [](float x, float y) {
                return Segment(x, y, 0.45f, 0.45f, -0.55f, -0.55f, 0.18f - 0.1f * (0.45f - x) * 0.5f);
            },
            [](float x, float y) {
                return Shade({1, 0.5f, 0.1f, 1}, x, y, 0, 0, 0.9f);
            });
        leaf(0.5f, 0.5f);
    } else if (HasAny(name, {"cake", "pie", "pizza", "cheese"})) {
        Color body = HasAny(name, {"cheese"})  ? Color{1, 0.85f, 0.3f, 1}
                     : HasAny(name, {"pizza"}) ? Color{0.95f, 0.7f, 0.3f, 1}
                                               : Color{0.98f, 0.9f, 0.8f, 1};
        auto wedge = [](float x, float y, float grow) {
            // A triangle pointing down.
            float d1 = (0.8f * x - 0.45f * y - 0.36f) / 0.92f, d2 = (-0.8f * x - 0.45f * y - 0.36f) / 0.92f,
                  d3 = y - 0.6f;
            return std::max(std::max(d1, d2), d3) - grow;
        };
        cv.Fill([&](float x, float y) { return wedge(x, y, 0.05f); }, outline);
        cv.Paint([&](float x, float y) { return wedge(x, y, 0.0f); },
                 [=](float x, float y) { return Shade(body, x, y, 0, 0.2f, 1.0f); });
        cv.Fill([](float x, float y) { return Box(x, y, 0, 0.55f, 0.5f, 0.1f, 0.06f); },
                HasAny(name, {"pizza"}) ? Color{0.85f, 0.2f, 0.15f, 1} : Color{1, 0.45f, 0.6f, 1});
    } else if (HasAny(name, {"ice", "cream", "cone"})) {
        cv.Fill([](float x,
                   float y) { return std::max(std::fabs(x) * 1.6f - (y + 0.9f) * 0.5f, y + 0.05f - 0.02f); },
                {0.85f, 0.6f, 0.3f, 1});
        ball(0, 0.3f, 0.5f, {1, 0.7f, 0.8f, 1});
    } else {
        // Round fruit by default: apples, tomatoes, oranges, berries, cookies... coloured by name.
        Color c = HasAny(name, {"apple", "tomato", "cherry", "strawberry"}) ? Color{0.9f, 0.15f, 0.12f, 1}
                  : HasAny(name, {"orange"})                                ? Color{1, 0.6f, 0.1f, 1}
                  : HasAny(name, {"lemon"})                                 ? Color{1, 0.95f, 0.3f, 1}
                  : HasAny(name, {"grape", "plum"})                         ? Color{0.5f, 0.2f, 0.6f, 1}
                  : HasAny(name, {"cookie", "bread", "nut"})                ? Color{0.75f, 0.5f, 0.25f, 1}
                  : HasAny(name, {"melon", "lime", "pear"})                 ? Color{0.55f, 0.85f, 0.3f, 1}
                                                                            : HashColor(name);
        cv.Fill([](float x, float y) { return Segment(x, y, 0, 0.55f, 0.08f, 0.85f, 0.06f); },
                {0.4f, 0.25f, 0.1f, 1});
        ball(0, -0.08f, 0.72f, c);
        leaf(0.08f, 0.7f);
    }
}

}  // namespace

PictureKind KindOfPicture(std::string_view spriteName) {
    std::string s = Lower(spriteName);
    if (HasAny(s, {"gear", "cog", "settings"})) return PictureKind::Gear;
    if (HasAny(s, {"hand", "finger", "pointer", "tutorial"})) return PictureKind::Hand;
    if (HasAny(s, {"coin", "money", "cash", "dollar", "gold"})) return PictureKind::Coin;
    if (HasAny(s, {"star"})) return PictureKind::Star;
    if (HasAny(s, {"heart", "life"})) return PictureKind::Heart;
    if (HasAny(s, {"arrow", "next", "back"})) return PictureKind::Arrow;
    if (HasAny(s, {"lock"})) return PictureKind::Lock;
    if (HasAny(s, {"check", "tick", "done"})) return PictureKind::Check;
    if (HasAny(s, {"circle", "round", "dot", "badge", "notif", "knob"})) return PictureKind::Circle;
    if (HasAny(s, {"button", "panel", "frame", "background", "bg",   "window", "popup",
                   "box",    "bar",   "fill",  "slot",       "rect", "card",   "ui",
                   "bubble", "plate", "white", "square",     "shop", "tab"}))
        return PictureKind::Panel;
    return PictureKind::Food;
}

Picture MakePicture(std::string_view spriteName, int size) {
    Canvas cv(std::max(8, size));
    std::string name = Lower(spriteName);
    const Color white = Color::White();
    const Color edge{0.82f, 0.82f, 0.86f, 1};
    switch (KindOfPicture(spriteName)) {
        case PictureKind::Panel:
            // A rounded panel with a slightly darker lower rim, so tinted buttons read as raised.
            cv.Fill([](float x, float y) { return Box(x, y, 0, 0, 0.98f, 0.98f, 0.3f); }, edge);
            cv.Fill([](float x, float y) { return Box(x, y, 0, 0.06f, 0.98f, 0.92f, 0.3f); }, white);
            break;
        case PictureKind::Circle:
            cv.Fill([](float x, float y) { return Circle(x, y, 0, 0, 0.96f); }, white);
            break;
        case PictureKind::Hand: {
            const Color line{0.15f, 0.15f, 0.2f, 1};
            auto hand = [](float x, float y, float g) {
                float palm = Box(x, y, 0.05f, -0.35f, 0.42f + g, 0.38f + g, 0.2f);
                float finger = Segment(x, y, -0.2f, -0.1f, -0.2f, 0.78f, 0.13f + g);
                float thumb = Segment(x, y, -0.4f, -0.35f, -0.62f, -0.05f, 0.11f + g);
                float knuckles = Segment(x, y, 0.05f, -0.05f, 0.4f, -0.05f, 0.12f + g);
                return std::min(std::min(palm, finger), std::min(thumb, knuckles));
            };
            cv.Fill([&](float x, float y) { return hand(x, y, 0.06f); }, line);
            cv.Fill([&](float x, float y) { return hand(x, y, 0.0f); }, white);
            break;
        }
        case PictureKind::Coin:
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
            break;
        case PictureKind::Gear:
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
                white);
            break;
        case PictureKind::Star:
            cv.Fill([](float x, float y) { return Star(x, y - 0.05f, 0.95f); }, white);
            break;
        case PictureKind::Heart:
            cv.Fill(
                [](float x, float y) {
                    float a = Circle(x, y, -0.42f, 0.3f, 0.5f), b = Circle(x, y, 0.42f, 0.3f, 0.5f);
                    float tip = std::max(std::fabs(x) * 0.9f + (y + 0.85f) * -0.62f + 0.0f, y - 0.35f) - 0.0f;
                    return std::min(std::min(a, b), std::max(tip, -1.0f));
                },
                white);
            break;
        case PictureKind::Arrow:
            cv.Fill(
                [](float x, float y) {
                    float shaft = Box(x, y, -0.25f, 0, 0.5f, 0.2f, 0.05f);
                    float head = std::max(
                        std::max(-(x - 0.1f), (x - 0.1f) * 1.0f + std::fabs(y) * 1.1f - 0.8f), -1.0f);
                    return std::min(shaft, head);
                },
                white);
            break;
        case PictureKind::Lock:
            cv.Fill([](float x, float y) { return std::fabs(Circle(x, y, 0, 0.3f, 0.4f)) - 0.1f; }, white);
            cv.Fill([](float x, float y) { return Box(x, y, 0, -0.35f, 0.65f, 0.5f, 0.12f); }, white);
            break;
        case PictureKind::Check:
            cv.Fill(
                [](float x, float y) {
                    return std::min(Segment(x, y, -0.65f, 0.0f, -0.2f, -0.5f, 0.14f),
                                    Segment(x, y, -0.2f, -0.5f, 0.7f, 0.6f, 0.14f));
                },
                white);
            break;
        case PictureKind::Food:
            PaintFood(cv, name);
            break;
    }
    return cv.Done();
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
