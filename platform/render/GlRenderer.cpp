/*
 * Draws a scene with OpenGL 3.3 core, in one view or as two eye pictures that a lens pass then
 * bends onto the screen. DrawFrame clears the counters and enters Impl::Frame, which picks a plain
 * or multisampled framebuffer; DrawScene then gathers lights and shadows and calls DrawView once
 * per view. DrawView goes from opaque meshes to sky, shadows, sorted transparents, gaze markers
 * and overlay, and each step relies on the depth and blend state left by the one before. Texts,
 * sprites, particles and overlay share one batch, filled by PushQuad and emptied by FlushQuads.
 * Init must succeed first, and the same GL context must be current from then until destruction.
 */
#include "platform/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>


#include "platform/render/BlobShadow.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/GazeReticle.h"
#include "platform/view/HeadMountedView.h"
#include "platform/view/ViewSystem.h"

namespace vr {

namespace {

// --- Shaders ---------------------------------------------------------------------------------
// GLSL 3.30 core; the only differences from GLSL ES 3.00 are the version line and the default
// precision, which kHeader carries.
constexpr const char* kHeader = "#version 330 core\nprecision mediump float;\n";

// Attribute locations 0 to 3 are the ones Upload describes for MeshVertex, so the two change
// together. Both the surface and the fireball program use this shader; vLocal is the position
// before the model matrix, which keeps the fireball's noise fixed to the mesh while the object
// moves.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(uNormalMatrix * aNormal);
    vUv = aUv;
    vLocal = aPosition;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Distance fog, shared by the surface and quad programs. uFog: x start, y 1 / (end - start),
// z 1 when the scene has fog. uFogBlend says how the colour blends with what lies behind, so
// that fogged things fade the right way: 0 plain (mix to the fog colour), 1 premultiplied (mix
// to the fog colour times alpha), 2 additive (fade to nothing).
constexpr const char* kFog = R"(
uniform vec3 uEye;
uniform vec3 uFog;
uniform vec3 uFogColor;
uniform int uFogBlend;
vec3 Fogged(vec3 rgb, float alpha, vec3 world) {
    if (uFog.z == 0.0) return rgb;
    float f = clamp((distance(world, uEye) - uFog.x) * uFog.y, 0.0, 1.0);
    if (uFogBlend == 2) return rgb * (1.0 - f);
    return mix(rgb, uFogBlend == 1 ? uFogColor * alpha : uFogColor, f);
}
)";

// Lit and unlit surfaces: colour x vertex colour x texture; lit ones shaded with their face's
// normal (the meshes are built flat; a face seen from behind is lit as its front) by up to four lights
// plus an ambient that blends from the ground's colour below to the sky's above; then the fog.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform int uLit;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uLightCount;
uniform vec4 uLightPosition[4];   // w = 0: directional (xyz is the direction light travels)
uniform vec3 uLightColor[4];      // colour x intensity
uniform float uLightRange[4];
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor;
    if (uHasTexture == 1) base *= texture(uTexture, vUv);
    vec3 rgb = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (dot(n, uEye - vWorld) < 0.0) n = -n;
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 toLight;
            float fade = 1.0;
            if (uLightPosition[i].w == 0.0) {
                toLight = -uLightPosition[i].xyz;
            } else {
                vec3 d = uLightPosition[i].xyz - vWorld;
                float dist = length(d);
                toLight = d / max(dist, 1e-4);
                float f = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
                fade = f * f;
            }
            light += uLightColor[i] * max(dot(n, toLight), 0.0) * fade;
        }
        rgb *= light;
    }
    fragColor = vec4(Fogged(rgb, base.a, vWorld), base.a);
}
)";

// The blast's fireball: three colour channels weighted by _ChannelFactor, a glow band that grows
// with _Range.x, and a cut-off that eats the ball as _ClipRange falls from 1 to below 0.
constexpr const char* kFireballFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec4 uChannelFactor;
uniform vec4 uRange;
uniform float uClipRange;
out vec4 fragColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float noise(vec3 p) {
    vec3 i = floor(p); vec3 f = fract(p); f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(hash(i), hash(i + vec3(1,0,0)), f.x), mix(hash(i + vec3(0,1,0)), hash(i + vec3(1,1,0)), f.x), f.y);
    float b = mix(mix(hash(i + vec3(0,0,1)), hash(i + vec3(1,0,1)), f.x), mix(hash(i + vec3(0,1,1)), hash(i + vec3(1,1,1)), f.x), f.y);
    return mix(a, b, f.z);
}
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    float facing = clamp(dot(n, v), 0.0, 1.0);
    float turbulence = noise(vLocal * 4.0 + vec3(0.0, -uRange.x * 2.0, 0.0));
    float heat = clamp(facing * 0.7 + turbulence * 0.6 - uRange.y, 0.0, 1.0);
    vec3 hot = vec3(1.0, 0.95, 0.6), warm = vec3(1.0, 0.45, 0.05), cool = vec3(0.5, 0.05, 0.0);
    vec3 rgb = hot * uChannelFactor.x + warm * uChannelFactor.y + cool * uChannelFactor.z;
    rgb *= 1.0 + 2.0 * heat;
    if (turbulence > uClipRange + 0.5) discard;
    float alpha = clamp((uClipRange + 0.5 - turbulence) * 4.0, 0.0, 1.0) * uColor.a;
    fragColor = vec4(rgb * uColor.rgb * alpha, alpha);
}
)";

// Everything made of quads: texts, sprites, particles, the gaze marker and the overlay.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// uMode: 0 plain colour, 1 RGBA picture, 2 glyph coverage in the red channel, 3 soft dot,
// 4 the gaze ring with its progress arc, 5 a shadow's soft patch. Output is premultiplied alpha,
// fogged in the world (never on the screen overlay).
constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform int uMode;
uniform float uProgress;
uniform vec4 uArcColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uMode == 1) {
        c *= texture(uTexture, vUv);
    } else if (uMode == 2) {
        c.a *= texture(uTexture, vUv).r;
    } else if (uMode == 3) {
        float r = length(vUv * 2.0 - 1.0);
        c.a *= clamp(1.0 - r, 0.0, 1.0);
    } else if (uMode == 4) {
        vec2 p = vUv * 2.0 - 1.0;
        float r = length(p);
        // Edges a pixel wide whatever the ring's size, so a small ring neither flickers nor breaks up.
        float aa = max(fwidth(r), 0.03);
        float ring = smoothstep(0.58 - aa, 0.58 + aa, r) * (1.0 - smoothstep(0.95 - aa, 0.95 + aa, r));
        float angle = atan(p.x, p.y) / 6.2831853 + 0.5;
        float arc = (r < 0.55 && r > 0.25 && angle < uProgress) ? 1.0 : 0.0;
        c = arc > 0.0 ? uArcColor : vec4(c.rgb, c.a * ring);
    } else if (uMode == 5) {
        float r = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.2, 1.0, r);
    }
    fragColor = vec4(Fogged(c.rgb * c.a, c.a, vWorld), c.a);
}
)";

// The sky: a triangle over the whole view at the far plane, drawn after the opaque surfaces so
// that only the pixels no surface covers are shaded. The colour follows the height of the view
// direction (bottom, horizon, top), glows around the sun, and meets the fog at the horizon.
// Points of the far plane are an affine function of the screen position, so the view direction
// is found at the three corners and interpolated: each pixel only normalises it.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyEye;
out vec3 vDirection;
void main() {
    vec2 ndc = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 far = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
    vDirection = far.xyz / far.w - uSkyEye;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uSunGlow;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDirection);
    float e = d.y;
    vec3 c = e >= 0.0 ? mix(uHorizon, uTop, sqrt(e)) : mix(uHorizon, uBottom, sqrt(-e));
    float s = max(dot(d, uSunDirection), 0.0);
    float s4 = s * s * s * s, s16 = s4 * s4 * s4 * s4;
    c += uSunColor * uSunGlow * (smoothstep(0.9990, 0.9996, s) * 2.0 + s16 * 0.3);
    if (uFog.z != 0.0) c = mix(c, uFogColor, 1.0 - smoothstep(0.0, 0.18, abs(e)));
    fragColor = vec4(c, 1.0);
}
)";
// Lens correction: each eye's picture drawn through its distortion mesh.
constexpr const char* kLensVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// The edge of the eye's picture fades to black over about a pixel, so the lens outline is as
// smooth as the edges inside the picture.
constexpr const char* kLensFragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec2 inside = min(vUv, 1.0 - vUv);
    float edge = min(inside.x, inside.y);
    float keep = clamp(edge / max(fwidth(edge), 1e-6) + 0.5, 0.0, 1.0);
    fragColor = vec4(texture(uTexture, clamp(vUv, 0.0, 1.0)).rgb * keep, 1.0);
}
)";

