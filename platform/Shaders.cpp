#include "platform/Shaders.h"

namespace platform {

namespace {

// Bends the world down with the square of the distance ahead of the camera ("_CurveStrength").
constexpr const char* kBend = R"(
vec3 Bend(vec3 world) {
    float ahead = world.z - uCamPos.z;
    world.y -= uCurve * ahead * ahead;
    return world;
}
)";

// Lighting is worked out per vertex: the software rasteriser the tests and many laptops use pays for
// every fragment instruction, and the meshes are finely divided anyway.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec3 uCamPos;
uniform float uCurve;
uniform float uGloss;
uniform vec4 uLightPos[MAX_LIGHTS];
uniform vec4 uLightColor[MAX_LIGHTS];
uniform int uLightCount;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;
uniform vec4 uFog;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform float uUnlit;
#ifdef TEXTURED
out vec3 vLight;
out vec3 vSpec;
out float vFog;
out vec2 vUV;
#else
out vec4 vShade;
#endif
BEND
void main() {
    vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
    vec3 n = normalize(uNormalMat * aNormal);
    float up = n.y;
    vec3 light = up > 0.0 ? mix(uAmbientEquator, uAmbientSky, up) : mix(uAmbientEquator, uAmbientGround, -up);
    vec3 viewDir = normalize(uCamPos - world);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float att = 1.0;
        if (uLightPos[i].w < 0.5) {
            toLight = normalize(uLightPos[i].xyz);
        } else {
            vec3 d = uLightPos[i].xyz - world;
            float dist = length(d);
            toLight = d / max(dist, 0.0001);
            att = clamp(1.0 - dist / max(uLightColor[i].a, 0.0001), 0.0, 1.0);
            att *= att;
        }
        light += uLightColor[i].rgb * max(dot(n, toLight), 0.0) * att;
        vec3 h = normalize(toLight + viewDir);
        specular += uLightColor[i].rgb * pow(max(dot(n, h), 0.0), 8.0 + 120.0 * uGloss) * (uGloss * 0.5 * att);
    }
    float dist = length(uCamPos - world);
    float fog = uFog.x > 0.5 ? clamp((uFog.z - dist) / max(uFog.z - uFog.y, 0.0001), 0.0, 1.0) : 1.0;
#ifdef TEXTURED
    vLight = mix(light, vec3(1.0), uUnlit);
    vSpec = specular * (1.0 - uUnlit) + uEmission.rgb;
    vFog = fog;
    vUV = aUV;
#else
    vShade = vec4(mix(uColor.rgb * light + specular, uColor.rgb, uUnlit) + uEmission.rgb, fog);
#endif
    gl_Position = uViewProj * vec4(Bend(world), 1.0);
}
)";

// Without a texture the colour before fog is affine in what the vertices carry, so it is finished
// there and a pixel only interpolates it and mixes in the fog (a product, so it stays per pixel).
constexpr const char* kLitFragment = R"(
uniform vec4 uColor;
uniform vec3 uFogColor;
out vec4 fragColor;
#ifdef TEXTURED
in vec3 vLight;
in vec3 vSpec;
in float vFog;
in vec2 vUV;
uniform sampler2D uTex;
void main() {
    vec4 base = uColor * texture(uTex, vUV);
    fragColor = vec4(mix(uFogColor, base.rgb * vLight + vSpec, vFog), base.a);
}
#else
in vec4 vShade;
void main() {
    fragColor = vec4(mix(uFogColor, vShade.rgb, vShade.a), uColor.a);
}
#endif
)";

constexpr const char* kUnlitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uCurve;
out vec2 vUV;
out vec4 vColor;
BEND
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(Bend(aPos), 1.0);
}
)";

// A coverage texture (the font atlas, one channel) is white with its red channel as alpha.
constexpr const char* kUnlitFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uCoverage;
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 t = texture(uTex, vUV);
    vec4 c = (uCoverage > 0.5 ? vec4(1.0, 1.0, 1.0, t.r) : t) * vColor;
#else
    vec4 c = vColor;
#endif
    if (c.a < 0.002) discard;
    fragColor = c;
}
)";

// The view ray through a point of the screen changes linearly across it (for perspective and
// orthographic cameras alike), so it is worked out at the corners and only normalised per pixel.
// The sky lies on the far plane: drawn after the opaque meshes, it shades only what they leave.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 nearPoint = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 farPoint = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A triangle over the whole screen, with the frame's coordinates across it.
constexpr const char* kPresentVertex = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 vDir;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
out vec4 fragColor;
void main() {
    // One power for either half: a software rasteriser works out both sides of a choice.
    float y = normalize(vDir).y;
    vec4 c = mix(uHorizon, y > 0.0 ? uTop : uBottom, pow(abs(y), 0.6));
    fragColor = vec4(c.rgb, 1.0);
}
)";

// A plain nearest lookup at each pixel's centre, which is the pixel itself: the same pixels as an
// integer fetch, and about a third cheaper in a software rasteriser.
constexpr const char* kPresentFragment = R"(
in vec2 vUV;
uniform sampler2D uFrame;
out vec4 fragColor;
void main() {
    fragColor = texture(uFrame, vUV);
}
)";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

const char* ShaderName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit:
            return "lit";
        case ShaderKind::LitTextured:
            return "lit-textured";
        case ShaderKind::Unlit:
            return "unlit";
        case ShaderKind::UnlitPlain:
            return "unlit-plain";
        case ShaderKind::Sky:
            return "sky";
        case ShaderKind::Present:
            return "present";
    }
    return "?";
}

std::string ShaderSource(ShaderKind kind, ShaderStage stage, ShaderDialect dialect) {
    const char* body = nullptr;
    bool vertex = stage == ShaderStage::Vertex;
    switch (kind) {
        case ShaderKind::Lit:
        case ShaderKind::LitTextured:
            body = vertex ? kLitVertex : kLitFragment;
            break;
        case ShaderKind::Unlit:
        case ShaderKind::UnlitPlain:
            body = vertex ? kUnlitVertex : kUnlitFragment;
            break;
        case ShaderKind::Sky:
            body = vertex ? kSkyVertex : kSkyFragment;
            break;
        case ShaderKind::Present:
            body = vertex ? kPresentVertex : kPresentFragment;
            break;
    }
    std::string head = dialect == ShaderDialect::Desktop330 ? "#version 330 core\n" : "#version 300 es\n";
    // Both dialects take the precision statements; desktop GLSL ignores them.
    head += "precision highp float;\nprecision highp int;\n";
    // A software rasteriser runs both sides of a branch, so the texture lookup is compiled in only
    // where there is a texture.
    if (kind == ShaderKind::LitTextured || kind == ShaderKind::Unlit) head += "#define TEXTURED\n";
    std::string text = Replace(body, "BEND", kBend);
    text = Replace(text, "MAX_LIGHTS", std::to_string(kMaxLights));
    return head + text;
}

}  // namespace platform