// Puts kHeader, and for fragment shaders also kFog, in front of `body`, so the bodies carry no
// version line and fragment bodies may use uEye and Fogged without declaring them. Returns a
// shader the caller must delete, or 0 with the reason in `error`.
GLuint Compile(GLenum kind, const char* body, std::string& error) {
    GLuint s = glCreateShader(kind);
    // Fragment shaders share the fog.
    const char* parts[] = {kHeader, kind == GL_FRAGMENT_SHADER ? kFog : "", body};
    // A null length array tells GL that the parts end at their terminating zeros. The vertex case
    // passes an empty middle part, so the count stays 3.
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        // GL cuts a longer log to the buffer's size and still ends it with a zero, so it can be
        // appended as a C string.
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader did not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two shader bodies. The shaders are released on each way out, so the caller
// owns nothing but the returned program; 0 means failure with the reason in `error`.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!f) { glDeleteShader(v); return 0; }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader just marks it; GL keeps it until the program that holds it is
    // deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader did not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// --- Built-in meshes -------------------------------------------------------------------------

// The low-poly look: round primitives have few sides, and the flat shading shows each face.
constexpr int kRoundSides = 12;
// Bands from pole to pole: 8 of them are 22.5 degrees each and need nine rings of points.
constexpr int kSphereRings = 8;

// The memory layout Upload hands to GL through offsetof. The default white colour leaves the
// material's colour as it is, because the shader multiplies the two.
struct MeshVertex {
    Vec3 position, normal;
    Vec2 uv;
    Vec4 color{1};
};

// Plain GL names with no destructor, so a copy refers to the same buffers. Impl deletes those in
// `meshes` itself and those of models through its owned lists. `count` is the number of indices.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// `u` and `w` are half edges, so the corners are centre ± u ± w. The triangles wind so that their
// cross product points along u x w; the box needs that to match the normal because it is drawn
// with culling, while the plane and the quad are drawn from both sides.
void AddQuadFace(std::vector<MeshVertex>& v, std::vector<unsigned>& idx, Vec3 centre, Vec3 u, Vec3 w, Vec3 normal) {
    // Taken before the corners are added: indices count from the start of the whole list, which
    // may already hold other faces.
    const unsigned base = static_cast<unsigned>(v.size());
    // Pictures are stored top row first, which GL puts at v = 0: the top edge (+w) gets v = 0.
    v.push_back({centre - u - w, normal, {0, 1}});
    v.push_back({centre + u - w, normal, {1, 1}});
    v.push_back({centre + u + w, normal, {1, 0}});
    v.push_back({centre - u + w, normal, {0, 0}});
    // Two triangles that share the diagonal from the first corner to the third.
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A cube with edges of 1 around the origin: two faces per axis, giving 24 vertices and 36 indices
// before Flatten.
void BuildBox(std::vector<MeshVertex>& v, std::vector<unsigned>& idx) {
    const Vec3 axes[3] = {kRight, kUp, kForward};
    for (int a = 0; a < 3; ++a)
        for (float s : {-1.0f, 1.0f}) {
            const Vec3 n = axes[a] * s;
            // The two other axes span the face. Multiplying `w` by `s` turns u x w round together
            // with the normal; without it three of the six faces would wind inwards and be culled.
            // For a = 0, s = -1: u = (0, 0.5, 0), w = (0, 0, -0.5), and u x w = (-0.25, 0, 0), the
            // way of n.
            const Vec3 u = axes[(a + 1) % 3] * 0.5f, w = axes[(a + 2) % 3] * 0.5f * s;
            AddQuadFace(v, idx, n * 0.5f, u, w, n);
        }
}

// A body of revolution about Y: rings from the bottom to the top, radius and height per ring.
void BuildLathe(std::vector<MeshVertex>& v, std::vector<unsigned>& idx, const std::vector<Vec3>& profile, int sides) {
    // profile: (radius, y, normal angle from the horizontal in radians)
    const unsigned base = static_cast<unsigned>(v.size());
    // The profile needs two rings or more, since the texture's v divides by the ring count less
    // one.
    for (size_t r = 0; r < profile.size(); ++r) {
        // Runs to `sides` inclusive: the first column is repeated at the end with u = 1, so that
        // the last side does not run the texture backwards. 12 sides give 13 points per ring.
        for (int s = 0; s <= sides; ++s) {
            const float a = 6.2831853f * s / sides;
            const float ca = std::cos(a), sa = std::sin(a);
            const float radius = profile[r].x, y = profile[r].y, tilt = profile[r].z;
            // The normal leans by `tilt`: 0 points straight out from the axis, as on a cylinder's
            // wall, and ±pi/2 points along the axis, as at a sphere's poles.
            v.push_back({{radius * ca, y, radius * sa},
                         {std::cos(tilt) * ca, std::sin(tilt), std::cos(tilt) * sa},
                         {float(s) / sides, float(r) / (profile.size() - 1)}});
        }
    }
    // Points per ring, the repeated one included; the index sums below step by it from one ring to
    // the next.
    const unsigned row = static_cast<unsigned>(sides + 1);
    // Written as r + 1 < size so that an empty profile makes no bands; size - 1 would wrap round
    // to a huge number.
    for (unsigned r = 0; r + 1 < profile.size(); ++r)
        for (unsigned s = 0; s < static_cast<unsigned>(sides); ++s) {
            // The four corners of one cell, `a` and `b` on the lower ring, `c` and `d` above them.
            // With 12 sides the first cell is 0, 1, 13, 14 and gives the triangles 0-13-14 and
            // 0-14-1, whose cross products point outwards as the box's do.
            const unsigned a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            idx.insert(idx.end(), {a, c, d, a, d, b});
        }
}

// Makes the profile of a sphere, or of one half, for BuildLathe. Rings below the equator move down
// by `yOffset` and the others up, which pulls the halves apart for the capsule.
void BuildSphere(std::vector<MeshVertex>& v, std::vector<unsigned>& idx, float radius, float yOffset, int rings,
                 bool lowerHalf, bool upperHalf, std::vector<Vec3>* profileOut = nullptr) {
    std::vector<Vec3> profile;
    for (int r = 0; r <= rings; ++r) {
        // Latitude in radians from the south pole up. With 8 rings and radius 0.5, r = 1 is at
        // -67.5 degrees, so its ring has radius 0.191 and lies at y = -0.462 before the offset.
        const float lat = -1.5707963f + 3.1415927f * r / rings;
        if ((lat < 0 && !lowerHalf) || (lat > 0 && !upperHalf)) continue;
        // The latitude doubles as the normal's tilt, since a sphere's normal leans by exactly that
        // angle.
        profile.push_back({radius * std::cos(lat), radius * std::sin(lat) + (lat < 0 ? -yOffset : yOffset), lat});
    }
    // With `profileOut` given nothing is added to `v` and `idx`; the caller joins the rings to
    // others and runs BuildLathe itself.
    if (profileOut) { *profileOut = profile; return; }
    BuildLathe(v, idx, profile, kRoundSides);
}

// The flat-shaded look: every triangle gets vertices of its own carrying its face's normal, turned
// the way the smooth normals of its corners point (outwards).
void Flatten(std::vector<MeshVertex>& v, std::vector<unsigned>& idx) {
    std::vector<MeshVertex> flat;
    // One vertex per index, as corners are no longer shared. The sphere's 12 sides x 8 bands x 2
    // make 192 triangles, hence 576 vertices.
    flat.reserve(idx.size());
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        MeshVertex a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
        Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // At a sphere's poles a ring shrinks to a point and some triangles have no area. Their
        // cross product has no usable direction, so the corners' smooth normals stand in.
        if (glm::dot(n, n) < 1e-20f) n = a.normal + b.normal + c.normal;
        // Turns the normal alone; the order of the corners, which culling goes by, stays as the
        // builder made it.
        if (glm::dot(n, a.normal + b.normal + c.normal) < 0) n = -n;
        // Normalising a zero vector would give NaN, so a sum that cancels out falls back to up.
        // The limit is on the squared length: 1e-20 means a vector 1e-10 long.
        n = glm::dot(n, n) > 1e-20f ? glm::normalize(n) : kUp;
        a.normal = b.normal = c.normal = n;
        flat.insert(flat.end(), {a, b, c});
    }
    v = std::move(flat);
    idx.resize(v.size());
    // The indices become 0, 1, 2 and so on. They are redundant now, but they let flattened and
    // plain meshes go through the same glDrawElements call.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<unsigned>(i);
}

// Copies the mesh into new GL buffers and returns their names; the caller must see to their
// deletion. The lists are not needed afterwards.
GpuMesh Upload(const std::vector<MeshVertex>& v, const std::vector<unsigned>& idx) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The index buffer's binding is stored in the vertex array, so this must happen while m.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it, not an
    // address. Attribute 0 is aPosition in kMeshVertex, and 1 to 3 follow in its order.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Unbound so that a later GL_ELEMENT_ARRAY_BUFFER binding cannot replace this mesh's index
    // buffer.
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(idx.size());
    return m;
}


// Read by kQuadVertex at locations 0 to 2. That shader has no model matrix, so positions are
// already in the space of the matrix given to FlushQuads: the world, or canvas pixels for the
// overlay.
struct QuadVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

// The glyphs of one font baked into one single-channel texture.
struct GlyphAtlas {
    // The id of the renderer whose context holds `texture`. AtlasOf compares it, because a texture
    // name means nothing to a renderer with another context.
    unsigned owner = 0;
    GLuint texture = 0;
    // Texels along each side; at one byte per texel the bitmap takes 1 MiB.
    static constexpr int kSize = 1024;
    static constexpr float kPixelHeight = 40;
    struct Range { uint32_t first; int count; };
    // First code point and count: 32 to 126, 160 to 255, 0x400 to 0x4FF and 0x2010 to 0x2026, 470
    // glyphs together. The number of ranges is also written as 4 in `chars`, in Find and in
    // AtlasOf.
    static constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x400, 256}, {0x2010, 23}};
    // Where a glyph sits in the atlas (x0..x1, y0..y1 in texels) and how its box lies around the
    // pen at the bake size (xoff..xoff2 right of it, yoff..yoff2 below the baseline, pixels).
    struct Glyph {
        // All zero marks a glyph without a picture: LayoutText draws a quad just where x1 > x0.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;
    };
    // One list per entry of kRanges, indexed by code point minus the range's first.
    std::vector<Glyph> chars[4];
    float lineHeightPx = kPixelHeight;  // ascent - descent + gap at the bake size
    float ascentPx = kPixelHeight;
    // Finds a glyph by its code point, or null when it lies outside the ranges; `rangeIndex` is
    // written on a hit only. 'A' (65) is entry 33 of range 0, and 0x416 is entry 22 of range 2.
    // The pointer lives as long as the atlas.
    const Glyph* Find(uint32_t cp, int& rangeIndex) const {
        for (int r = 0; r < 4; ++r)
            if (cp >= kRanges[r].first && cp < kRanges[r].first + kRanges[r].count) {
                rangeIndex = r;
                return &chars[r][cp - kRanges[r].first];
            }
        return nullptr;
    }
};

// Starts at 1 so that the default owner 0 of an atlas matches no renderer. Atomic, so renderers
// made on different threads still get different ids.
std::atomic<unsigned> g_nextRendererId{1};

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// --- The renderer ----------------------------------------------------------------------------

// The fog's uniforms, found in every program that includes kFog.
struct FogLocations {
    GLint eye, fog, fogColor, fogBlend;
    // A uniform the linked program does not use gets location -1, and GL ignores a glUniform call
    // on -1. So one struct can serve programs that use just some of its fields.
    void Find(GLuint p) {
        eye = glGetUniformLocation(p, "uEye");
        fog = glGetUniformLocation(p, "uFog");
        fogColor = glGetUniformLocation(p, "uFogColor");
        fogBlend = glGetUniformLocation(p, "uFogBlend");
    }
};

// Serves both the surface and the fireball program, which share a vertex shader. What one of them
// lacks, such as uClipRange in the surface program, is -1 there.
struct MeshLocations {
    GLint viewProjection, model, normalMatrix, color, texture, hasTexture, lit, ambientSky, ambientGround, lightCount, eye;
    FogLocations fog;
    GLint lightPosition[4], lightColor[4], lightRange[4];
    GLint channelFactor, range, clipRange;
    void Find(GLuint p) {
        viewProjection = glGetUniformLocation(p, "uViewProjection");
        model = glGetUniformLocation(p, "uModel");
        normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
        color = glGetUniformLocation(p, "uColor");
        texture = glGetUniformLocation(p, "uTexture");
        hasTexture = glGetUniformLocation(p, "uHasTexture");
        lit = glGetUniformLocation(p, "uLit");
        ambientSky = glGetUniformLocation(p, "uAmbientSky");
        ambientGround = glGetUniformLocation(p, "uAmbientGround");
        fog.Find(p);
        lightCount = glGetUniformLocation(p, "uLightCount");
        eye = glGetUniformLocation(p, "uEye");
        // Four, as the arrays in kMeshFragment are declared and as GatherLights limits its list.
        // The three numbers must change together.
        for (int i = 0; i < 4; ++i) {
            char name[32];
            // The elements of a uniform array are looked up one by one under names such as
            // "uLightPosition[2]".
            std::snprintf(name, sizeof name, "uLightPosition[%d]", i);
            lightPosition[i] = glGetUniformLocation(p, name);
            std::snprintf(name, sizeof name, "uLightColor[%d]", i);
            lightColor[i] = glGetUniformLocation(p, name);
            std::snprintf(name, sizeof name, "uLightRange[%d]", i);
            lightRange[i] = glGetUniformLocation(p, name);
        }
        channelFactor = glGetUniformLocation(p, "uChannelFactor");
        range = glGetUniformLocation(p, "uRange");
        clipRange = glGetUniformLocation(p, "uClipRange");
    }
};

struct QuadLocations {
    GLint viewProjection, mode, progress, arcColor, texture;
    FogLocations fog;
    void Find(GLuint p) {
        fog.Find(p);
        viewProjection = glGetUniformLocation(p, "uViewProjection");
        mode = glGetUniformLocation(p, "uMode");
        progress = glGetUniformLocation(p, "uProgress");
        arcColor = glGetUniformLocation(p, "uArcColor");
        texture = glGetUniformLocation(p, "uTexture");
    }
};

// skyEye is separate from the fog's eye because kFog, which declares uEye, is put in front of
// fragment shaders only, and the sky needs the eye in its vertex shader.
struct SkyLocations {
    GLint inverseViewProjection, skyEye, top, horizon, bottom, sunDirection, sunColor, sunGlow;
    FogLocations fog;
    void Find(GLuint p) {
        fog.Find(p);
        inverseViewProjection = glGetUniformLocation(p, "uInverseViewProjection");
        skyEye = glGetUniformLocation(p, "uSkyEye");
        top = glGetUniformLocation(p, "uTop");
        horizon = glGetUniformLocation(p, "uHorizon");
        bottom = glGetUniformLocation(p, "uBottom");
        sunDirection = glGetUniformLocation(p, "uSunDirection");
        sunColor = glGetUniformLocation(p, "uSunColor");
        sunGlow = glGetUniformLocation(p, "uSunGlow");
    }
};

// A framebuffer with 4x multisampled colour and depth: frames are drawn into it and resolved
// into the picture that is shown (or read back).
struct SampledTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    // Makes the buffers when the size or the sample count differs from the last call, and
    // otherwise does nothing. After a rebuild the new framebuffer stays bound, so callers bind the
    // one they want afterwards.
    void Ensure(int w, int h, int s) {
        if (fbo && w == width && h == height && s == samples) return;
        Drop();
        width = w;
        height = h;
        samples = s;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Depth needs the same sample count as colour, or the framebuffer is incomplete and cannot
        // be drawn into.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // Resolves the samples into `into`'s colour, of the same size.
    void ResolveInto(GLuint into) const {
        // Blitting from a multisampled framebuffer into a plain one averages the samples. Source
        // and destination rectangles must be equal for that, hence the demand for equal sizes.
        // Depth is not copied.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Leaves `into` bound for both reading and drawing, so whatever is drawn next lands in the
        // resolved picture.
        glBindFramebuffer(GL_FRAMEBUFFER, into);
    }
    // Does nothing on an empty target, so it may be called repeatedly. There is no destructor: the
    // owner calls it while the context is still current.
    void Drop() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        width = height = samples = 0;
    }
};

// A blob shadow as it lies this frame: centre on the ground, half extents along its axes.
struct ShadowPatch {
    Vec3 centre, right, forward;
    float opacity;
};

// Constructing it makes no GL calls; Init, the drawing methods and the destructor do. The names it
// owns are freed in the destructor, directly or through the owned lists.
struct GlRenderer::Impl {
    Engine& engine;
    // Stamped on textures, models and font atlases when they are uploaded, so that another
    // renderer knows the stored GL names are not its own.
    unsigned id = g_nextRendererId++;
    GLuint meshProgram = 0, fireballProgram = 0, quadProgram = 0, lensProgram = 0, skyProgram = 0;
    MeshLocations meshLoc{}, fireballLoc{};
    QuadLocations quadLoc{};
    SkyLocations skyLoc{};
    GLuint emptyVao = 0;  // the sky's triangle needs no vertex data, but core GL wants a vertex array
    // maxSamples is 1 until Init has asked GL, so Samples() answers 1 before that whatever was
    // requested.
    int requestedSamples = 4, maxSamples = 1;
    SampledTarget frameTarget, eyeTarget[2];
    std::vector<ShadowPatch> shadowPatches;
    // Set by DrawScene and cleared at the end of Frame. SetFog accepts null, but SetViewUniforms,
    // DrawSky and DrawView follow it unchecked and so must run inside a frame.
    const SceneLook* look = nullptr;  // the scene's, while a frame is drawn
    std::vector<GLuint> ownedBuffers, ownedVertexArrays;  // models' GPU copies
    // Indexed by the value of MeshRenderer::Mesh. The Model kind has no entry; its buffers come
    // from ModelArray.
    GpuMesh meshes[6];
    GLuint quadVao = 0, quadVbo = 0;
    std::vector<QuadVertex> quads;  // the batch being built
    // Size of quadVbo's storage, counted in vertices, not bytes.
    size_t quadCapacity = 0;
    GLuint lensVao[2] = {0, 0}, lensVbo[2] = {0, 0}, lensIbo[2] = {0, 0};
    // One count for both eyes, so the two lens meshes must have the same number of indices.
    GLsizei lensCount = 0;
    std::string lensProfile;  // the profile the lens meshes were built for
    float lensScreenW = 0, lensScreenH = 0;
    GLuint eyeFbo[2] = {0, 0}, eyeColor[2] = {0, 0}, eyeDepth[2] = {0, 0};
    int eyeSize = 0;
    GLuint whiteTexture = 0;
    std::vector<GLuint> ownedTextures;
    // 0 is GL's default framebuffer. The target belongs to whoever called SetTarget and is not
    // deleted here.
    unsigned targetFbo = 0;
    int targetW = 1, targetH = 1;
    // Points at GlRenderer's own counters and is set in its constructor. Drawing adds to them
    // without a null check.
    Stats* stats = nullptr;

    // The view being drawn.
    Mat4 view{1}, projection{1}, viewProjection{1};
    Vec3 eye{0}, camRight{1, 0, 0}, camUp{0, 1, 0}, camForward{0, 0, 1};

    // One entry of a draw list, used for opaques as well as transparents. `item` points to a
    // component of the scene, and `kind` tells which type to cast it back to; the lists are
    // cleared and refilled for each view.
    struct Transparent {
        float depth;
        int order;
        int kind;  // 0 mesh, 1 sprite, 2 text, 3 particles
        const void* item;
    };
    std::vector<Transparent> transparents, opaques;
    // position.w is 0 for a directional light, whose xyz is then its direction. `color` is already
    // multiplied by the intensity; `strength` keeps the intensity for the sort.
    struct LightSlot { Vec4 position; Vec3 color; float range; float strength; };
    std::vector<LightSlot> lights;

    explicit Impl(Engine& e) : engine(e) {}

    // GL ignores deletion of the name 0, so this also works after an Init that failed half way.
    ~Impl() {
        for (auto& m : meshes) {
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
            glDeleteVertexArrays(1, &m.vao);
        }
        glDeleteBuffers(1, &quadVbo);
        glDeleteVertexArrays(1, &quadVao);
        for (int e = 0; e < 2; ++e) {
            glDeleteBuffers(1, &lensVbo[e]);
            glDeleteBuffers(1, &lensIbo[e]);
            glDeleteVertexArrays(1, &lensVao[e]);
        }
        DropEyes();
        frameTarget.Drop();
        // Textures and models keep their stored names after this, but the stamp beside them is
        // this renderer's id, so a later renderer, having another id, uploads its own copies.
        if (!ownedTextures.empty()) glDeleteTextures(static_cast<GLsizei>(ownedTextures.size()), ownedTextures.data());
        if (!ownedBuffers.empty()) glDeleteBuffers(static_cast<GLsizei>(ownedBuffers.size()), ownedBuffers.data());
        if (!ownedVertexArrays.empty()) glDeleteVertexArrays(static_cast<GLsizei>(ownedVertexArrays.size()), ownedVertexArrays.data());
        glDeleteVertexArrays(1, &emptyVao);
        for (GLuint p : {meshProgram, fireballProgram, quadProgram, lensProgram, skyProgram}) glDeleteProgram(p);
    }

    void DropEyes() {
        for (int e = 0; e < 2; ++e) {
            if (eyeFbo[e]) glDeleteFramebuffers(1, &eyeFbo[e]);
            if (eyeColor[e]) glDeleteTextures(1, &eyeColor[e]);
            if (eyeDepth[e]) glDeleteRenderbuffers(1, &eyeDepth[e]);
            eyeFbo[e] = eyeColor[e] = eyeDepth[e] = 0;
            eyeTarget[e].Drop();
        }
        // Size 0 makes the next EnsureEyes build everything again.
        eyeSize = 0;
    }

    // Builds the programs, the six meshes and the quad buffer. Returns false with `error` filled
    // when a shader fails; nothing may be drawn then, though the object can still be destroyed.
    bool Init(std::string& error) {
        meshProgram = Link(kMeshVertex, kMeshFragment, error);
        // Each link waits for the one before, so `error` keeps the first failure, and the single
        // test of skyProgram covers all five programs.
        fireballProgram = meshProgram ? Link(kMeshVertex, kFireballFragment, error) : 0;
        quadProgram = fireballProgram ? Link(kQuadVertex, kQuadFragment, error) : 0;
        lensProgram = quadProgram ? Link(kLensVertex, kLensFragment, error) : 0;
        skyProgram = lensProgram ? Link(kSkyVertex, kSkyFragment, error) : 0;
        if (!skyProgram) return false;
        meshLoc.Find(meshProgram);
        fireballLoc.Find(fireballProgram);
        quadLoc.Find(quadProgram);
        skyLoc.Find(skyProgram);
        glGenVertexArrays(1, &emptyVao);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        maxSamples = std::max(1, maxSamples);

        std::vector<MeshVertex> v;
        std::vector<unsigned> idx;
        BuildBox(v, idx);
        Flatten(v, idx);
        meshes[int(MeshRenderer::Mesh::Box)] = Upload(v, idx);
        // The builders append, so the lists are emptied between shapes; otherwise the sphere would
        // contain the box too.
        v.clear(); idx.clear();
        BuildSphere(v, idx, 0.5f, 0, kSphereRings, true, true);
        Flatten(v, idx);
        meshes[int(MeshRenderer::Mesh::Sphere)] = Upload(v, idx);
        v.clear(); idx.clear();
        {   // Capsule: radius 0.5, 2 tall: two half spheres 0.5 apart from the centre.
            std::vector<Vec3> lower, upper;
            // Asked for profiles, these two calls leave `v` and `idx` empty.
            BuildSphere(v, idx, 0.5f, 0.5f, kSphereRings, true, false, &lower);
            BuildSphere(v, idx, 0.5f, 0.5f, kSphereRings, false, true, &upper);
            // Rings must run from bottom to top, so the lower half comes first. The lathe then
            // fills the gap between the halves with a band that forms the capsule's straight wall,
            // from y = -1 at the bottom pole to 1 at the top.
            lower.insert(lower.end(), upper.begin(), upper.end());
            BuildLathe(v, idx, lower, kRoundSides);
        }
        Flatten(v, idx);
        meshes[int(MeshRenderer::Mesh::Capsule)] = Upload(v, idx);
        v.clear(); idx.clear();
        // Two rings with tilt 0 make an open tube of radius 0.5 from y = -1 to 1; the caps close
        // it.
        BuildLathe(v, idx, {{0.5f, -1, 0}, {0.5f, 1, 0}}, kRoundSides);
        AddCap(v, idx, -1, -1);
        AddCap(v, idx, 1, 1);
        Flatten(v, idx);
        meshes[int(MeshRenderer::Mesh::Cylinder)] = Upload(v, idx);
        v.clear(); idx.clear();
        // Half edges of 5 make the plane 10 x 10. It and the quad have a single normal already, so
        // they are not flattened.
        AddQuadFace(v, idx, Vec3(0), kRight * 5.0f, kForward * 5.0f, kUp);
        meshes[int(MeshRenderer::Mesh::Plane)] = Upload(v, idx);
        v.clear(); idx.clear();
        // A 1 x 1 quad facing backwards, towards a viewer who looks along kForward.
        AddQuadFace(v, idx, Vec3(0), kRight * 0.5f, kUp * 0.5f, -kForward);
        meshes[int(MeshRenderer::Mesh::Quad)] = Upload(v, idx);

        glGenVertexArrays(1, &quadVao);
        glBindVertexArray(quadVao);
        glGenBuffers(1, &quadVbo);
        // The buffer has no storage yet. The attribute calls need it bound but not filled;
        // FlushQuads allocates on its first batch because quadCapacity is 0.
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        glBindVertexArray(0);
        quads.reserve(4096);
        transparents.reserve(256);
        opaques.reserve(1024);
        lights.reserve(16);

        const uint8_t white[4] = {255, 255, 255, 255};
        // A single white texel. Multiplying by it changes nothing, so draws without a picture can
        // bind it instead of leaving the unit empty.
        whiteTexture = MakeTexture(1, 1, GL_RGBA, white, false);
        return true;
    }

    // Adds a disc of radius 0.5, the cylinder's, at height `y`. `side` is 1 for a cap facing up
    // and -1 for one facing down. There is one centre point and 13 rim points, the last repeating
    // the first.
    void AddCap(std::vector<MeshVertex>& v, std::vector<unsigned>& idx, float y, float side) {
        const unsigned centre = static_cast<unsigned>(v.size());
        v.push_back({{0, y, 0}, {0, side, 0}, {0.5f, 0.5f}});
        for (int s = 0; s <= kRoundSides; ++s) {
            const float a = 6.2831853f * s / kRoundSides;
            v.push_back({{0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0, side, 0}, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
        }
        // Wound like the box's faces, so that culling keeps the outside of either cap.
        for (unsigned s = 0; s < static_cast<unsigned>(kRoundSides); ++s) {
            // The rim runs from +x towards +z, and in that order a centre fan's cross product
            // points down. The upper cap therefore swaps its two rim points.
            if (side > 0) idx.insert(idx.end(), {centre, centre + 2 + s, centre + 1 + s});
            else idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
        }
    }

    // Uploads a picture and puts it on the owned list, so callers must not delete it. `pixels`
    // holds one byte per texel for GL_RED and four for GL_RGBA. The new texture stays bound.
    GLuint MakeTexture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // Rows are packed without gaps. GL's default alignment of 4 would misread one-byte rows
        // whose width is not a multiple of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLint internal = format == GL_RED ? GL_R8 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        // GL's default filter reads mipmaps; a texture without them would count as incomplete and
        // not show its picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped so that filtering at one edge does not mix in the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        ownedTextures.push_back(t);
        return t;
    }

    // Gives the GL texture of a picture, uploading it on its first use by this renderer; null
    // gives the white texel. The stamp and the name are all that is compared, so pixels changed
    // later are not uploaded again.
    GLuint TextureOf(const Texture* t) {
        if (!t) return whiteTexture;
        if (t->gpuContext != id || !t->gpuName) {
            // Texture rows are stored top first; GL's first row is the bottom one, so uv v = 0
            // is the picture's top edge: quads below map their top to v = 0 accordingly.
            t->gpuName = MakeTexture(t->width, t->height, GL_RGBA, t->pixels.data(), true);
            t->gpuContext = id;
        }
        return t->gpuName;
    }

    // Gives the font's atlas, baking it when the font has none or has one from another renderer.
    // The atlas is stored without its type and cast back here, so nothing but a GlyphAtlas may be
    // put into Font::atlas.
    GlyphAtlas* AtlasOf(const Font& font) {
        if (auto* a = static_cast<GlyphAtlas*>(font.atlas.get()); a && a->owner == id) return a;
        auto atlas = std::make_shared<GlyphAtlas>();
        atlas->owner = id;
        // Starts as zeros, so the gaps between glyphs are empty coverage.
        std::vector<uint8_t> bitmap(GlyphAtlas::kSize * GlyphAtlas::kSize);
        // Rows of glyphs, left to right, two texels apart so that filtering never bleeds.
        constexpr int kPadding = 2;
        int penX = kPadding, penY = kPadding, rowHeight = 0;
        const int pixelHeight = static_cast<int>(GlyphAtlas::kPixelHeight);
        Font::GlyphBitmap g;
        for (int r = 0; r < 4; ++r) {
            // Default entries have no picture. A glyph skipped below keeps its entry, which
            // LayoutText passes over while still moving the pen.
            atlas->chars[r].assign(GlyphAtlas::kRanges[r].count, {});
            for (int k = 0; k < GlyphAtlas::kRanges[r].count; ++k) {
                if (!font.DrawGlyph(GlyphAtlas::kRanges[r].first + k, pixelHeight, g)) continue;
                // Starts a new row when the glyph and its margin would cross the right edge: at
                // penX = 1000 a glyph 30 wide needs 1032 > 1024, so it goes to x = 2, below the
                // tallest glyph of the old row.
                if (penX + g.width + kPadding > GlyphAtlas::kSize) {
                    penX = kPadding;
                    penY += rowHeight + kPadding;
                    rowHeight = 0;
                }
                // Goes on instead of stopping, as a lower glyph further on may still fit.
                if (penY + g.height + kPadding > GlyphAtlas::kSize) continue;  // the atlas is full
                for (int y = 0; y < g.height; ++y)
                    std::copy_n(g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width, g.width,
                                bitmap.begin() + static_cast<ptrdiff_t>(penY + y) * GlyphAtlas::kSize + penX);
                GlyphAtlas::Glyph& out = atlas->chars[r][k];
                // `top` counts up from the baseline while yoff counts down, hence the sign. A
                // glyph 30 high with top = 28 gets yoff = -28 and yoff2 = 2, so it reaches 2
                // pixels below the baseline.
                out = {penX, penY, penX + g.width, penY + g.height, static_cast<float>(g.left), static_cast<float>(-g.top),
                       static_cast<float>(g.left + g.width), static_cast<float>(g.height - g.top)};
                penX += g.width + kPadding;
                rowHeight = std::max(rowHeight, g.height);
            }
        }
        // Measured at the bake size, so that LayoutText can turn glyph pixels into line units by
        // one division.
        atlas->lineHeightPx = font.LineHeightPixels(pixelHeight);
        atlas->ascentPx = font.AscentPixels(pixelHeight);
        atlas->texture = MakeTexture(GlyphAtlas::kSize, GlyphAtlas::kSize, GL_RED, bitmap.data(), false);
        // The font now shares ownership, so the raw pointer returned stays good until the font's
        // atlas is replaced or the font goes.
        font.atlas = atlas;
        return atlas.get();
    }

    // --- Batches of quads ---------------------------------------------------------------------

    void PushQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec2 uv0, Vec2 uv1, const Vec4& color) {
        // a: top-left, b: top-right, c: bottom-right, d: bottom-left
        quads.push_back({a, {uv0.x, uv0.y}, color});
        // Six vertices for the triangles a-b-c and a-c-d, because FlushQuads draws without
        // indices. uv0 belongs to corner a and uv1 to the opposite corner c.
        quads.push_back({b, {uv1.x, uv0.y}, color});
        quads.push_back({c, {uv1.x, uv1.y}, color});
        quads.push_back({a, {uv0.x, uv0.y}, color});
        quads.push_back({c, {uv1.x, uv1.y}, color});
        quads.push_back({d, {uv0.x, uv1.y}, color});
    }

    // How a batch of quads meets the fog: not at all (the screen overlay, the gaze marker), as
    // premultiplied colour, or as added light.
    enum class QuadFog { None, Blend, Additive };

    // Draws the quads pushed since the last flush in one call, with one texture and one uMode,
    // then empties the batch. Blending and depth state are the caller's to set beforehand; culling
    // is switched off here. An empty batch returns at once and is not counted.
    void FlushQuads(GLuint texture, int mode, const Mat4& vp, float progress = 0, const Vec4& arcColor = Vec4(0),
                    QuadFog fog = QuadFog::None) {
        if (quads.empty()) return;
        glDisable(GL_CULL_FACE);
        glUseProgram(quadProgram);
        // Quads put out premultiplied colour, so ordinary ones fog as kind 1 and additive ones as
        // kind 2; -1 switches fog off.
        SetFog(quadLoc.fog, fog == QuadFog::None ? -1 : fog == QuadFog::Additive ? 2 : 1);
        glUniformMatrix4fv(quadLoc.viewProjection, 1, GL_FALSE, &vp[0][0]);
        glUniform1i(quadLoc.mode, mode);
        glUniform1f(quadLoc.progress, progress);
        glUniform4f(quadLoc.arcColor, arcColor.x, arcColor.y, arcColor.z, arcColor.w);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(quadLoc.texture, 0);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        const size_t bytes = quads.size() * sizeof(QuadVertex);
        if (quads.size() > quadCapacity) {
            // At least doubles, so a slowly growing batch does not reallocate each time: from a
            // capacity of 60, a batch of 66 vertices gives 120.
            quadCapacity = std::max(quads.size(), quadCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCapacity * sizeof(QuadVertex)), nullptr, GL_STREAM_DRAW);
        }
        // Overwrites the front of the storage; the draw below reads just that part, so leftovers
        // of a longer batch do no harm.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
        ++stats->drawCalls;
        // Keeps the vector's memory for the next batch.
        quads.clear();
    }

    // Lays out `text` in line units (one line = 1 high), top-left of the block at (0, 0), y up,
    // and hands each glyph's quad to `emit(x0, y0, x1, y1, u0, v0, u1, v1)`.
    template <typename Emit>
    void LayoutText(const Font& font, GlyphAtlas& atlas, std::string_view text, float lineSpacing, TextAnchor anchor,
                    TextAlignment align, Emit&& emit) {
        // The whole block is measured first, because the anchor shifts it as one piece.
        const Vec2 block = font.Measure(text, lineSpacing);
        // Relies on TextAnchor's values running row by row from the top left, three to a row: 5
        // gives column 2 and row 1, the middle of the right edge.
        const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
        const float ax = column == 0 ? 0 : column == 1 ? -block.x * 0.5f : -block.x;
        // Row 0 hangs the block below the anchor point, row 1 centres it and row 2 lifts it by its
        // full height, so that its bottom rests on the point.
        const float ay = row == 0 ? 0 : row == 1 ? block.y * 0.5f : block.y;
        // Atlas pixels to line units: a glyph as tall as lineHeightPx comes out 1.0 high.
        const float toUnits = 1.0f / atlas.lineHeightPx;
        size_t i = 0;
        int line = 0;
        // The comparison includes size() so that an empty last line is still visited: "a\n" has
        // lines at i = 0 and i = 2, and then i = 3 ends the loop.
        while (i <= text.size()) {
            size_t end = text.find('\n', i);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view lineText = text.substr(i, end - i);
            const float width = font.Measure(lineText).x;
            // Shifts a short line inside the widest one: in a block 4 wide a line of 3 starts at
            // 0.5 when centred and at 1 when right-aligned.
            float x = align == TextAlignment::Left ? 0 : align == TextAlignment::Center ? (block.x - width) * 0.5f : block.x - width;
            // y grows upwards, so lines go down into negative values. The first baseline lies one
            // ascent below the block's top.
            const float baseline = -(line * lineSpacing) - atlas.ascentPx * toUnits;
            for (size_t k = 0; k < lineText.size();) {
                // NextCodepoint moves `k` on, which is why the loop header has no step.
                uint32_t cp = NextCodepoint(lineText, k);
                int range = 0;
                const GlyphAtlas::Glyph* pc = atlas.Find(cp, range);
                // '?' lies in the first range, so this second search does not return null and `pc`
                // can be used unchecked.
                if (!pc) pc = atlas.Find('?', range);
                if (cp != ' ' && pc->x1 > pc->x0) {
                    const float x0 = x + pc->xoff * toUnits, x1 = x + pc->xoff2 * toUnits;
                    // The offsets count downwards from the baseline, hence the subtraction; y0 is
                    // the glyph's upper edge and goes with v0, the atlas row where it starts.
                    const float y0 = baseline - pc->yoff * toUnits, y1 = baseline - pc->yoff2 * toUnits;
                    const float s = 1.0f / GlyphAtlas::kSize;
                    emit(x0 + ax, y0 + ay, x1 + ax, y1 + ay, pc->x0 * s, pc->y0 * s, pc->x1 * s, pc->y1 * s);
                }
                // Outside the test above, so spaces and glyphs without a picture still take up
                // their width.
                x += font.Advance(cp);
            }
            ++line;
            i = end + 1;
        }
    }

    // --- Scene drawing ------------------------------------------------------------------------

    void SetBlend(Material::Blend b) {
        // Alpha expects plain colour and Premultiplied expects colour already multiplied by alpha.
        // Additive adds the colour as it is, without weighting it by alpha.
        switch (b) {
            case Material::Blend::Opaque: glDisable(GL_BLEND); break;
            case Material::Blend::Alpha: glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case Material::Blend::Premultiplied: glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
            case Material::Blend::Additive: glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE); break;
        }
    }

    // Collects the scene's lights for the shader, once per frame, so both eyes are lit alike. A
    // negative intensity counts as none.
    void GatherLights(RenderSystem& sys) {
        lights.clear();
        for (Light* l : sys.lights) {
            const GameObject& o = l->gameObject();
            LightSlot s;
            if (l->type == Light::Type::Directional) s.position = Vec4(o.forward(), 0);
            else s.position = Vec4(o.position(), 1);
            s.color = Vec3(l->color.r, l->color.g, l->color.b) * std::max(0.0f, l->intensity);
            // The shader divides by the range, so it must not reach 0.
            s.range = std::max(0.01f, l->range);
            s.strength = std::max(0.0f, l->intensity);
            lights.push_back(s);
        }
        // The brightest four light the scene.
        if (lights.size() > 4) {
            // Ranked by intensity alone, not by distance or colour. The shader's arrays hold four
            // lights, so SetViewUniforms depends on this cut.
            std::partial_sort(lights.begin(), lights.begin() + 4, lights.end(),
                              [](const LightSlot& a, const LightSlot& b) { return a.strength > b.strength; });
            lights.resize(4);
        }
    }

    // The uniforms of the fog for one draw: `blend` as uFogBlend, or -1 for no fog.
    void SetFog(const FogLocations& loc, int blend) {
        // glUniform acts on the program in use, so the caller selects the program that `loc`
        // belongs to first.
        const bool on = blend >= 0 && look && look->fog;
        // Set even without fog, because lit surfaces and the fireball use uEye for their shading.
        glUniform3f(loc.eye, eye.x, eye.y, eye.z);
        if (!on) {
            // A zero z makes Fogged return the colour untouched, so the remaining uniforms need
            // not be set.
            glUniform3f(loc.fog, 0, 0, 0);
            return;
        }
        // Sends the inverse of the fog's depth, so the shader multiplies: start 10 and end 60 give
        // 0.02, and a point 35 away is fogged by (35 - 10) x 0.02 = 0.5. The lower limit keeps an
        // end at or before the start from dividing by 0 or less.
        glUniform3f(loc.fog, look->fogStart, 1.0f / std::max(0.01f, look->fogEnd - look->fogStart), 1);
        glUniform3f(loc.fogColor, look->fogColor.r, look->fogColor.g, look->fogColor.b);
        glUniform1i(loc.fogBlend, blend);
    }

    // The model's vertex array, uploaded on its first draw.
    GLuint ModelArray(const Model& model) {
        // The stored copy is used as long as this renderer made it; later changes to the model's
        // vertices are not noticed.
        if (model.gpuContext == id && model.gpuVertexArray) return model.gpuVertexArray;
        // Each triangle flat. Only front faces are drawn and the shader turns a normal towards
        // the eye, so the normal's sign does not matter here.
        std::vector<MeshVertex> v;
        std::vector<unsigned> idx;
        // Three vertices and three indices per triangle, so with an index count divisible by three
        // the total equals the model's own, which DrawMesh passes to GL.
        v.reserve(model.indices.size());
        idx.reserve(model.indices.size());
        for (size_t i = 0; i + 2 < model.indices.size(); i += 3) {
            const Model::Vertex& a = model.vertices[model.indices[i]];
            const Model::Vertex& b = model.vertices[model.indices[i + 1]];
            const Model::Vertex& c = model.vertices[model.indices[i + 2]];
            Vec3 n = glm::cross(c.position - a.position, b.position - a.position);
            // A triangle without area gets up as its normal, since normalising zero would give
            // NaN.
            n = glm::dot(n, n) > 1e-20f ? glm::normalize(n) : kUp;
            for (const Model::Vertex* corner : {&a, &b, &c}) {
                idx.push_back(static_cast<unsigned>(v.size()));
                // Models bring colours per corner but no texture coordinates here, so a texture on
                // the material would be read at (0, 0), the picture's top left corner.
                v.push_back({corner->position, n, Vec2(0), corner->color});
            }
        }
        const GpuMesh g = Upload(v, idx);
        model.gpuVertexArray = g.vao;
        model.gpuVertices = g.vbo;
        model.gpuIndices = g.ibo;
        model.gpuContext = id;
        // Put on the owned lists, so the destructor frees them even if the model is gone by then.
        ownedVertexArrays.push_back(g.vao);
        ownedBuffers.push_back(g.vbo);
        ownedBuffers.push_back(g.ibo);
        return g.vao;
    }

    // Draws one mesh with its material. SetViewUniforms must have run for this view; depth testing
    // and depth writing are left as DrawView set them. A renderer of the Model kind without a
    // model draws nothing.
    void DrawMesh(const MeshRenderer& r) {
        if (r.mesh == MeshRenderer::Mesh::Model && !r.model) return;
        const Material& m = r.drawnMaterial();
        const GameObject& o = r.gameObject();
        // Multiplied on the right, so meshOffset is in the object's own space and turns and scales
        // with it.
        const Mat4 model = o.localToWorld() * glm::translate(Mat4(1), r.meshOffset);
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1) a normal along (1, 1, 0) becomes (0.5, 1, 0), where the plain matrix would give (2,
        // 1, 0).
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        const bool fireball = m.shader == Material::Shader::Fireball;
        const MeshLocations& loc = fireball ? fireballLoc : meshLoc;
        glUseProgram(fireball ? fireballProgram : meshProgram);
        glUniformMatrix4fv(loc.model, 1, GL_FALSE, &model[0][0]);
        glUniformMatrix3fv(loc.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
        glUniform4f(loc.color, m.color.r, m.color.g, m.color.b, m.color.a);
        if (fireball) {
            const Vec4 cf = m.GetVector("_ChannelFactor", Vec4(0.33f, 0.33f, 0.33f, 0));
            const Vec4 range = m.GetVector("_Range", Vec4(0, 0.2f, 0, 0));
            glUniform4f(loc.channelFactor, cf.x, cf.y, cf.z, cf.w);
            glUniform4f(loc.range, range.x, range.y, range.z, range.w);
            glUniform1f(loc.clipRange, m.GetFloat("_ClipRange", 1));
            glEnable(GL_BLEND);
            // The fireball's shader puts out premultiplied colour, so its blending is fixed and
            // the material's blend is not consulted.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glUniform1i(loc.hasTexture, m.texture ? 1 : 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureOf(m.texture.get()));
            glUniform1i(loc.lit, m.shader == Material::Shader::Lit ? 1 : 0);
            SetBlend(m.blend);
            // Picks the fog rule that suits the blend for each draw: 2 fades added light to
            // nothing, 1 mixes premultiplied colour and 0 serves opaque and plain alpha.
            glUniform1i(loc.fog.fogBlend, m.blend == Material::Blend::Additive ? 2 : m.blend == Material::Blend::Premultiplied ? 1 : 0);
        }
        // Closed shapes hide their far side: skipping it halves the pixels filled. Flat ones show both.
        const bool closed = r.mesh != MeshRenderer::Mesh::Quad && r.mesh != MeshRenderer::Mesh::Plane;
        if (closed) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        if (r.mesh == MeshRenderer::Mesh::Model) {
            // ModelArray may upload first and leaves no vertex array bound, so the binding has to
            // follow it, as it does here.
            glBindVertexArray(ModelArray(*r.model.get()));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.model.get()->indices.size()), GL_UNSIGNED_INT, nullptr);
        } else {
            const GpuMesh& g = meshes[static_cast<int>(r.mesh)];
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
        ++stats->drawCalls;
        ++stats->meshes;
    }

    // Per-view uniforms of the mesh programs: the camera and the lights.
    void SetViewUniforms() {
        // Must run again whenever `viewProjection` or `eye` changes, so once per eye. Uniforms
        // keep their values in the program, so DrawMesh sets just what differs between meshes.
        for (int k = 0; k < 2; ++k) {
            const GLuint program = k == 0 ? meshProgram : fireballProgram;
            const MeshLocations& loc = k == 0 ? meshLoc : fireballLoc;
            glUseProgram(program);
            glUniformMatrix4fv(loc.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
            // The fireball gets no fog, but the call still gives it the eye.
            SetFog(loc.fog, k == 0 ? 0 : -1);
            glUniform1i(loc.texture, 0);
            glUniform3f(loc.ambientSky, look->ambientSky.r, look->ambientSky.g, look->ambientSky.b);
            glUniform3f(loc.ambientGround, look->ambientGround.r, look->ambientGround.g, look->ambientGround.b);
            const int count = static_cast<int>(lights.size());
            // At most 4 after GatherLights, which keeps the loop below inside the location arrays.
            glUniform1i(loc.lightCount, count);
            for (int i = 0; i < count; ++i) {
                glUniform4fv(loc.lightPosition[i], 1, &lights[i].position[0]);
                glUniform3fv(loc.lightColor[i], 1, &lights[i].color[0]);
                glUniform1f(loc.lightRange[i], lights[i].range);
            }
        }
    }

    void DrawSprite(const SpriteRenderer& s) {
        const GameObject& o = s.gameObject();
        const Vec3 centre = o.position();
        const Vec3 scale = o.lossyScale();
        Vec3 right, up;
        if (s.billboard) {
            // Billboards take the camera's axes, so they lie parallel to the screen instead of
            // turning towards the eye's position. The 0.5 makes half extents: size 2 at scale 3
            // gives 3 to either side of the centre.
            right = camRight * (s.size.x * 0.5f * scale.x);
            up = camUp * (s.size.y * 0.5f * scale.y);
        } else {
            right = o.right() * (s.size.x * 0.5f * scale.x);
            up = o.up() * (s.size.y * 0.5f * scale.y);
        }
        // Corners from the top left, with uv (0, 0) there because pictures are stored top row
        // first.
        PushQuad(centre - right + up, centre + right + up, centre + right - up, centre - right - up, {0, 0}, {1, 1}, ToVec4(s.color));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Flushed per sprite, as sprites may differ in texture and must keep their place in the
        // sorted order. Without a picture, mode 0 fills the quad with the plain colour.
        FlushQuads(TextureOf(s.sprite.get()), s.sprite ? 1 : 0, viewProjection, 0, Vec4(0), QuadFog::Blend);
    }

    // The component's own font, else the system's default. Null when neither can be had, so
    // callers check.
    const Font* FontOf(const Asset<Font>& f) {
        if (f.ptr) return f.ptr.get();
        return Font::Default().get();
    }

    void DrawText(const TextMesh& t) {
        const Font* font = FontOf(t.font);
        if (!font || t.text.empty()) return;
        GlyphAtlas* atlas = AtlasOf(*font);
        const Mat4 model = t.gameObject().localToWorld();
        // Height of one line in the object's units: the layout is in lines, and `k` scales it.
        const float k = t.characterSize;
        const Vec4 color = ToVec4(t.color);
        LayoutText(*font, *atlas, t.text, t.lineSpacing, t.anchor, t.alignment,
                   [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
                       // The text lies in the object's z = 0 plane and goes through its full
                       // matrix, so it turns and scales with the object.
                       auto at = [&](float x, float y) { return Vec3(model * Vec4(x * k, y * k, 0, 1)); };
                       PushQuad(at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), {u0, v0}, {u1, v1}, color);
                   });
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Mode 2 takes alpha from the red channel of the atlas. A text is one batch, whatever its
        // length.
        FlushQuads(atlas->texture, 2, viewProjection, 0, Vec4(0), QuadFog::Blend);
    }

    void DrawParticles(const ParticleSystem& p) {
        const int count = p.particleCount();
        if (count == 0) return;
        // World-space particles already hold world positions; the others move with the object.
        const Mat4 model = p.worldSpace ? Mat4(1) : p.gameObject().localToWorld();
        // A negative endSize means that the size does not change over the particle's life.
        const float endSize = p.endSize < 0 ? p.startSize : p.endSize;
        for (int i = 0; i < count; ++i) {
            const auto& q = p.particles()[i];
            // The fraction of life used up, 0 to 1, drives both size and colour: from size 1 to 3,
            // half way through gives size 2 and `half` = 1.
            const float f = std::clamp(q.age / q.lifetime, 0.0f, 1.0f);
            const float half = 0.5f * (p.startSize + (endSize - p.startSize) * f);
            const Color& a = p.startColor;
            const Color& b = p.endColor;
            const Vec4 color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f);
            const Vec3 c = Vec3(model * Vec4(q.position, 1));
            // Spread along the camera's axes, so the object's scale moves the particles apart but
            // does not enlarge them.
            const Vec3 r = camRight * half, u = camUp * half;
            PushQuad(c - r + u, c + r + u, c + r - u, c - r - u, {0, 0}, {1, 1}, color);
        }
        glEnable(GL_BLEND);
        if (p.additive) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Particles without a picture become soft round dots (mode 3). A system is one batch, and
        // its particles are not sorted among themselves.
        FlushQuads(TextureOf(p.texture.get()), p.texture ? 1 : 3, viewProjection, 0, Vec4(0),
                   p.additive ? QuadFog::Additive : QuadFog::Blend);
    }

    void DrawReticles(Scene& scene) {
        ViewSystem* views = ViewSystem::Of(scene);
        if (!views) return;
        // The marker must show even where a surface lies in front of its point.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (GazeReticle* r : views->reticles) {
            const GameObject& head = r->gameObject();
            // Uses the gaze distance while it is above 0, else the default one.
            const float d = r->distance() > 0 ? r->distance() : r->defaultDistance;
            const Vec3 centre = head.position() + head.forward() * d;
            // `size` is an angle in degrees, so the marker looks equally large at any distance: 2
            // degrees at 10 units gives 10 x tan(1 degree) = 0.175.
            const float half = d * std::tan(glm::radians(std::max(0.05f, r->size)) * 0.5f);
            const Vec3 right = head.right() * half, up = head.up() * half;
            // v is 1 at the top here, unlike the other quads, so that the shader's p.y points up.
            // Its angle is then 0 at the bottom and grows clockwise: 0.25 at the left, 0.5 at the
            // top.
            PushQuad(centre - right + up, centre + right + up, centre + right - up, centre - right - up, {0, 1}, {1, 0},
                     ToVec4(r->color));
            // One flush per marker, since progress and arc colour are uniforms of the whole batch.
            FlushQuads(whiteTexture, 4, viewProjection, r->progress(), ToVec4(r->progressColor));
        }
        glEnable(GL_DEPTH_TEST);
    }

    // The overlay, in canvas pixels: whatever the scene's overlay sources paint (the ui's
    // images, sliders, texts and the frame's labels).
    struct OverlayPass final : OverlayPainter {
        // The painter handed to overlay sources. It holds references to DrawOverlay's locals and
        // must not outlive that call. Fills are gathered into one batch; pictures and texts flush
        // them first.
        Impl& gl;
        const Mat4& ortho;
        // True while the shared batch holds fills that are not drawn yet.
        bool pendingFills = false;
        OverlayPass(Impl& impl, const Mat4& o) : gl(impl), ortho(o) {}
        void RectQuad(const Rect& r, const Vec4& color) {
            gl.PushQuad({r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0},
                        {0, 0}, {1, 1}, color);
        }
        void FlushFills() {
            if (pendingFills) gl.FlushQuads(gl.whiteTexture, 0, ortho);
            pendingFills = false;
        }
        void FillRect(const Rect& r, const Color& color) override {
            RectQuad(r, ToVec4(color));
            pendingFills = true;
        }
        void Image(const Rect& r, const Color& color, const Texture* texture) override {
            // Earlier fills go out first, for two reasons: they belong beneath this picture, and
            // left in the batch they would be drawn with its texture.
            FlushFills();
            RectQuad(r, ToVec4(color));
            gl.FlushQuads(gl.TextureOf(texture), texture ? 1 : 0, ortho);
        }
        void Text(const Font* font, std::string_view text, const Rect& r, float pixelSize, TextAnchor anchor,
                  const Color& color) override {
            // As for pictures: earlier fills must not end up in the glyph batch.
            FlushFills();
            gl.DrawScreenText(font ? font : Font::Default().get(), text, r, pixelSize, anchor, ToVec4(color), ortho);
        }
    };

    // Paints the overlay into the viewport given. The sources always see a canvas of the screen's
    // size, whatever the view's own size.
    void DrawOverlay(Scene& scene, int vx, int vy, int vw, int vh) {
        const int sw = std::max(1, engine.app.screenWidth), sh = std::max(1, engine.app.screenHeight);
        // The canvas is the screen; in an eye's square picture it is fitted by width, centred.
        const float scale = std::min(float(vw) / sw, float(vh) / sh);
        // Centres what the scale leaves free. A 1920 x 1080 screen in a 1000 x 1000 eye picture
        // gives scale 0.5208, ox = 0 and oy = 218.75.
        const float ox = (vw - sw * scale) * 0.5f, oy = (vh - sh * scale) * 0.5f;
        glViewport(vx, vy, vw, vh);
        // Pixels with y down to clip space.
        Mat4 ortho = glm::ortho(0.0f, float(vw), float(vh), 0.0f, -1.0f, 1.0f);
        // Read from the right: a canvas point is scaled, moved by the margin, and then taken to
        // clip space.
        ortho = ortho * glm::translate(Mat4(1), Vec3(ox, oy, 0)) * glm::scale(Mat4(1), Vec3(scale, scale, 1));
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        OverlayPass pass(*this, ortho);
        // Sources paint in the order of the scene's systems, later ones over earlier ones.
        for (const auto& system : scene.systems())
            if (auto* source = dynamic_cast<OverlaySource*>(system.get())) {
                source->PaintOverlay(pass, sw, sh);
                // Draws fills the source ended with, so that they do not land above the next
                // source's work.
                pass.FlushFills();
            }
        // The application's own overlay comes last and lies on top of the scene's.
        if (OverlaySource* extra = Rendering(engine).appOverlay) {
            extra->PaintOverlay(pass, sw, sh);
            pass.FlushFills();
        }
        glEnable(GL_DEPTH_TEST);
    }

    void DrawScreenText(const Font* font, std::string_view text, const Rect& r, float px, TextAnchor anchor,
                        const Vec4& color, const Mat4& ortho) {
        // A null font arrives here when the default font could not be loaded; the text is then
        // left out.
        if (!font || text.empty()) return;
        GlyphAtlas* atlas = AtlasOf(*font);
        const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
        // The point of the rectangle that matches the anchor. For a rectangle at (100, 50) of 200
        // x 40 and the middle anchor it is (200, 70).
        const float ox = r.x + (column == 0 ? 0 : column == 1 ? r.width * 0.5f : r.width);
        const float oy = r.y + (row == 0 ? 0 : row == 1 ? r.height * 0.5f : r.height);
        // Lines align to the same side the anchor is on, so a right-anchored text is also flush
        // right.
        const TextAlignment align = column == 0 ? TextAlignment::Left : column == 1 ? TextAlignment::Center : TextAlignment::Right;
        LayoutText(*font, *atlas, text, 1, anchor, align,
                   [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
                       // Text units have y up; the screen has y down. Glyphs outside the rectangle are dropped.
                       const float sx0 = ox + x0 * px, sx1 = ox + x1 * px, sy0 = oy - y0 * px, sy1 = oy - y1 * px;
                       // Glyphs fully outside, with one pixel to spare, are dropped; one that
                       // crosses the edge is drawn whole, as nothing clips it.
                       if (sx1 < r.x - 1 || sx0 > r.x + r.width + 1 || sy1 < r.y - 1 || sy0 > r.y + r.height + 1) return;
                       PushQuad({sx0, sy0, 0}, {sx1, sy0, 0}, {sx1, sy1, 0}, {sx0, sy1, 0}, {u0, v0}, {u1, v1}, color);
                   });
        FlushQuads(atlas->texture, 2, ortho);
    }

    // The sky behind the opaque surfaces: only uncovered pixels pass the depth test at the far plane.
    void DrawSky(const RenderSystem& sys) {
        if (!look->sky) return;
        // The vertex shader uses it to take the screen's corners back to points on the far plane
        // in the world.
        const Mat4 inverse = glm::inverse(viewProjection);
        Vec3 sunDirection(0, 1, 0), sunColor(0);
        for (const Light* l : sys.lights)
            if (l->type == Light::Type::Directional && l->intensity > 0) {
                // The first directional light that is on acts as the sun. Its forward is the way
                // the light travels, so the sun stands the opposite way. With no such light
                // sunColor stays black and no disc or halo appears.
                sunDirection = -l->gameObject().forward();
                // Capped at 2 so that a very strong light does not wash out the sky around it.
                sunColor = Vec3(l->color.r, l->color.g, l->color.b) * std::min(l->intensity, 2.0f);
                break;
            }
        glUseProgram(skyProgram);
        // The sky reads just uFog.z and uFogColor, for its blend at the horizon; the distance does
        // not enter.
        SetFog(skyLoc.fog, 0);
        glUniformMatrix4fv(skyLoc.inverseViewProjection, 1, GL_FALSE, &inverse[0][0]);
        glUniform3f(skyLoc.skyEye, eye.x, eye.y, eye.z);
        glUniform3f(skyLoc.top, look->skyTop.r, look->skyTop.g, look->skyTop.b);
        glUniform3f(skyLoc.horizon, look->skyHorizon.r, look->skyHorizon.g, look->skyHorizon.b);
        glUniform3f(skyLoc.bottom, look->skyBottom.r, look->skyBottom.g, look->skyBottom.b);
        glUniform3f(skyLoc.sunDirection, sunDirection.x, sunDirection.y, sunDirection.z);
        glUniform3f(skyLoc.sunColor, sunColor.x, sunColor.y, sunColor.z);
        glUniform1f(skyLoc.sunGlow, look->sunGlow);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        // The triangle lies at depth 1.0, the value the depth buffer is cleared to, so it passes
        // only because DrawView chose GL_LEQUAL. With GL_LESS the sky would not appear.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        ++stats->drawCalls;
    }

    // Where the scene's blob shadows lie this frame (once for both eyes).
    void PlaceShadows(const RenderSystem& sys) {
        shadowPatches.clear();
        for (const BlobShadow* b : sys.shadows) {
            Vec3 ground;
            float opacity = 0;
            // False means this object casts no shadow this frame; otherwise the call fills in
            // `ground` and `opacity`.
            if (!sys.ShadowSpot(*b, ground, opacity)) continue;
            Vec3 forward = b->gameObject().forward();
            // Flattened so that the patch lies level and follows the object's heading alone. An
            // object pointing straight up or down has no heading left and takes kForward.
            forward.y = 0;
            forward = glm::dot(forward, forward) > 1e-6f ? glm::normalize(forward) : kForward;
            // Already of length 1, as kUp and the level forward are perpendicular unit vectors.
            const Vec3 right = glm::cross(kUp, forward);
            // A hand's breadth above the surface, so that it never sinks into it far away.
            shadowPatches.push_back({ground + kUp * 0.02f, right * (0.5f * b->size.x), forward * (0.5f * b->size.y), opacity});
        }
    }

    void DrawShadows() {
        // Runs after the sky and before the transparents, so shadows darken opaque surfaces and
        // whatever is see-through lies over them. The patches share one batch.
        if (shadowPatches.empty()) return;
        for (const ShadowPatch& p : shadowPatches)
            PushQuad(p.centre - p.right + p.forward, p.centre + p.right + p.forward, p.centre + p.right - p.forward,
                     p.centre - p.right - p.forward, {0, 0}, {1, 1}, Vec4(0, 0, 0, p.opacity));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Patches are tested against depth but do not write it, so overlapping shadows do not cut
        // each other off.
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the patches slightly towards the eye in depth, on top of their lift, because a
        // nearly equal depth would flicker against the ground.
        glPolygonOffset(-1, -2);
        FlushQuads(whiteTexture, 5, viewProjection, 0, Vec4(0), QuadFog::Blend);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }

    // One view of the scene from `eyePos` with `rotation`, into the viewport given.
    void DrawView(Scene& scene, RenderSystem& sys, const Camera& cam, const Vec3& eyePos, const Quat& rotation,
                  const Mat4& proj, int vx, int vy, int vw, int vh) {
        // The view's members are set before anything is drawn: sprites, particles, fog and sorting
        // read them instead of taking parameters.
        eye = eyePos;
        camRight = rotation * kRight;
        camUp = rotation * kUp;
        camForward = rotation * kForward;
        // The inverse of the camera's placement, which brings world points into the camera's
        // space.
        view = glm::inverse(glm::translate(Mat4(1), eyePos) * glm::mat4_cast(rotation));
        projection = proj;
        viewProjection = projection * view;
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
        // glClear ignores the viewport but obeys the scissor, so this keeps the clear inside the
        // view's rectangle.
        glScissor(vx, vy, vw, vh);
        const Color& bg = look->sky ? look->skyHorizon : cam.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        // glClear leaves depth alone while depth writing is off, so it must be on here.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glCullFace(GL_BACK);
        // Clockwise faces are the front, matching the left-handed projections and the winding of
        // the mesh builders. Changing one alone would show the insides of closed shapes.
        glFrontFace(GL_CW);
        SetViewUniforms();

        transparents.clear();
        // Distance along the view direction to the object's origin, not to its nearest point; it
        // is negative behind the camera.
        auto depthOf = [&](const GameObject& o) { return glm::dot(o.position() - eye, camForward); };
        opaques.clear();
        for (MeshRenderer* m : sys.meshes) {
            const Material& mat = m->drawnMaterial();
            // A fireball goes to the transparents whatever its material says, since its shader
            // writes partial alpha.
            if (mat.transparent() || mat.shader == Material::Shader::Fireball)
                transparents.push_back({depthOf(m->gameObject()), mat.renderQueue, 0, m});
            else
                opaques.push_back({depthOf(m->gameObject()), 0, 0, m});
        }
        // Near to far: hidden pixels then fail the depth test before they are shaded.
        std::sort(opaques.begin(), opaques.end(), [](const Transparent& a, const Transparent& b) { return a.depth < b.depth; });
        for (const Transparent& o : opaques) DrawMesh(*static_cast<const MeshRenderer*>(o.item));
        // After the opaques, so covered pixels are rejected by depth, and before anything
        // see-through, which has to blend over the sky.
        DrawSky(sys);
        DrawShadows();
        for (SpriteRenderer* s : sys.sprites) transparents.push_back({depthOf(s->gameObject()), s->sortingOrder, 1, s});
        for (TextMesh* t : sys.texts) transparents.push_back({depthOf(t->gameObject()), 0, 2, t});
        // Systems with no live particles are left out, which spares the sort.
        for (ParticleSystem* p : sys.particles)
            if (p->particleCount() > 0) transparents.push_back({depthOf(p->gameObject()), 0, 3, p});
        std::sort(transparents.begin(), transparents.end(), [](const Transparent& a, const Transparent& b) {
            // The explicit order wins over distance: an item of order 10 at depth 50 is drawn
            // after one of order 0 at depth 5. Within one order the far ones come first, as
            // blending needs.
            if (a.order != b.order) return a.order < b.order;
            return a.depth > b.depth;
        });
        // Transparents are hidden by opaque surfaces but write no depth, so a near one does not
        // wipe out what is drawn behind it later.
        glDepthMask(GL_FALSE);
        for (const Transparent& t : transparents) {
            switch (t.kind) {
                case 0: DrawMesh(*static_cast<const MeshRenderer*>(t.item)); break;
                case 1: DrawSprite(*static_cast<const SpriteRenderer*>(t.item)); break;
                case 2: DrawText(*static_cast<const TextMesh*>(t.item)); break;
                case 3: DrawParticles(*static_cast<const ParticleSystem*>(t.item)); break;
            }
        }
        DrawReticles(scene);
        // Restored before the overlay and for the next clear, which would otherwise skip the depth
        // buffer.
        glDepthMask(GL_TRUE);
        DrawOverlay(scene, vx, vy, vw, vh);
    }

    // The samples each pixel is drawn with: 4, or fewer when GL offers fewer (1: none).
    int Samples() const { return std::clamp(requestedSamples, 1, maxSamples); }

    // The eyes' square pictures (textures the lens pass reads), and with multisampling the
    // sampled targets they are drawn into and resolved from.
    void EnsureEyes(int size, int samples) {
        // Nothing to do when the size is the same and the sampled targets, if needed, have the
        // right count. Otherwise everything is rebuilt, also when multisampling is switched on at
        // the same size.
        if (size == eyeSize && eyeFbo[0] && (samples <= 1 || eyeTarget[0].samples == samples)) {
            // With multisampling off the plain eye pictures are kept and just the sampled targets
            // are freed.
            if (samples <= 1) eyeTarget[0].Drop(), eyeTarget[1].Drop();
            return;
        }
        DropEyes();
        eyeSize = size;
        for (int e = 0; e < 2; ++e) {
            glGenTextures(1, &eyeColor[e]);
            glBindTexture(GL_TEXTURE_2D, eyeColor[e]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Serves the case without multisampling, where the eye is drawn straight into this
            // framebuffer; a sampled target has a depth buffer of its own.
            glGenRenderbuffers(1, &eyeDepth[e]);
            glBindRenderbuffer(GL_RENDERBUFFER, eyeDepth[e]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
            glGenFramebuffers(1, &eyeFbo[e]);
            glBindFramebuffer(GL_FRAMEBUFFER, eyeFbo[e]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, eyeColor[e], 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, eyeDepth[e]);
            if (samples > 1) eyeTarget[e].Ensure(size, size, samples);
        }
    }

    void EnsureLens(const ViewerProfile& p) {
        // Name and screen size are all that is compared, so a profile whose other values change
        // needs a new name for its mesh to be rebuilt.
        if (lensVao[0] && lensProfile == p.name && lensScreenW == p.screenWidth && lensScreenH == p.screenHeight) return;
        lensProfile = p.name;
        lensScreenW = p.screenWidth;
        lensScreenH = p.screenHeight;
        std::vector<DistortionVertex> v;
        std::vector<unsigned> idx;
        for (int e = 0; e < 2; ++e) {
            BuildDistortionMesh(p, e, 40, v, idx);
            // The GL names are made once and refilled on later rebuilds, so a change of profile
            // leaks nothing.
            if (!lensVao[e]) {
                glGenVertexArrays(1, &lensVao[e]);
                glGenBuffers(1, &lensVbo[e]);
                glGenBuffers(1, &lensIbo[e]);
            }
            glBindVertexArray(lensVao[e]);
            glBindBuffer(GL_ARRAY_BUFFER, lensVbo[e]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(DistortionVertex)), v.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lensIbo[e]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DistortionVertex), reinterpret_cast<void*>(offsetof(DistortionVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DistortionVertex), reinterpret_cast<void*>(offsetof(DistortionVertex, uv)));
            lensCount = static_cast<GLsizei>(idx.size());
        }
        // Unbound so that later index buffer bindings do not alter the second eye's mesh.
        glBindVertexArray(0);
    }

    void Frame(Scene& scene) {
        // May be null for a scene without a render system; the target is then just cleared to
        // black.
        RenderSystem* sys = RenderSystem::Of(scene);
        const int samples = Samples();
        // Everything is drawn into the sampled frame and resolved into the target at the end.
        GLuint drawTo = targetFbo;
        if (samples > 1) {
            frameTarget.Ensure(targetW, targetH, samples);
            drawTo = frameTarget.fbo;
        } else {
            // Frees the sampled frame when multisampling is off; dropping an empty one costs
            // nothing.
            frameTarget.Drop();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, drawTo);
        glViewport(0, 0, targetW, targetH);
        // A scissor left on by other GL code would limit the clear to its rectangle.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScene(scene, sys, drawTo, samples);
        // Copies the finished frame into the target and leaves the target bound.
        if (samples > 1) frameTarget.ResolveInto(targetFbo);
        // Points into the scene's render system, so it must not survive the frame.
        look = nullptr;
    }

    // Draws the scene into `drawTo`, which Frame has bound and cleared. In stereo the binding
    // changes to the eyes' framebuffers and back again.
    void DrawScene(Scene& scene, RenderSystem* sys, GLuint drawTo, int samples) {
        if (!sys) return;
        look = &sys->look;
        const Camera* cam = Camera::Current(scene);
        HeadMountedView& viewer = Viewer(engine);
        if (!cam) {
            // Without a camera there is no view to draw, but the overlay still appears over black.
            DrawOverlay(scene, 0, 0, targetW, targetH);
            return;
        }
        // Lights and shadows do not depend on the eye, so they are worked out once and serve both
        // views.
        GatherLights(*sys);
        PlaceShadows(*sys);
        const GameObject& co = cam->gameObject();
        const Vec3 pos = co.position();
        const Quat rot = co.rotation();
        // Keeps the projection valid whatever the camera holds: near stays above 0 and far at
        // least twice as far. Near 0.3 with far 0.1 gives far 0.6.
        const float nearPlane = std::max(0.001f, cam->nearClipPlane), farPlane = std::max(nearPlane * 2, cam->farClipPlane);
        if (!viewer.stereo()) {
            const Mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)),
                                                    float(targetW) / float(targetH), nearPlane, farPlane);
            DrawView(scene, *sys, *cam, pos, rot, proj, 0, 0, targetW, targetH);
            return;
        }
        const ViewerProfile& p = viewer.profile();
        // Half the width of the view at the near plane. In stereo the field comes from the
        // viewer's lenses, not from the camera's fieldOfView: a tangent of 1 (90 degrees across)
        // and near 0.1 give t = 0.1.
        const float t = EyeTanHalfFov(p) * nearPlane;
        const Mat4 proj = glm::frustumLH_NO(-t, t, -t, t, nearPlane, farPlane);
        // Square eye pictures as wide as each eye's half of the screen: no finer than it shows.
        const int size = std::clamp(std::min(targetH, targetW / 2), 64, 2048);
        EnsureEyes(size, samples);
        EnsureLens(p);
        for (int e = 0; e < 2; ++e) {
            glBindFramebuffer(GL_FRAMEBUFFER, samples > 1 ? eyeTarget[e].fbo : eyeFbo[e]);
            // Half the distance between the eyes to either side, turned with the head so that a
            // tilted head tilts the line between them. An ipd of 0.064 moves the eyes by 0.032
            // each.
            const Vec3 offset = rot * Vec3((e == 0 ? -0.5f : 0.5f) * p.ipd, 0, 0);
            DrawView(scene, *sys, *cam, pos + offset, rot, proj, 0, 0, size, size);
            // The lens pass can read the plain texture only, so the samples must be resolved
            // before it.
            if (samples > 1) eyeTarget[e].ResolveInto(eyeFbo[e]);
        }
        // Back to the frame. The lens meshes carry their final screen positions, so one viewport
        // over the whole target serves both eyes.
        glBindFramebuffer(GL_FRAMEBUFFER, drawTo);
        glViewport(0, 0, targetW, targetH);
        // The lens meshes are flat pictures that should cover what is there, so depth, blending
        // and culling are all off.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(lensProgram);
        glUniform1i(glGetUniformLocation(lensProgram, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        for (int e = 0; e < 2; ++e) {
            glBindTexture(GL_TEXTURE_2D, eyeColor[e]);
            glBindVertexArray(lensVao[e]);
            glDrawElements(GL_TRIANGLES, lensCount, GL_UNSIGNED_INT, nullptr);
            ++stats->drawCalls;
        }
        glBindVertexArray(0);
        // Switched back on, as DrawReticles and DrawOverlay also leave it.
        glEnable(GL_DEPTH_TEST);
    }
};

// The counters live in this object and Impl writes to them through the pointer, which must be set
// before the first draw.
GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { impl_->stats = &stats_; }

// Defined here because unique_ptr needs the complete Impl to destroy it, and the type is complete
// in this file alone.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(std::string& error) { return impl_->Init(error); }

// Takes effect with the next frame and binds nothing now. Sizes are at least 1, since the
// projection divides by the height. The framebuffer remains the caller's.
void GlRenderer::SetTarget(unsigned fbo, int width, int height) {
    impl_->targetFbo = fbo;
    impl_->targetW = std::max(1, width);
    impl_->targetH = std::max(1, height);
}

// Only the lower limit is applied here; the upper one is GL's and is known after Init, so
// Samples() applies it on each use.
void GlRenderer::SetSamples(int samples) { impl_->requestedSamples = std::max(1, samples); }

int GlRenderer::samples() const { return impl_->Samples(); }

void GlRenderer::DrawFrame(Scene& scene, float dt) {
    (void)dt;
    // Zeroed in place, so Impl's pointer stays valid. The counters thus cover the last frame
    // alone, with both eyes added up in stereo.
    stats_ = {};
    impl_->Frame(scene);
}

// Needs a current context. GL returns null for a string it cannot give, and that part then reads
// "?".
std::string GlRenderer::Describe() const {
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VENDOR) + ", " + text(GL_RENDERER) + ", " + text(GL_VERSION);
}

}  // namespace vr
