/*
 * Draws one frame of a scene with OpenGL 3.3. draw() chooses the target and its size, draw_view()
 * gathers lights, culls objects into opaque and blended lists and merges static pieces, then the
 * shadow map, the meshes with sky and effects, and the 3D texts follow in that order. The order
 * matters: the lit programs are picked by whether this frame's shadow map succeeded, and the sky
 * relies on the depth the opaque meshes left. Draw items hold indices and pointers into per-frame
 * lists, which must stay unchanged until they are drawn. All of it needs the GL context current,
 * and init() has to run before draw().
 */
#include "app/desktop/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <imgui.h>
#include <string>

#include "app/desktop/FrameStats.h"
#include "app/desktop/Primitives.h"
#include "app/desktop/Utf8.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneComponents.h"
#include "engine/ui/Widgets.h"
#include "kits/shooter/Feedback.h"

namespace rb::desktop {

namespace {

// Lit meshes, in linear light: colours arrive converted from sRGB and the result goes back
// to sRGB at the end. Ambient light is a sky/ground hemisphere; unit shapes darken toward
// their base (where they meet the ground or each other), a cheap stand-in for occlusion.
//
// Variants (built on first use):
//   SHADOWS 0: every directional light per vertex (exact on flat faces), the cheap path the
//              low preset keeps for software renderers;
//   SHADOWS 1, 2: the sun (directional light 0) per pixel through the shadow map, with 1 or
//              4 filtered taps; the other directional lights stay per vertex;
//   DETAIL 1: procedural tint in world space (blotches on ground, bands on walls, speckle
//              and a highlight on metal) so that large faces do not read as flat plastic;
//   POINT_LIGHTS n: that many point lights per pixel (a fixed count, no loop bound to vary).
const char* k_lit_vs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_color;  // a model's own colour per face; white for the rest
uniform mat4 u_view_proj;
uniform mat4 u_model;
uniform mat3 u_normal;
uniform bool u_two_sided;     // one-sided meshes need no light on their back
uniform vec3 u_ambient;       // from the sky, linear
uniform vec3 u_ground;        // from below, linear
uniform float u_local_ao;     // 1: the shape's own base darkens
uniform int u_dir_count;
uniform vec3 u_dir[4];
uniform vec3 u_dir_color[4];
#if SHADOWS > 0
const int FIRST_DIR = 1;
#else
const int FIRST_DIR = 0;
#endif
out vec3 v_world;
out vec3 v_tint;   // the face colour of a model (linear); white for the rest
#if SKINNED
// Jointed bodies, many to a draw (the Bodies block, one entry per instance): each vertex
// moves with its bone (rigid: turn and place). Their faces are flat and lit per pixel from
// each face's own normal, so corners that share a place, colour and bone are one vertex and
// carry no normal or light: on a software renderer the vertices, what each triangle carries
// and each draw's set-up are what a crowd of bodies costs.
layout(location = 3) in vec2 a_bone;  // the bone, and how metal the face is
out vec2 v_look;  // how metal, the base darkening
flat out int v_body;
#else
#if SHADOWS > 0
uniform mat4 u_light_proj;    // world to the shadow map's [0, 1] cube
out vec3 v_shadow;
#endif
out vec3 v_normal;
out vec3 v_front;  // light on the side the normal faces
out vec3 v_back;   // and on the other (two-sided meshes)
#endif
#if MERGED
// Static pieces merged into one mesh, already in the world: each vertex carries its piece's
// colour, how much its shape's base darkens it, and how metal the piece is.
layout(location = 3) in vec2 a_piece;  // darkening, metal
out float v_metal;
#endif
#if FAR
// Small pieces far off: their faces are flat, so light worked out at the corners is what every
// pixel of a face would get; only the shadow is looked up per pixel (k_far_fs).
uniform vec3 u_eye;
uniform vec3 u_fog;  // start, end, on
out vec3 v_lit;      // all light but the sun's, times the colour
out float v_fog;
#if SHADOWS > 0
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform float u_texel;
out vec3 v_sun;      // the sun's share, times the colour (0 on faces turned from it)
#endif
#endif
vec3 light_for(vec3 n, float ao) {
    vec3 l = mix(u_ground, u_ambient, n.y * 0.5 + 0.5) * ao;
    for (int i = FIRST_DIR; i < u_dir_count; ++i) l += u_dir_color[i] * max(dot(n, u_dir[i]), 0.0);
    return l;
}
#if SKINNED
void main() {
    int b = int(a_bone.x + 0.5) * 3;
    vec4 p = vec4(a_pos, 1.0);
    vec3 w = vec3(dot(u_body[gl_InstanceID].bone[b], p), dot(u_body[gl_InstanceID].bone[b + 1], p),
                  dot(u_body[gl_InstanceID].bone[b + 2], p));
    vec4 tint = u_body[gl_InstanceID].tint;
    v_look = vec2(a_bone.y, mix(1.0, 0.5 + 0.5 * smoothstep(-0.5, 0.3, a_pos.y), tint.w));
    v_world = w;
    v_tint = a_color * a_color * tint.rgb;
    v_body = gl_InstanceID;
    gl_Position = u_view_proj * vec4(w, 1.0);
}
#elif FAR
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    vec3 n = normalize(u_normal * a_normal);
    vec3 tint = a_color * a_color;
    v_lit = tint * light_for(n, a_piece.x);
#if SHADOWS > 0
    float ndl = dot(n, u_sun_dir);
    v_sun = ndl > 0.0 ? tint * u_sun_color * ndl : vec3(0.0);
    // Steeper faces need a larger offset against their own shadow.
    float bias = u_texel * (1.5 + 3.0 * sqrt(max(1.0 - ndl * ndl, 0.0)) / max(ndl, 0.2));
    v_shadow = (u_light_proj * w).xyz - vec3(0.0, 0.0, bias);
#endif
    float f = clamp((distance(w.xyz, u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
    v_fog = u_fog.z > 0.5 ? f * (2.0 - f) : 0.0;
    v_world = w.xyz;
    v_normal = n;
    v_tint = tint;
    gl_Position = u_view_proj * w;
}
#else
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    vec3 n = normalize(u_normal * a_normal);
#if MERGED
    float ao = a_piece.x;
    v_metal = a_piece.y;
#else
    float ao = mix(1.0, 0.5 + 0.5 * smoothstep(-0.5, 0.3, a_pos.y), u_local_ao);
#endif
    v_world = w.xyz;
    v_normal = n;
    v_front = light_for(n, ao);
    v_back = u_two_sided ? light_for(-n, ao) : vec3(0.0);
#if SHADOWS > 0
    v_shadow = (u_light_proj * w).xyz;
#endif
    v_tint = a_color * a_color;  // the palette is sRGB: to linear, as the output's square root undoes
    gl_Position = u_view_proj * w;
}
#endif
)";

// What both lit fragment programs (k_lit_fs, k_far_fs) read the shadow map and light by the
// point lights with.
const char* k_light_fs = R"(
#if SHADOWS > 0
uniform sampler2DShadow u_shadow_map;
uniform float u_texel;     // one shadow-map texel in map units
// How much of the sun reaches p (in the shadow map's [0, 1] cube), offset toward the sun by
// `bias`; faded out at the map's edge rather than ended on a line, and 1 outside it.
float sun_through(vec3 p, float bias) {
    if (!(p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)) return 1.0;
#if SHADOWS == 1
    float lit = texture(u_shadow_map, vec3(p.xy, p.z - bias));
#else
    vec2 o = vec2(u_texel * 0.75);
    float lit = 0.25 * (texture(u_shadow_map, vec3(p.xy + vec2(-o.x, -o.y), p.z - bias)) +
                        texture(u_shadow_map, vec3(p.xy + vec2(o.x, -o.y), p.z - bias)) +
                        texture(u_shadow_map, vec3(p.xy + vec2(-o.x, o.y), p.z - bias)) +
                        texture(u_shadow_map, vec3(p.xy + vec2(o.x, o.y), p.z - bias)));
#endif
    vec2 edge = min(p.xy, 1.0 - p.xy);
    return mix(1.0, lit, clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0));
}
#endif
#if POINT_LIGHTS > 0
#if !SKINNED
uniform vec4 u_point[POINT_LIGHTS];  // position, range (a body's are in its Bodies entry)
uniform vec3 u_point_color[POINT_LIGHTS];
#endif
// One point light's light (at: position, range) on a surface at w facing n.
vec3 point_light(vec4 at, vec3 color, vec3 w, vec3 n) {
    vec3 d = at.xyz - w;
    float dist = length(d);
    float att = clamp(1.0 - dist / at.w, 0.0, 1.0);
    return color * max(dot(n, d / max(dist, 1e-4)), 0.0) * att * att;
}
#endif
)";

// Main fragment program for near meshes. It has no version line or macros of its own:
// lit_program() puts its header and k_light_fs in front, which supply sun_through and point_light.
// Light is summed in linear space, multiplied by the base colour, fogged, and only then brought
// back with a square root. The fog is eased by f * (2 - f), so halfway between start and end it
// already covers 0.75.
const char* k_lit_fs = R"(
in vec3 v_world;
in vec3 v_tint;
#if SKINNED
in vec2 v_look;
flat in int v_body;
uniform vec3 u_ambient;
uniform vec3 u_ground;
uniform int u_dir_count;
uniform vec3 u_dir[4];
uniform vec3 u_dir_color[4];
#if SHADOWS > 0
uniform mat4 u_light_proj;
const int FIRST_DIR = 1;
#else
const int FIRST_DIR = 0;
#endif
#else
in vec3 v_normal;
in vec3 v_front;
in vec3 v_back;
#endif
uniform vec4 u_color;      // linear
uniform bool u_two_sided;
uniform vec3 u_eye;
uniform vec3 u_fog;        // start, end, on
uniform vec3 u_fog_color;  // linear
uniform float u_metal;     // 0..1
#if SKINNED
#define METAL v_look.x     // per face
#elif MERGED
in float v_metal;          // per piece
#define METAL v_metal
#else
#define METAL u_metal
#endif
#if SHADOWS > 0
#if !SKINNED
in vec3 v_shadow;
#endif
uniform vec3 u_sun_dir;    // toward the sun
uniform vec3 u_sun_color;  // linear, times intensity
#endif
out vec4 o_color;
#if DETAIL > 0
float hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.1, 0.17, 0.13));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}
float tint(vec3 w, vec3 n) {
    float up = abs(n.y);
    float fine = noise(w * 2.3) - 0.5;
    // Ground: wide patches and grain. Walls: horizontal courses and weathering streaks.
    float ground = 0.28 * (noise(w * 0.13) - 0.5) + 0.16 * (noise(w * 0.9) - 0.5) + 0.10 * fine;
    float wall = 0.16 * (noise(vec3(w.x + w.z, w.y * 3.0, w.z - w.x) * 0.8) - 0.5)
               + 0.14 * (noise(vec3(w.x * 1.7 + w.z * 1.7, w.y * 0.15, 0.0)) - 0.5) + 0.08 * fine;
    float t = mix(wall, ground, smoothstep(0.55, 0.85, up));
    // Metal: fine speckle only, the surface is mostly even.
    t = mix(t, 0.12 * (noise(w * 7.0) - 0.5) + 0.05 * fine, METAL);
    return 1.0 + t;
}
#endif
void main() {
#if SKINNED
    // The face's own normal, from how the place changes across it, turned to the eye (a
    // body is one-sided: only faces turned to the eye are drawn).
    vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    if (dot(n, u_eye - v_world) < 0.0) n = -n;
    vec3 light = mix(u_ground, u_ambient, n.y * 0.5 + 0.5) * v_look.y;
    for (int i = FIRST_DIR; i < u_dir_count; ++i) light += u_dir_color[i] * max(dot(n, u_dir[i]), 0.0);
#else
    bool back = u_two_sided && !gl_FrontFacing;
    vec3 light = back ? v_back : v_front;
    vec3 n = normalize(back ? -v_normal : v_normal);
#endif
    vec3 base = u_color.rgb * v_tint;
#if DETAIL > 0
    base *= tint(v_world, n);
#endif
    vec3 highlight = vec3(0.0);
#if SHADOWS > 0
    float ndl = dot(n, u_sun_dir);
    if (ndl > 0.0) {
#if SKINNED
        vec3 p = (u_light_proj * vec4(v_world, 1.0)).xyz;
#else
        vec3 p = v_shadow;
#endif
        // Steeper faces need a larger offset against their own shadow.
        float lit = sun_through(p, u_texel * (1.5 + 3.0 * sqrt(1.0 - ndl * ndl) / max(ndl, 0.2)));
        light += u_sun_color * ndl * lit;
#if DETAIL > 0
        vec3 v = normalize(u_eye - v_world);
        float h = max(dot(reflect(-u_sun_dir, n), v), 0.0);
        highlight = u_sun_color * (METAL * 0.5 * pow(h, 24.0) + 0.04 * pow(h, 8.0)) * lit;
#endif
    }
#endif
#if POINT_LIGHTS > 0
    for (int i = 0; i < POINT_LIGHTS; ++i) {
#if SKINNED
        light += point_light(u_body[v_body].point[i], u_body[v_body].point_color[i].rgb, v_world, n);
#else
        light += point_light(u_point[i], u_point_color[i], v_world, n);
#endif
    }
#endif
    vec3 c = base * light + highlight;
    if (u_fog.z > 0.5) {
        float f = clamp((distance(v_world, u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
        c = mix(c, u_fog_color, f * (2.0 - f));
    }
    o_color = vec4(sqrt(max(c, vec3(0.0))), u_color.a);
}
)";

// Small merged pieces far off (the FAR vertex program): light from the corners, the sun's
// share through the shadow map, point lights per pixel, fog from the corners.
const char* k_far_fs = R"(
in vec3 v_lit;
in float v_fog;
uniform vec4 u_color;      // linear
uniform vec3 u_fog_color;  // linear
#if SHADOWS > 0
in vec3 v_sun;
in vec3 v_shadow;          // offset against the face's own shadow already
#endif
#if POINT_LIGHTS > 0
in vec3 v_world;
in vec3 v_normal;
in vec3 v_tint;
#endif
out vec4 o_color;
void main() {
    vec3 c = v_lit;
#if SHADOWS > 0
    c += v_sun * sun_through(v_shadow, 0.0);
#endif
#if POINT_LIGHTS > 0
    vec3 n = normalize(v_normal);
    for (int i = 0; i < POINT_LIGHTS; ++i) c += v_tint * point_light(u_point[i], u_point_color[i], v_world, n);
#endif
    c = mix(c * u_color.rgb, u_fog_color, v_fog);
    o_color = vec4(sqrt(max(c, vec3(0.0))), u_color.a);
}
)";

// What the lit program knows of each body a draw shows (std140; Renderer::write_body fills
// it): three rows of each bone's place in the world, the tint (and, in w, how much the
// shape's base darkens it) and its point lights.
const char* k_bodies_block = R"(
struct Body {
    vec4 bone[3 * MAX_BONES];
    vec4 tint;
    vec4 point[BODY_POINTS];  // position, range
    vec4 point_color[BODY_POINTS];
};
layout(std140) uniform Bodies { Body u_body[MAX_BODIES]; };
)";

// Depth only, from the sun: the shadow map.
const char* k_depth_vs = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_view_proj;
uniform mat4 u_model;
#if SKINNED
// Bodies many to a draw, as the lit program draws them, with only their bones.
layout(location = 3) in vec2 a_bone;
struct ShadowBody {
    vec4 bone[3 * MAX_BONES];
};
layout(std140) uniform Bodies { ShadowBody u_body[MAX_BODIES]; };
void main() {
    int b = int(a_bone.x + 0.5) * 3;
    vec4 p = vec4(a_pos, 1.0);
    gl_Position = u_view_proj * vec4(dot(u_body[gl_InstanceID].bone[b], p), dot(u_body[gl_InstanceID].bone[b + 1], p),
                                     dot(u_body[gl_InstanceID].bone[b + 2], p), 1.0);
}
#else
void main() { gl_Position = u_view_proj * (u_model * vec4(a_pos, 1.0)); }
#endif
)";
// Empty on purpose: the shadow framebuffer has no colour attachment, and depth is written without
// any fragment output.
const char* k_depth_fs = R"(#version 330 core
void main() {}
)";

// Needs no vertex buffer. Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a single
// triangle that covers the whole screen.
const char* k_sky_vs = R"(#version 330 core
uniform vec3 u_ray_x;  // world direction per unit of NDC x, y, and the view's forward
uniform vec3 u_ray_y;
uniform vec3 u_ray_z;
out vec2 v_ndc;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    // A perspective view ray is linear across the screen, so it interpolates exactly.
    v_ray = u_ray_z + p.x * u_ray_x + p.y * u_ray_y;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// The sky in the authored (sRGB) colours: a gradient, a haze along the horizon that warms
// toward the sun, the sun's disc with a glow, and the fog's colour low down when fog is on.
const char* k_sky_fs = R"(#version 330 core
in vec2 v_ndc;
in vec3 v_ray;
uniform bool u_has_view;
uniform vec3 u_top;
uniform vec3 u_bottom;
uniform bool u_fog;
uniform vec3 u_fog_color;
uniform vec3 u_sun_dir;     // toward the sun; zero: no sun
uniform vec3 u_sun_color;   // sRGB
uniform float u_sun_cos;    // cosine of the disc's radius
uniform float u_haze;
out vec4 o_color;
void main() {
    if (!u_has_view) {
        o_color = vec4(mix(u_bottom, u_top, v_ndc.y * 0.5 + 0.5), 1.0);
        return;
    }
    vec3 r = normalize(v_ray);
    float up = clamp(r.y, 0.0, 1.0);
    float t = 1.0 - (1.0 - up) * (1.0 - up);
    vec3 c = mix(u_bottom, u_top, t);
    float toward = max(dot(r, u_sun_dir), 0.0);
    float band = exp(-abs(r.y) * 9.0);
    vec3 haze = mix(u_bottom, u_sun_color, 0.35 * pow(toward, 4.0));
    c = mix(c, haze, u_haze * band);
    if (u_sun_cos < 1.0 && dot(u_sun_dir, u_sun_dir) > 0.5) {
        float d = dot(r, u_sun_dir);
        float disc = smoothstep(u_sun_cos - 0.00015, u_sun_cos + 0.00015, d);
        float glow = pow(toward, 64.0) * 0.45 + pow(toward, 8.0) * 0.12;
        c = mix(c, u_sun_color, clamp(disc + glow, 0.0, 1.0));
    }
    if (u_fog) c = mix(c, u_fog_color, 1.0 - smoothstep(0.0, 0.3, t));
    o_color = vec4(c, 1.0);
}
)";

// Corners arrive already placed in the world by draw_texts(), so there is no model matrix.
const char* k_text_vs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_world = a_pos;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

// Works in the authored colours without a linear step, so its fog colour must be passed
// unconverted. The glyph's shape comes from the atlas's alpha alone.
const char* k_text_fs = R"(#version 330 core
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_atlas;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform vec3 u_fog_color;
out vec4 o_color;
void main() {
    vec3 c = v_color.rgb;
    if (u_fog.z > 0.5) {
        float f = clamp((distance(v_world, u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
        c = mix(c, u_fog_color, f);
    }
    o_color = vec4(c, v_color.a * texture(u_atlas, v_uv).a);
}
)";

// The smaller 3D view stretched over the window: one triangle covering it, reading the view
// with linear filtering. The software renderer shades this across its threads like any draw;
// a framebuffer blit of the same pictures ran about twice as long there.
const char* k_stretch_vs = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The HUD's full-view tints are laid on here, where every pixel is written anyway: the white-out,
// then the red edges (each band blended over the last, as the HUD's own quads would be). A frame
// without them uses the program built with TINT 0: the software renderer pays for the tint's
// arithmetic at every window pixel even at strength 0 (about 4 of 24 ms a frame at low on two
// cores), and the picture is the same.
const char* k_stretch_fs = R"(
in vec2 v_uv;
uniform sampler2D u_view;
#if TINT
uniform vec4 u_flash;  // colour, strength
uniform vec4 u_edge;   // colour, strength at the border
uniform vec2 u_band;   // across this much of the width and the height
#endif
out vec4 o_color;
void main() {
    vec3 c = texture(u_view, v_uv).rgb;
#if TINT
    c = mix(c, u_flash.rgb, u_flash.a);
    if (u_edge.a > 0.0) {
        vec4 d = vec4(v_uv, 1.0 - v_uv) / u_band.xyxy;  // 0 at each border, 1 where its band ends
        vec4 a = u_edge.a * max(vec4(0.0), 1.0 - d);
        float keep = (1.0 - a.x) * (1.0 - a.y) * (1.0 - a.z) * (1.0 - a.w);
        c = mix(u_edge.rgb, c, keep);
    }
#endif
    o_color = vec4(c, 1.0);
}
)";

// A Text3D line is this many world units tall per unit of character_size.
constexpr float k_text3d_em = 3.0f;

// Gives -1 for a uniform the program does not use, and GL ignores values set at -1. That lets the
// same setting code serve variants which lack some of the uniforms.
GLint loc(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

// The index fills the high half and the generation the low one, so an object that reuses an index
// under a new generation does not find its predecessor's cached mesh. Index 3 with generation 2
// gives 0x300000002.
uint64_t key_of(Id id) { return (static_cast<uint64_t>(id.index) << 32) | id.gen; }

// Gamma 2 rather than 2.2: a square and a square root cost the software renderer far less
// per pixel than a power, and look the same.
float to_linear(float c) { return c <= 0 ? 0.0f : c * c; }
// Alpha is coverage, not light, and stays as it is.
Color to_linear(const Color& c) { return {to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a}; }

// Fills a column-major 3 x 3 matrix for normals. A scale of (2, 1, 1) halves the x column, which
// tilts normals away from the stretched axis as the surface itself does. A scale of zero gives a
// zero column instead of a division by zero; the shader normalises the result, so lengths do not
// matter.
void normal_matrix(const Quat& r, const Vec3& s, float out[9]) {
    // Rotation times inverse scale keeps normals upright under non-uniform scale.
    auto inv = [](float v) { return std::fabs(v) > 1e-6f ? 1.0f / v : 0.0f; };
    Vec3 ax = r * Vec3{1, 0, 0} * inv(s.x), ay = r * Vec3{0, 1, 0} * inv(s.y), az = r * Vec3{0, 0, 1} * inv(s.z);
    // Each axis is written out as one column, the order glUniformMatrix3fv expects when it is told
    // not to transpose.
    const float m[9] = {ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, az.x, az.y, az.z};
    std::copy(m, m + 9, out);
}

}  // namespace

// Guesses from the colour alone how metallic a surface looks: greys do, saturated colours do not.
// Saturation up to 0.04 gives 1, from 0.09 on it gives 0, and 0.07 gives 0.4.
float metal_of(const Color& c) {
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    // Near black, saturation is meaningless and the division below unstable, so such colours count
    // as fully metal.
    if (hi <= 0.02f) return 1.0f;
    float sat = (hi - lo) / hi;
    return clampf((0.09f - sat) / 0.05f, 0.0f, 1.0f);
}

Renderer::~Renderer() { shutdown(); }

// Each row fills Quality by position, so a field added to the struct needs its value at the same
// place in every row here.
Renderer::Quality Renderer::quality_of(GraphicsPreset p) {
    switch (p) {
        case GraphicsPreset::low: return {0, 0, 0, 0, 200, 0.5f, 0, 0};
        case GraphicsPreset::medium: return {1, 1, 1024, 45, 350, 0.75f, 40, k_max_points};
        case GraphicsPreset::high: return {2, 1, 2048, 80, 600, 1.0f, 60, k_max_points};
    }
    // Reached only by a value outside the three presets, which gets Quality's defaults.
    return {};
}

// Runs its work once: the first call builds and later ones return the remembered result, so a
// driver that refuses a program is not asked again each frame. draw() calls it only for a visible
// view, which leaves a hidden one free of compiling.
bool Renderer::prepare_programs() {
    if (programs_tried_) return programs_ok_;
    programs_tried_ = true;
    // As many bodies to a draw as the driver's uniform blocks hold, up to k_max_bodies.
    GLint block = 0, align = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    // Whole bodies that fit in one uniform block: a 64 KiB block with bodies of 4 KiB would give
    // 16, before the cap. This has to be settled before any skinned program is built, because the
    // number is compiled into them as MAX_BODIES.
    max_bodies_ = std::clamp(block / static_cast<GLint>(k_body_floats * sizeof(float)), 1, k_max_bodies);
    // RIDGEBACK_BODIES_PER_DRAW=N draws at most N bodies a call (1: one by one, to compare against).
    if (const char* n = std::getenv("RIDGEBACK_BODIES_PER_DRAW"); n && std::atoi(n) > 0)
        max_bodies_ = std::min(max_bodies_, std::atoi(n));
    // A range bound from a uniform buffer must start on this alignment. It is kept in floats, so
    // 256 bytes become 64; the floor of 16 bytes is the size of one vec4.
    body_align_ = static_cast<size_t>(std::max(align, 16)) / sizeof(float);
    sky_ = build_program("sky", k_sky_vs, k_sky_fs);
    text_ = build_program("text3d", k_text_vs, k_text_fs);
    stretch_ = build_program("view stretch", k_stretch_vs, (std::string("#version 330 core\n#define TINT 0\n") + k_stretch_fs).c_str());
    stretch_tint_ = build_program("view stretch (tinted)", k_stretch_vs, (std::string("#version 330 core\n#define TINT 1\n") + k_stretch_fs).c_str());
    const std::string rigid = "#version 330 core\n#define SKINNED 0\n#define MERGED 0\n";
    // The limits in this header fix the layout of the Bodies block, so they have to agree with the
    // constants that the buffers are filled by.
    const std::string skinned = "#version 330 core\n#define SKINNED 1\n#define MERGED 0\n#define MAX_BONES " +
                                std::to_string(k_max_bones) + "\n#define MAX_BODIES " + std::to_string(max_bodies_) + "\n";
    depth_ = build_program("shadow depth", (rigid + k_depth_vs).c_str(), k_depth_fs);
    depth_skinned_ = build_program("shadow depth (skinned)", (skinned + k_depth_vs).c_str(), k_depth_fs);
    bind_bodies_block(depth_skinned_);
    glGenBuffers(2, body_ubos_);
    // Without the rigid depth program shadows are given up as a whole. A missing skinned one costs
    // only the bodies' shadows, since draw_shadow_map() tests for it separately.
    if (!depth_) shadow_failed_ = true;
    if (!effects_.init()) log_warn("the effects program does not build here: no particles or bullet holes");
    // Only these three are required. Without the stretch program the view is drawn at the window's
    // size, and without the effects the rest still appears.
    programs_ok_ = lit_program(0, Kind::rigid) && sky_ && text_;
    return programs_ok_;
}

// Sets up buffers and vertex layouts only; the programs wait for the first visible draw().
bool Renderer::init() {
    // RIDGEBACK_MERGE_STATIC=0 draws every static piece on its own (to compare against).
    if (const char* m = std::getenv("RIDGEBACK_MERGE_STATIC"); m && std::string(m) == "0") merge_.set_enabled(false);
    // RIDGEBACK_BODY_DETAIL=0 draws every skinned body at its full detail (to compare against).
    if (const char* d = std::getenv("RIDGEBACK_BODY_DETAIL"); d && std::string(d) == "0") body_details_ = false;
    // The core profile refuses to draw without a bound vertex array, even when the vertex program
    // makes up its own corners as the sky and the stretch do.
    glGenVertexArrays(1, &empty_vao_);
    for (MeshShape s : {MeshShape::box, MeshShape::sphere, MeshShape::capsule, MeshShape::cylinder, MeshShape::plane,
                        MeshShape::cone})
        primitives_[static_cast<int>(s)] = upload(build_primitive(s));

    glGenVertexArrays(1, &text_vao_);
    glGenBuffers(1, &text_vbo_);
    glBindVertexArray(text_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, text_vbo_);
    // Nine floats a vertex: position at 0, atlas coordinates at 3, colour at 5. draw_texts()
    // writes them in this order and counts vertices by dividing by nine, so the three places have
    // to change together.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Deletes GL objects, so the context must still be current. The handles kept here are zeroed
// afterwards, so the destructor's call after an explicit shutdown does not delete them a second
// time.
void Renderer::shutdown() {
    for (auto& m : primitives_) release(m);
    for (auto& [k, t] : triangles_) release(t.mesh);
    triangles_.clear();
    effects_.shutdown();
    release_models();
    release_batches();
    if (text_vbo_) glDeleteBuffers(1, &text_vbo_);
    if (body_ubos_[0]) glDeleteBuffers(2, body_ubos_);
    body_ubos_[0] = body_ubos_[1] = 0;
    if (text_vao_) glDeleteVertexArrays(1, &text_vao_);
    if (empty_vao_) glDeleteVertexArrays(1, &empty_vao_);
    for (auto& by_detail : lit_)
        for (auto& by_points : by_detail)
            for (auto& by_skin : by_points)
                for (Lit& l : by_skin) {
                    if (l.program) glDeleteProgram(l.program);
                    // Also clears the failed mark and the cached uniform locations, which belong
                    // to the deleted program.
                    l = Lit{};
                }
    for (GLuint* p : {&sky_, &text_, &depth_, &depth_skinned_, &stretch_, &stretch_tint_})
        if (*p) glDeleteProgram(*p);
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (view_fbo_) glDeleteFramebuffers(1, &view_fbo_);
    if (view_color_) glDeleteTextures(1, &view_color_);
    if (view_depth_) glDeleteRenderbuffers(1, &view_depth_);
    view_fbo_ = view_color_ = view_depth_ = 0;
    view_w_ = view_h_ = 0;
    sky_ = text_ = depth_ = depth_skinned_ = stretch_ = stretch_tint_ = empty_vao_ = text_vao_ = text_vbo_ = shadow_tex_ = shadow_fbo_ = 0;
    shadow_size_ = 0;
    // Lets prepare_programs() build again, since the programs it remembers are gone.
    programs_tried_ = programs_ok_ = false;
}

// Finds or builds the lit variant for a number of point lights and a kind of mesh, under the
// current quality. The result may have fewer lights than asked for or be of another kind, so
// callers must go by the returned `points` and `kind`; null means that the item cannot be drawn.
const Renderer::Lit* Renderer::lit_program(int points, Kind kind) {
    // shadow_ok_ becomes true only once this frame's map has been drawn. Until then, and whenever
    // the map is unavailable, the variant without shadows is used, which lights the sun per vertex
    // like the other directional lights.
    int shadows = shadow_ok_ ? quality_.shadows : 0;
    const int k = static_cast<int>(kind);
    Lit& l = lit_[shadows][quality_.detail][points][k];
    // Far pieces are built without detail at any quality, though their slot is still the one for
    // the current detail level.
    const int detail = kind == Kind::far ? 0 : quality_.detail;
    if (l.program) return &l;
    // Each retry drops either the far kind or the lights, so the recursion ends: far with 4 lights
    // tries merged with 4, then merged with 0, then the slot without shadows or detail.
    if (l.failed) {
        // A variant the driver refuses falls back to fewer lights, then to the plainest; far
        // pieces to the program near ones are drawn with.
        if (kind == Kind::far) return lit_program(points, Kind::merged);
        if (points) return lit_program(0, kind);
        // This last resort is only looked up, not built, and it is compared with `l` so that the
        // plainest variant does not fall back to itself.
        Lit& plain = lit_[0][0][0][k];
        if (&l == &plain) return nullptr;
        return plain.program ? &plain : nullptr;
    }
    // Built when first needed: most scenes use one or two of the variants.
    std::string head = "#version 330 core\n#define POINT_LIGHTS " + std::to_string(points) + "\n#define SHADOWS " +
                       std::to_string(shadows) + "\n#define DETAIL " + std::to_string(detail) +
                       "\n#define SKINNED " + (kind == Kind::skinned ? "1" : "0") + "\n#define MERGED " +
                       (kind == Kind::merged || kind == Kind::far ? "1" : "0") + "\n#define FAR " +
                       (kind == Kind::far ? "1" : "0") + "\n#define MAX_BONES " +
                       std::to_string(k_max_bones) + "\n#define MAX_BODIES " + std::to_string(max_bodies_) +
                       "\n#define BODY_POINTS " + std::to_string(k_max_points) + "\n" +
                       (kind == Kind::skinned ? k_bodies_block : "");
    std::string name = "lit (" + std::to_string(points) + " point lights, shadows " + std::to_string(shadows) +
                       ", detail " + std::to_string(detail) +
                       (kind == Kind::skinned ? ", skinned" : kind == Kind::merged ? ", merged" : kind == Kind::far ? ", merged far" : "") + ")";
    // The header comes first because the version line must lead the source and the macros must
    // precede every #if. k_light_fs stands before the fragment program because its functions have
    // to be declared before main() calls them.
    l.program = build_program(name.c_str(), (head + k_lit_vs).c_str(), (head + k_light_fs + (kind == Kind::far ? k_far_fs : k_lit_fs)).c_str());
    if (!l.program) {
        // Marked before the repeated call, which therefore takes the fallback branch above instead
        // of building the same sources again.
        l.failed = true;
        return lit_program(points, kind);
    }
    l.points = points;
    l.kind = kind;
    bind_bodies_block(l.program);
    // These change with each mesh, so their places are looked up once here. use_lit() looks up the
    // others by name, as it runs only when the program changes.
    l.u_model = loc(l.program, "u_model");
    l.u_normal = loc(l.program, "u_normal");
    l.u_color = loc(l.program, "u_color");
    l.u_two = loc(l.program, "u_two_sided");
    l.u_point = loc(l.program, "u_point");
    l.u_point_color = loc(l.program, "u_point_color");
    l.u_metal = loc(l.program, "u_metal");
    l.u_local_ao = loc(l.program, "u_local_ao");
    return &l;
}

// Copies the geometry into GL buffers; the caller owns the result and has to hand it to release().
// The layout is Geometry's own: position then normal, six floats a vertex.
Renderer::GpuMesh Renderer::upload(const Geometry& g) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)), g.vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer's binding is recorded in the bound vertex array, so it must be made while
    // that array is bound. Draws then need only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(g.indices.size());
    // The farthest vertex from the origin, not from the mesh's middle, because culling places the
    // sphere at the object's position. A unit box gives 0.866; a mesh lying off its origin gets a
    // correspondingly larger sphere.
    for (size_t k = 0; k + 5 < g.vertices.size(); k += 6)
        m.radius = std::max(m.radius, Vec3{g.vertices[k], g.vertices[k + 1], g.vertices[k + 2]}.length());
    return m;
}

// Resetting the struct leaves zero handles and a zero count, so a second release does nothing and
// a lookup treats the mesh as empty.
void Renderer::release(GpuMesh& m) {
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m = GpuMesh{};
}

// Picks the detail by how large a body appears rather than by distance alone. At 20 units in a 60
// degree view 1080 pixels high it counts as 13.3 away, because more pixels show more detail; a
// zoom that halves the tangent halves the figure as well. The height is held to at least 1 to
// avoid dividing by zero.
int Renderer::body_detail(float distance, float tan_half_fov, int view_height) {
    // Seen through a 60 degree view 720 pixels high, it would stand this far off.
    const float k_tan30 = 0.57735f;
    const float seen_at = distance * tan_half_fov / k_tan30 * 720.0f / static_cast<float>(std::max(view_height, 1));
    // Starts at full detail and steps to a coarser level for each threshold reached, so
    // k_detail_from has to rise from level to level.
    int level = 0;
    while (level + 1 < k_model_details && seen_at >= k_detail_from[level + 1]) ++level;
    return level;
}

// Returns the GPU mesh for an object's shape, or null when there is nothing to draw. The object
// must have a mesh, since it is dereferenced without a test.
const Renderer::GpuMesh* Renderer::mesh_for(const GameObject& o) {
    const MeshData& md = *o.mesh;
    if (md.shape == MeshShape::model) return md.model ? model_mesh(*md.model) : nullptr;
    if (md.shape != MeshShape::triangles) {
        // A shape that init() did not upload has a count of 0 and comes back as null.
        const GpuMesh& m = primitives_[static_cast<int>(md.shape)];
        return m.count ? &m : nullptr;
    }
    if (md.vertices.size() < 3) return nullptr;
    CachedTriangles& c = triangles_[key_of(o.id())];
    // A changed mesh is recognised by the address or the length of its vertex storage; the
    // contents are not compared. The old buffers are released before the new ones are made.
    if (c.data != md.vertices.data() || c.size != md.vertices.size()) {
        release(c.mesh);
        c.mesh = upload(build_triangles(md.vertices));
        c.data = md.vertices.data();
        c.size = md.vertices.size();
    }
    // Stamps the entry as used this frame. draw_view() drops entries whose stamp has grown old, so
    // this must happen for each object that still has its mesh, seen or not.
    c.used = frame_;
    return c.mesh.count ? &c.mesh : nullptr;
}

// Refills the light lists from the active objects. Directional lights go into fixed arrays for the
// shaders; point lights go into points_, which draw items refer to by index, so it must run before
// any item picks its lights.
void Renderer::gather_lights(const Scene& scene) {
    lights_.dir_count = 0;
    sun_dir_ = {};
    sun_color_ = {0, 0, 0, 1};
    sun_srgb_ = {1, 0.95f, 0.85f, 1};
    points_.clear();
    bool any = false;
    scene.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        for (auto& c : o.components()) {
            // Goes through all components instead of asking for one, as an object may carry
            // several lights.
            auto* l = dynamic_cast<Light*>(c.get());
            if (!l || !l->is_active_and_enabled()) continue;
            any = true;
            // Converted to linear before the intensity is applied; the other way round the
            // intensity would be squared along with the colour.
            Color lin = to_linear(l->color);
            Color col{lin.r * l->intensity, lin.g * l->intensity, lin.b * l->intensity, 1};
            if (l->type == LightType::directional) {
                // The shader arrays hold four directions; further ones are ignored, in the order
                // of the walk.
                if (lights_.dir_count == 4) continue;
                // The light shines along its forward axis, while the shader's dot product wants
                // the direction toward the light.
                Vec3 to_light = -(o.transform().forward().normalized());
                int i = lights_.dir_count++;
                float* d = &lights_.dir[i * 3];
                d[0] = to_light.x; d[1] = to_light.y; d[2] = to_light.z;
                float* k = &lights_.dir_color[i * 3];
                k[0] = col.r; k[1] = col.g; k[2] = col.b;
                // The first directional light is the sun. It has to be slot 0, because shadow
                // variants start their loop at 1 and take the sun separately. The authored colour
                // is kept too, as the sky is drawn in sRGB.
                if (i == 0) {
                    sun_dir_ = to_light;
                    sun_color_ = col;
                    sun_srgb_ = l->color;
                }
            } else if (l->intensity > 0 && l->range > 0) {
                points_.push_back({o.transform().position(), col, l->range});
            }
        }
    });
    // Muzzle flashes, sparks and explosions light what is around them while they last.
    const float now = static_cast<float>(Time::time());
    for (const Flash& f : Feedback::state().flashes) {
        // A flash is dimmed through its colour while its range stays the same, and it is left out
        // once faded. Flashes do not set `any`, so one of them in a scene without lights does not
        // switch off the key light below.
        float k = Feedback::fade(f.born, f.life, now);
        if (k <= 0 || f.range <= 0) continue;
        points_.push_back({f.point, {f.color.r * k, f.color.g * k, f.color.b * k, 1}, f.range});
    }
    if (!any) {
        // A scene without lights would be flat ambient: give it a soft key light.
        lights_.dir_count = 1;
        Vec3 d = Vec3{0.4f, 0.8f, -0.45f}.normalized();
        lights_.dir[0] = d.x; lights_.dir[1] = d.y; lights_.dir[2] = d.z;
        lights_.dir_color[0] = lights_.dir_color[1] = lights_.dir_color[2] = to_linear(0.8f);
        sun_dir_ = d;
        sun_color_ = {lights_.dir_color[0], lights_.dir_color[1], lights_.dir_color[2], 1};
    }
}

// Chooses the point lights that reach an object, strongest overlap first, and stores their indices
// into points_ in the item. The count also selects the shader variant, so an object no light
// reaches uses the cheaper program without any.
void Renderer::pick_points(DrawItem& item, const Vec3& p, const Vec3& scale, bool unbounded) const {
    item.point_count = 0;
    const int most = std::min(k_max_points, quality_.point_lights);
    if (points_.empty() || most <= 0) return;
    // The unit shapes fit in a sphere of radius 1 (the capsule's and cylinder's half height);
    // content triangles can lie anywhere around their origin.
    float radius = unbounded ? 1e6f : std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    // Kept in falling order beside item.points, so the last entry is the one to give up.
    float gap[k_max_points];  // how far inside each picked light's reach the object is
    for (size_t i = 0; i < points_.size(); ++i) {
        const PointLight& l = points_[i];
        float d = distance(p, l.pos);
        // With a radius of 1 and a range of 10, a light 8 away gives 3, and one 12 away gives -1
        // and is skipped.
        float inside = radius + l.range - d;
        if (inside <= 0) continue;
        // Keep the lights the object is deepest inside; a full list drops its weakest.
        int n = item.point_count;
        // When the list is full, a light that is no deeper than the weakest is skipped; otherwise
        // the weakest slot is reused. With room for two holding 5 and 3, a new 4 replaces the 3.
        if (n == most) {
            if (inside <= gap[n - 1]) continue;
            --n;
        }
        int at = n;
        // Insertion sort: shallower lights move down one place until the new one fits, and the two
        // arrays move together.
        while (at > 0 && gap[at - 1] < inside) {
            gap[at] = gap[at - 1];
            item.points[at] = item.points[at - 1];
            --at;
        }
        gap[at] = inside;
        item.points[at] = static_cast<uint16_t>(i);
        item.point_count = static_cast<uint8_t>(n + 1);
    }
}

// The program must already be in use, since uniforms go to the current one. `linear` says which
// space the program blends in: the lit ones take a converted fog colour, the text program the
// authored one.
void Renderer::set_fog_uniforms(GLuint p, const RenderSettings& rs, const Vec3& eye, bool linear) {
    glUniform3f(loc(p, "u_eye"), eye.x, eye.y, eye.z);
    glUniform3f(loc(p, "u_fog"), rs.fog_start, rs.fog_end, rs.fog ? 1.0f : 0.0f);
    Color f = linear ? to_linear(rs.fog_color) : rs.fog_color;
    glUniform3f(loc(p, "u_fog_color"), f.r, f.g, f.b);
}

// A software renderer spends most of a frame filling pixels, so the lower presets draw the 3D
// view into a smaller offscreen picture and stretch it over the window (linear filter). The
// HUD and the menus are drawn afterwards by the caller, at the window's own resolution.
bool Renderer::draw(const Scene* scene, int fb_w, int fb_h, ImFont* font, bool hidden, const Color* backdrop,
                    const Hud::Tint* tint) {
    if (!hidden && !prepare_programs()) hidden = true;  // only cleared: the programs do not build here
    // Only a hidden view shows the backdrop; a visible one clears to the scene's lower sky colour.
    backdrop_ = hidden ? backdrop : nullptr;
    float s = hidden ? 1.0f : quality_of(Graphics::preset()).view_scale;
    int w = fb_w, h = fb_h;
    view_target_ = 0;
    if (s < 0.999f && fb_w > 0 && fb_h > 0 && !view_failed_ && stretch_) {
        // At a scale of 0.75 a 1280 x 720 window gets a 960 x 540 view. A very small window still
        // keeps at least one pixel each way.
        w = std::max(1, static_cast<int>(std::lround(static_cast<float>(fb_w) * s)));
        h = std::max(1, static_cast<int>(std::lround(static_cast<float>(fb_h) * s)));
        // When the target cannot be made the size goes back to the window's and view_target_ stays
        // 0, so the scene is drawn directly.
        if (ensure_view_target(w, h)) {
            view_target_ = view_fbo_;
        } else {
            w = fb_w;
            h = fb_h;
        }
    }
    // Bound here rather than in ensure_view_target(), which leaves the window's framebuffer bound
    // whenever it has set up a new size.
    glBindFramebuffer(GL_FRAMEBUFFER, view_target_);
    draw_view(scene, w, h, font, hidden);
    // Tints are laid on only by the program that has them (without it, the HUD draws them).
    const bool tinted = tint && view_target_ && stretch_tint_;
    const GLuint stretch = tinted ? stretch_tint_ : stretch_;
    if (view_target_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fb_w, fb_h);
        // The scene pass leaves its own state behind; any of these tests could drop or blend
        // pixels of the covering triangle.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(stretch);
        glActiveTexture(GL_TEXTURE0);
        // The view's colour texture may be read only now that the window is the target again:
        // sampling a texture while drawing into it is undefined.
        glBindTexture(GL_TEXTURE_2D, view_color_);
        glUniform1i(loc(stretch, "u_view"), 0);
        if (tinted) {
            glUniform4fv(loc(stretch, "u_flash"), 1, tint->flash);
            glUniform4fv(loc(stretch, "u_edge"), 1, tint->edge);
            glUniform2fv(loc(stretch, "u_band"), 1, tint->edge_band);
        }
        glBindVertexArray(empty_vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++draw_calls_;
        // Depth writing is turned on again because a later depth clear obeys this mask.
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }
    // The size the 3D view was really drawn at, which may be smaller than the window.
    drawn_w_ = w;
    drawn_h_ = h;
    backdrop_ = nullptr;
    // True tells the caller that the tints are already in the picture; drawing them again in the
    // HUD would apply them twice.
    return tinted;
}

namespace {
// The bound 2D texture read with linear filtering and clamped at its edges (the stretched view,
// the shadow map's comparisons).
void filter_linear_clamped() {
    // Neither texture has mipmaps, so the minifying filter must be one that does not ask for them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

// Makes the offscreen colour and depth buffers fit the given size and reports whether they can be
// used. The GL names are created once, and a new size only replaces their storage.
bool Renderer::ensure_view_target(int w, int h) {
    if (view_fbo_ && view_w_ == w && view_h_ == h) return true;
    if (!view_fbo_) {
        glGenFramebuffers(1, &view_fbo_);
        glGenTextures(1, &view_color_);
        glGenRenderbuffers(1, &view_depth_);
    }
    glBindTexture(GL_TEXTURE_2D, view_color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    filter_linear_clamped();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, view_depth_);
    // Depth must have the colour's size for the two to cover the same area, so both are replaced
    // together.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, view_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, view_depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    view_w_ = w;
    view_h_ = h;
    if (!ok) {
        log_warn("no offscreen target for the 3D view here: it is drawn at the window's size");
        // draw() tests this mark before calling again, so a refusal is logged once and not retried
        // each frame.
        view_failed_ = true;
    }
    return ok;
}

// Draws the scene into the bound target at the given size. Per-frame counters and lists are reset
// first; what outlives the frame is cached by object or batch and dropped when the scene changes.
void Renderer::draw_view(const Scene* scene, int fb_w, int fb_h, ImFont* font, bool hidden) {
    ++frame_;
    draw_calls_ = 0;
    triangles_drawn_ = 0;
    preset_ = Graphics::preset();
    quality_ = quality_of(preset_);
    // Last frame's map does not count: the lit variants must go without shadows until
    // draw_shadow_map() has succeeded in this frame.
    shadow_ok_ = false;
    if (scene != cached_scene_) {
        // Objects of another scene never come back: drop their triangle meshes.
        for (auto& [k, t] : triangles_) release(t.mesh);
        triangles_.clear();
        release_batches();
        cached_scene_ = scene;
        scene_frames_ = 0;
    }
    ++scene_frames_;
    render_ = scene ? scene->render : RenderSettings{};
    glViewport(0, 0, fb_w, fb_h);
    // Scissor and depth mask both limit what glClear touches, so they are set before it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color& clear = backdrop_ ? *backdrop_ : render_.sky_bottom;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (hidden) return;

    Camera* cam = scene ? Camera::current(*scene) : nullptr;
    if (!cam || fb_w <= 0 || fb_h <= 0) {
        // Without a camera there are no view rays, and the sky falls back to a plain gradient over
        // the screen's height.
        draw_sky(nullptr);
        return;
    }
    const Transform& ct = cam->transform();
    Vec3 eye = ct.position();
    float aspect = static_cast<float>(fb_w) / static_cast<float>(fb_h);
    float near_clip = std::max(cam->near_clip, 0.001f);
    // Keeps near and far apart whatever the camera holds: with near 0.3 and far 0.1, far becomes
    // 0.6. Equal planes would divide by zero in the projection.
    float far_clip = std::max(cam->far_clip, near_clip * 2);
    Quat rot = ct.rotation();
    // The fight's camera shake moves the picture only: aim and game state stay where they are.
    if (Vec2 shake = Feedback::shake(static_cast<float>(Time::unscaled_time())); shake.x != 0 || shake.y != 0)
        rot = rot * Quat::euler({shake.x, shake.y, 0});
    Mat4 view_proj = Mat4::perspective(cam->field_of_view, aspect, near_clip, far_clip) * Mat4::view(eye, rot);
    // Half the view's height at distance 1: 0.577 at 60 degrees. The same figure scales the sky's
    // rays and body_detail(), so both agree with the projection.
    float ty = std::tan(clampf(cam->field_of_view, 1.0f, 179.0f) * k_deg2rad * 0.5f);
    SkyView sky{rot * Vec3{ty * aspect, 0, 0}, rot * Vec3{0, ty, 0}, rot * Vec3{0, 0, 1}};

    gather_lights(*scene);
    opaque_.clear();
    blended_.clear();
    culled_ = 0;
    // The view's six planes (a point p is inside when dot(n, p) + d >= 0 for each), from the
    // rows of the view-projection matrix; a mesh is left out when its bounding sphere lies
    // wholly outside one of them, or beyond the preset's draw distance.
    float planes[6][4];
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            float* pl = planes[k * 2 + side];
            const float sign = side == 0 ? 1.0f : -1.0f;
            // The matrix is stored by columns, so m[c * 4 + k] runs along row k. The last row plus
            // or minus row k gives the two planes of that axis, and the third pair is near and
            // far.
            for (int c = 0; c < 4; ++c) pl[c] = view_proj.m[c * 4 + 3] + sign * view_proj.m[c * 4 + k];
            // Scaled to unit normals so that the plane's value is a distance in world units, which
            // in_view compares with a radius.
            const float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
            if (len > 0)
                for (int c = 0; c < 4; ++c) pl[c] /= len;
        }
    const float reach = std::min(far_clip, quality_.draw_distance > 0 ? quality_.draw_distance : far_clip);
    auto in_view = [&](const Vec3& p, float radius, float dist) {
        // Measured to the near side of the sphere, so a large mesh stays until all of it is beyond
        // reach.
        if (dist - radius > reach) return false;
        for (const auto& pl : planes)
            if (pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3] < -radius) return false;
        return true;
    };
    const bool shadows = quality_.shadows > 0;
    // The frame thread's processor time in the walk that picks what is drawn, and in the draws.
    double cull_cpu = thread_cpu_ms();
    bone_mats_.clear();
    std::fill(std::begin(detail_drawn_), std::end(detail_drawn_), 0);
    // The merger is fed once per frame in a fixed order: begin(), take() for each drawn object,
    // end(), and then upload_batches(). An object it takes must not be added here too, or it would
    // be drawn twice.
    merge_.begin();
    scene->for_each_object([&](GameObject& o) {
        if (!drawn_mesh(o)) return;
        if (merge_.take(o)) return;  // drawn by its batch below
        const Transform& t = o.transform();
        Vec3 p = t.position();
        float dist = distance(p, eye);
        // Only a model with bones is treated as a body; a rigid model goes through mesh_for() like
        // the other shapes.
        const ModelMesh* skin = o.mesh->shape == MeshShape::model && o.mesh->model && !o.mesh->model->bones.empty()
                                    ? o.mesh->model.get()
                                    : nullptr;
        // Follows the chain of coarser meshes until the wanted level or the end of the chain, so
        // `level` is the detail actually found and the one counted below.
        int level = 0;
        if (skin)
            for (int want = body_details_ ? body_detail(dist, ty, fb_h) : 0; level < want && skin->coarser; ++level)
                skin = skin->coarser.get();
        const GpuMesh* m = skin ? model_mesh(*skin) : mesh_for(o);
        if (!m) return;
        Quat r = t.rotation();
        Vec3 s = t.lossy_scale();
        bool tri = o.mesh->shape == MeshShape::triangles;
        // The largest scale on any axis keeps the sphere around the mesh under uneven scaling; the
        // absolute value covers mirrored objects.
        float radius = m->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        bool seen = in_view(p, radius, dist);
        bool blended = o.mesh->color.a < 0.999f;
        // Unseen opaque objects stay in the list with in_view false: the shadow pass uses them and
        // draw_meshes() skips them.
        if (!seen) {
            ++culled_;
            // Out of view it may still cast a shadow into it (opaque ones only).
            if (blended || !shadows) return;
        }
        DrawItem item{m,     Mat4::trs(p, r, s), {}, to_linear(o.mesh->color), tri, dist, radius, p,
                      seen,  metal_of(o.mesh->color), tri ? 0.0f : 1.0f, 0, {}};
        normal_matrix(r, s, item.normal);
        // Lights matter only to what is seen. Content triangles are passed as unbounded, which
        // makes the radius huge, so distance excludes no light for them.
        if (seen) pick_points(item, p, s, tri);
        if (skin) {
            // A skinned body: its bones' places this frame; a bone it lacks stays at rest.
            if (seen) ++detail_drawn_[level];
            // Every body adds exactly k_max_bones matrices, so the third one starts at 2 *
            // k_max_bones. Missing poses are filled with identity to keep that spacing.
            item.first_bone = static_cast<uint32_t>(bone_mats_.size());
            item.bone_count = static_cast<uint8_t>(k_max_bones);
            item.kind = Kind::skinned;
            // Farther off, its shadow is cast by a box per bone: a few texels of the map
            // cannot tell the two apart, and it is a tenth of the vertices.
            if (dist > k_proxy_shadow_distance) item.shadow_mesh = shadow_proxy(*o.mesh->model);
            // The view test above has already used the smaller radius; this one counts in the
            // shadow pass, which tests the item's radius against the map's area.
            item.radius = std::max(item.radius, 2.0f);
            const auto& poses = o.mesh->bones;
            for (int b = 0; b < k_max_bones; ++b)
                bone_mats_.push_back(b < static_cast<int>(poses.size())
                                         ? Mat4::trs(poses[b].position, poses[b].rotation, {1, 1, 1})
                                         : Mat4{});
        }
        (blended ? blended_ : opaque_).push_back(item);
    });
    cull_cpu = thread_cpu_ms() - cull_cpu;
    {
        // Building and uploading batches is the one costly step: it happens as a level's pieces
        // first stand still (its second frame) and when a piece leaves its batch.
        const auto t0 = std::chrono::steady_clock::now();
        // Runs after the walk, when the merger has seen all of this frame's pieces, and before the
        // loop below, which expects a mesh for each batch.
        merge_.end();
        upload_batches();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        merge_ms_max_ = std::max(merge_ms_max_, ms);
    }
    const double batch_cpu = thread_cpu_ms();
    batches_drawn_ = 0;
    far_drawn_ = 0;
    static const float k_identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // batch_meshes_ runs parallel to the merger's batches: the same index names the geometry and
    // its GPU copy.
    for (size_t b = 0; b < batch_meshes_.size(); ++b) {
        const StaticMerge::Batch& batch = merge_.batches()[b];
        const GpuMesh& m = batch_meshes_[b];
        if (!m.count) continue;
        float dist = distance(batch.centre, eye);
        bool seen = in_view(batch.centre, batch.radius, dist);
        if (!seen) {
            ++culled_;
            if (!shadows) continue;
        } else {
            ++batches_drawn_;
        }
        // The vertices are in world space already, hence the identity placement. Colour, darkening
        // and metal come with each vertex, so the item passes white and zeros for them.
        DrawItem item{&m,   Mat4{}, {}, {1, 1, 1, 1}, batch.two_sided, dist, batch.radius, batch.centre,
                      seen, 0.0f,   0.0f, 0, {}};
        std::copy(k_identity3, k_identity3 + 9, item.normal);
        item.kind = Kind::merged;
        item.batch = static_cast<uint32_t>(b);
        // Small pieces beyond the fine distance switch to the cheaper program. Two-sided batches
        // are left out because that program lights only the side the normal faces. A distance of 0
        // turns the switch off.
        if (batch.small && !batch.two_sided && quality_.fine_distance > 0 &&
            StaticMerge::distance_to(batch, eye) > quality_.fine_distance) {
            item.kind = Kind::far;
            if (seen) ++far_drawn_;
        }
        // The batch's bounding radius stands in for the scale, so the lights are chosen for the
        // batch as a whole and shared by its pieces.
        if (seen) pick_points(item, batch.centre, {batch.radius, batch.radius, batch.radius}, false);
        opaque_.push_back(item);
    }
    const double submit_cpu = thread_cpu_ms();
    // Adds the batch loop's time to the walk's and leaves out the merging and uploading between
    // them, which has its own figure.
    cull_cpu += submit_cpu - batch_cpu;
    // Evict triangle meshes whose objects have gone.
    for (auto it = triangles_.begin(); it != triangles_.end();) {
        // An entry survives 120 frames without use: one last used in frame 880 is still kept in
        // frame 1000 and goes in 1001. The iterator comes from erase() because the erased one is
        // no longer valid.
        if (it->second.used + 120 < frame_) {
            release(it->second.mesh);
            it = triangles_.erase(it);
        } else {
            ++it;
        }
    }
    // With the sun lower than about one degree shadows would stretch almost without end, so no map
    // is drawn and the sun is lit per vertex.
    if (quality_.shadows > 0 && !shadow_failed_ && lights_.dir_count > 0 && sun_dir_.y > 0.02f) {
        draw_shadow_map(eye, rot * Vec3{0, 0, 1});
        // The shadow pass changed both the target and the viewport, so they are set back before
        // the view is drawn.
        glBindFramebuffer(GL_FRAMEBUFFER, view_target_);
        glViewport(0, 0, fb_w, fb_h);
    }
    draw_meshes(view_proj, eye, &sky, rot);
    if (font) draw_texts(*scene, view_proj, eye, font);
    // A scene's first frames (its first uploads, the frame before its pieces merge) stay out.
    if (scene_frames_ > k_untimed_frames) {
        cull_cpu_ms_ += cull_cpu;
        submit_cpu_ms_ += thread_cpu_ms() - submit_cpu;
        ++timed_frames_;
    }
}

// Makes the depth texture and framebuffer at the given size, replacing those of another size. The
// size is stored only on success; a failure sets shadow_failed_, which keeps draw_view() from
// asking again.
bool Renderer::ensure_shadow_map(int size) {
    if (shadow_size_ == size && shadow_fbo_) return true;
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    glGenTextures(1, &shadow_tex_);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    filter_linear_clamped();
    // Turns a texture read into a comparison: it returns how much of the sample passes, not the
    // stored depth. The shaders' sampler2DShadow depends on it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
    // With no colour attachment, the draw and read buffers have to be set to none for the
    // framebuffer to be complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        log_warn("the shadow map cannot be drawn on this driver; shadows are off");
        shadow_failed_ = true;
        return false;
    }
    shadow_size_ = size;
    return true;
}

// Renders depth from the sun into the map and prepares light_proj_ and shadow_texel_, which
// use_lit() passes on. shadow_ok_ is set at the very end, so an early return leaves the frame
// without shadows.
void Renderer::draw_shadow_map(const Vec3& eye, const Vec3& forward) {
    if (!ensure_shadow_map(quality_.shadow_size)) return;
    // One map fitted around the stretch of view in front of the camera, where shadows are
    // read; beyond it surfaces are lit as if unshadowed (and fog takes over).
    const float reach = quality_.shadow_reach;
    // For a reach of 80 the sphere has a radius of 48 and its centre 36 ahead, so it covers from
    // 12 behind the eye to 84 in front.
    const float radius = reach * 0.6f;
    Vec3 centre = eye + forward * (reach * 0.45f);
    Vec3 to_light = sun_dir_.normalized();
    // The up vector must not be nearly parallel to the view direction, so with the sun almost
    // overhead another axis is used.
    Vec3 up = std::fabs(to_light.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Quat rot = Quat::look_rotation(-to_light, up);
    // Whole texels in light space, so the map does not shimmer as the camera moves.
    const float texel = 2 * radius / static_cast<float>(quality_.shadow_size);
    Vec3 ax = rot * Vec3{1, 0, 0}, ay = rot * Vec3{0, 1, 0};
    float sx = dot(centre, ax), sy = dot(centre, ay);
    // Moves the centre to the nearest texel along the map's two axes. With texels of 0.05 a
    // coordinate of 1.02 is moved by -0.02 to 1.00, so small camera moves leave the map's grid
    // where it was.
    centre = centre + ax * (std::round(sx / texel) * texel - sx) + ay * (std::round(sy / texel) * texel - sy);
    const float depth = radius * 2 + 120;  // tall casters behind the sphere still count
    // With a radius of 48 the depth is 216 and the viewpoint stands 168 up the sun's ray. The
    // sphere then fills depths 120 to 216, and the 120 before it is room for tall casters.
    Vec3 from = centre + to_light * (depth - radius);
    Mat4 view = Mat4::view(from, rot);
    Mat4 proj = Mat4::ortho(radius, radius, 0, depth);
    Mat4 to_map = proj * view;
    Mat4 bias;  // clip space [-1, 1] to the map's [0, 1]
    // Halves and shifts each axis, x * 0.5 + 0.5, so that -1 becomes 0 and 1 stays 1. It is
    // applied last, after the projection.
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    light_proj_ = bias * to_map;
    shadow_texel_ = 1.0f / static_cast<float>(quality_.shadow_size);

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, shadow_size_, shadow_size_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both sides of a face are drawn into the map, so thin and one-sided meshes cast shadows
    // whichever way they face.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, so that a lit surface is less likely to
    // shadow itself.
    glPolygonOffset(1.5f, 2.0f);
    for (GLuint p : {depth_, depth_skinned_})
        if (p) {
            glUseProgram(p);
            glUniformMatrix4fv(loc(p, "u_view_proj"), 1, GL_FALSE, to_map.m);
        }
    const GLint u_model = loc(depth_, "u_model");
    // The loop above may have left the skinned program current, while the model matrices below
    // belong to the rigid one.
    glUseProgram(depth_);
    const GpuMesh* bound = nullptr;
    // A scratch list shared with draw_meshes(), which clears it again for its own use. It holds
    // pointers into opaque_, so that list must not be sorted or grown before draw_shadow_bodies()
    // is done.
    body_items_.clear();
    // Casters inside the sphere, or whose shadow can fall into it from up the sun's ray.
    for (const DrawItem& d : opaque_) {
        Vec3 rel = d.position - centre;
        // Splits the offset into a part along the sun's ray and a part across it. Casters too far
        // to the side, or wholly below the sphere, are dropped; those above it stay at any height.
        // With a radius of 48, one 60 up the ray is kept and one 60 down it is not.
        float along = dot(rel, to_light);
        Vec3 side = rel - to_light * along;
        if (side.length() > radius + d.radius || along < -(radius + d.radius)) continue;
        if (d.bone_count) {
            body_items_.push_back(&d);  // drawn below, many to a call
            continue;
        }
        const GpuMesh* mesh = d.shadow_mesh ? d.shadow_mesh : d.mesh;
        glUniformMatrix4fv(u_model, 1, GL_FALSE, d.model.m);
        if (bound != mesh) {
            glBindVertexArray(mesh->vao);
            bound = mesh;
        }
        glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
        ++draw_calls_;
        triangles_drawn_ += static_cast<size_t>(mesh->count / 3);
    }
    if (depth_skinned_ && !body_items_.empty()) draw_shadow_bodies();
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadow_ok_ = true;
}

void Renderer::draw_sky(const SkyView* view) {
    // Behind everything opaque: the depth test leaves only the pixels nothing covered.
    glEnable(GL_DEPTH_TEST);
    // The sky lies exactly at depth 1, the value the buffer was cleared to, so a strict "less"
    // would reject all of it. The usual test is put back at the end.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(sky_);
    // Without a view the rays are unused but still get defined values, and u_has_view selects the
    // plain gradient.
    Vec3 x = view ? view->x : Vec3{}, y = view ? view->y : Vec3{}, z = view ? view->z : Vec3{0, 0, 1};
    glUniform3f(loc(sky_, "u_ray_x"), x.x, x.y, x.z);
    glUniform3f(loc(sky_, "u_ray_y"), y.x, y.y, y.z);
    glUniform3f(loc(sky_, "u_ray_z"), z.x, z.y, z.z);
    glUniform1i(loc(sky_, "u_has_view"), view ? 1 : 0);
    glUniform3f(loc(sky_, "u_top"), render_.sky_top.r, render_.sky_top.g, render_.sky_top.b);
    glUniform3f(loc(sky_, "u_bottom"), render_.sky_bottom.r, render_.sky_bottom.g, render_.sky_bottom.b);
    glUniform1i(loc(sky_, "u_fog"), render_.fog ? 1 : 0);
    glUniform3f(loc(sky_, "u_fog_color"), render_.fog_color.r, render_.fog_color.g, render_.fog_color.b);
    // A sun more than slightly below the horizon is passed as zero, which the shader reads as no
    // sun; just below it, its glow still shows.
    Vec3 sun = sun_dir_.y > -0.05f ? sun_dir_ : Vec3{};
    glUniform3f(loc(sky_, "u_sun_dir"), sun.x, sun.y, sun.z);
    // Pulls the light's colour toward a warm white: a channel of 0 still gives 0.62 to 0.75, and a
    // full one is cut to at most 1.
    Color sc{std::min(1.0f, sun_srgb_.r * 0.3f + 0.75f), std::min(1.0f, sun_srgb_.g * 0.3f + 0.72f),
             std::min(1.0f, sun_srgb_.b * 0.3f + 0.62f), 1};
    glUniform3f(loc(sky_, "u_sun_color"), sc.r, sc.g, sc.b);
    float size = clampf(render_.sun_size, 0.0f, 20.0f);
    // A cosine of 1 tells the shader to leave out the disc and its glow.
    glUniform1f(loc(sky_, "u_sun_cos"), size > 0 ? std::cos(size * k_deg2rad) : 1.0f);
    glUniform1f(loc(sky_, "u_haze"), clampf(render_.haze, 0.0f, 1.0f));
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls_;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// Makes a lit program current and sets what stays the same for the whole frame. What differs
// between meshes is set by draw_meshes() after this.
void Renderer::use_lit(const Lit& l, const Mat4& view_proj, const Vec3& eye) {
    glUseProgram(l.program);
    glUniformMatrix4fv(loc(l.program, "u_view_proj"), 1, GL_FALSE, view_proj.m);
    // Ambient from the sky above, and less (tinted by the ground) from below.
    Color amb = to_linear(render_.ambient);
    glUniform3f(loc(l.program, "u_ambient"), amb.r * 1.15f, amb.g * 1.15f, amb.b * 1.2f);
    glUniform3f(loc(l.program, "u_ground"), amb.r * 0.5f, amb.g * 0.47f, amb.b * 0.42f);
    glUniform1i(loc(l.program, "u_dir_count"), lights_.dir_count);
    glUniform3fv(loc(l.program, "u_dir"), 4, lights_.dir);
    glUniform3fv(loc(l.program, "u_dir_color"), 4, lights_.dir_color);
    set_fog_uniforms(l.program, render_, eye, true);
    // Only variants built with shadows use this uniform, so finding it decides whether the sun and
    // the map are set at all.
    if (GLint u = loc(l.program, "u_light_proj"); u >= 0) {
        glUniformMatrix4fv(u, 1, GL_FALSE, light_proj_.m);
        glUniform3f(loc(l.program, "u_sun_dir"), sun_dir_.x, sun_dir_.y, sun_dir_.z);
        glUniform3f(loc(l.program, "u_sun_color"), sun_color_.r, sun_color_.g, sun_color_.b);
        glUniform1f(loc(l.program, "u_texel"), shadow_texel_);
        // The map sits on unit 1, and unit 0 is made active again because other code here binds
        // its textures there.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_tex_);
        glUniform1i(loc(l.program, "u_shadow_map"), 1);
        glActiveTexture(GL_TEXTURE0);
    }
}

// Draws opaque items, opaque bodies, the sky, effects and last the see-through items. The sky
// needs the opaque depth in place, and blended surfaces need the finished picture behind them.
void Renderer::draw_meshes(const Mat4& view_proj, const Vec3& eye, const SkyView* sky, const Quat& rot) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // Meshes from upload() have no array for attribute 2, and GL then feeds this constant to every
    // vertex. White leaves the object's own colour unchanged.
    glVertexAttrib3f(2, 1, 1, 1);  // the face colour of meshes without their own

    auto draw_list = [&](const std::vector<DrawItem>& items) {
        const GpuMesh* bound = nullptr;
        const Lit* lit = nullptr;
        for (const DrawItem& d : items) {
            if (!d.in_view) continue;
            if (d.kind == Kind::skinned) {
                // Opaque bodies are drawn together below; a see-through one is a run of its own.
                if (d.body_run >= 0) {
                    // Drawing bodies switches program and vertex array, so what this loop
                    // remembers as bound is cleared and set anew for the next item.
                    draw_body_runs(&body_runs_[static_cast<size_t>(d.body_run)], 1, view_proj, eye);
                    bound = nullptr;
                    lit = nullptr;
                }
                continue;
            }
            // After a fallback the program's lights or kind differ from the item's, so it is asked
            // for again each time, but its frame uniforms are set only if it really changed.
            if (!lit || lit->points != d.point_count || lit->kind != d.kind) {
                const Lit* want = lit_program(d.point_count, d.kind);
                if (!want) continue;
                if (want != lit) use_lit(*want, view_proj, eye);
                lit = want;
            }
            if (d.two_sided) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE);
            glUniform1i(lit->u_two, d.two_sided ? 1 : 0);
            glUniformMatrix4fv(lit->u_model, 1, GL_FALSE, d.model.m);
            glUniformMatrix3fv(lit->u_normal, 1, GL_FALSE, d.normal);
            glUniform4f(lit->u_color, d.color.r, d.color.g, d.color.b, d.color.a);
            glUniform1f(lit->u_metal, d.metal);
            glUniform1f(lit->u_local_ao, d.local_ao);
            // Goes by the program's count, not the item's: a fallback may have no lights, and its
            // arrays must not be filled beyond their size.
            if (lit->points > 0) {
                float pos[k_max_points * 4], col[k_max_points * 3];
                for (int i = 0; i < lit->points; ++i) {
                    const PointLight& l = points_[d.points[i]];
                    pos[i * 4] = l.pos.x; pos[i * 4 + 1] = l.pos.y; pos[i * 4 + 2] = l.pos.z; pos[i * 4 + 3] = l.range;
                    col[i * 3] = l.color.r; col[i * 3 + 1] = l.color.g; col[i * 3 + 2] = l.color.b;
                }
                glUniform4fv(lit->u_point, lit->points, pos);
                glUniform3fv(lit->u_point_color, lit->points, col);
            }
            if (bound != d.mesh) {
                glBindVertexArray(d.mesh->vao);
                bound = d.mesh;
            }
            if (d.kind == Kind::merged || d.kind == Kind::far) {
                // Merged items draw only the parts that can face the eye, and draw_facing() does
                // its own counting.
                draw_facing(merge_.batches()[d.batch], eye);
                continue;
            }
            glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
            ++draw_calls_;
            triangles_drawn_ += static_cast<size_t>(d.mesh->count / 3);
        }
    };
    // Grouping by program and mesh saves switches; the order of opaque draws does not matter.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        // Sorting moves the items, so pointers into opaque_ may be taken only after this.
        if (a.point_count != b.point_count) return a.point_count < b.point_count;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.mesh < b.mesh;
    });
    // The bodies in view: the opaque ones grouped by mesh, then each see-through one alone.
    body_items_.clear();
    for (const DrawItem& d : opaque_)
        if (d.in_view && d.kind == Kind::skinned) body_items_.push_back(&d);
    // Remembers where the opaque bodies end in the list; pack_bodies() needs the border to keep
    // each see-through body in a run of its own.
    const size_t opaque_bodies = body_items_.size();
    for (DrawItem& d : blended_)
        if (d.in_view && d.kind == Kind::skinned) body_items_.push_back(&d);
    body_runs_.clear();
    if (!body_items_.empty()) pack_bodies(true, opaque_bodies, body_runs_);
    // The see-through bodies have one run each at the end of the list: 5 runs with 2 such bodies
    // leave 3 opaque ones.
    size_t opaque_runs = body_runs_.size() - (body_items_.size() - opaque_bodies);
    // Numbered in the same order in which they were packed, and before the sort by depth below, so
    // each item carries its run along when it moves.
    int32_t next = static_cast<int32_t>(opaque_runs);
    for (DrawItem& d : blended_)
        if (d.in_view && d.kind == Kind::skinned) d.body_run = next++;
    glDisable(GL_BLEND);
    draw_list(opaque_);
    if (opaque_runs) draw_body_runs(body_runs_.data(), opaque_runs, view_proj, eye);
    draw_sky(sky);
    draw_calls_ += static_cast<size_t>(
        effects_.draw(view_proj, eye, rot * Vec3{1, 0, 0}, rot * Vec3{0, 1, 0}, render_, triangles_drawn_));
    if (!blended_.empty()) {
        // Farthest first, since each blended surface is laid over what is already in the picture.
        std::sort(blended_.begin(), blended_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through surfaces are still hidden by nearer opaque ones, but they do not write depth
        // and so do not hide each other.
        glDepthMask(GL_FALSE);
        draw_list(blended_);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_CULL_FACE);
}

// A merged batch's runs of faces that can face the eye, in one call (the rest would only be
// shaded to be culled).
void Renderer::draw_facing(const StaticMerge::Batch& batch, const Vec3& eye) {
    run_counts_.clear();
    run_starts_.clear();
    for (const StaticMerge::Facing& f : batch.facings) {
        if (StaticMerge::faces_away(f, eye)) continue;
        // GL takes the start as a byte offset into the bound index buffer, written as a pointer:
        // index 30 is byte 120.
        const void* start = reinterpret_cast<const void*>(size_t{f.first} * sizeof(uint32_t));
        // Runs that touch are joined, which shortens the list: one of 30 indices from 0 and one of
        // 30 from index 30 become a single run of 60.
        if (!run_starts_.empty() && static_cast<const char*>(run_starts_.back()) + run_counts_.back() * sizeof(uint32_t) == start) {
            run_counts_.back() += static_cast<GLsizei>(f.count);  // follows the last run: one range
        } else {
            run_counts_.push_back(static_cast<GLsizei>(f.count));
            run_starts_.push_back(start);
        }
        triangles_drawn_ += f.count / 3;
    }
    // From some places no run can face the eye, and then the call is skipped and not counted.
    if (run_counts_.empty()) return;
    glMultiDrawElements(GL_TRIANGLES, run_counts_.data(), GL_UNSIGNED_INT, run_starts_.data(),
                        static_cast<GLsizei>(run_counts_.size()));
    ++draw_calls_;
}

// Lays out all visible 3D texts as world-space glyph quads in one array and draws them with a
// single call after the meshes. The font must not be null; draw_view() checks that.
void Renderer::draw_texts(const Scene& scene, const Mat4& view_proj, const Vec3& eye, ImFont* font) {
    text_vertices_.clear();
    scene.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        auto* t = o.get_component<Text3D>();
        if (!t || !t->is_active_and_enabled() || t->text.empty() || t->color.a <= 0) return;
        const Transform& tr = o.transform();
        Vec3 s = tr.lossy_scale();
        float px = t->character_size * k_text3d_em / font->FontSize;
        // Readable to a camera looking along the transform's forward, as a sign is.
        Vec3 right = tr.right() * (px * s.x), down = tr.up() * (-px * s.y);
        Vec3 origin = tr.position();
        const char* text = t->text.c_str();
        const char* end = text + t->text.size();
        int lines = 1 + static_cast<int>(std::count(t->text.begin(), t->text.end(), '\n'));
        // Starts half the block's height above the origin, as y runs downward: two lines start at
        // minus one line height and end at plus one.
        float y = -0.5f * static_cast<float>(lines) * font->FontSize;
        const Color& c = t->color;
        // The test includes `end`, so text that closes with a line break still has its empty last
        // line handled; stepping past the final line's end then stops the loop.
        for (const char* line = text; line <= end;) {
            const char* eol = std::find(line, end, '\n');
            float w = font->CalcTextSizeA(font->FontSize, 1e9f, 0, line, eol).x;
            // Each line is centred on the origin by its own width.
            float x = -0.5f * w;
            for (const char* p = line; p < eol;) {
                unsigned int ch = 0;
                // The position moves on before the glyph is looked up, so a character without one
                // is skipped and cannot stall the loop.
                p += utf8_next(p, eol, ch);
                const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(ch));
                if (!g) continue;
                // Glyphs with nothing to draw, such as spaces, add no quad but still move x along.
                if (g->Visible) {
                    Vec3 a = origin + right * (x + g->X0) + down * (y + g->Y0);
                    Vec3 b = origin + right * (x + g->X1) + down * (y + g->Y0);
                    Vec3 cc = origin + right * (x + g->X1) + down * (y + g->Y1);
                    Vec3 d = origin + right * (x + g->X0) + down * (y + g->Y1);
                    // Two triangles, a b c and a c d, with corners a and c repeated because no
                    // index buffer is used.
                    const float quad[6][5] = {{a.x, a.y, a.z, g->U0, g->V0},  {b.x, b.y, b.z, g->U1, g->V0},
                                              {cc.x, cc.y, cc.z, g->U1, g->V1}, {a.x, a.y, a.z, g->U0, g->V0},
                                              {cc.x, cc.y, cc.z, g->U1, g->V1}, {d.x, d.y, d.z, g->U0, g->V1}};
                    for (const auto& v : quad)
                        text_vertices_.insert(text_vertices_.end(), {v[0], v[1], v[2], v[3], v[4], c.r, c.g, c.b, c.a});
                }
                x += g->AdvanceX;
            }
            y += font->FontSize;
            line = eol + 1;
        }
    });
    if (text_vertices_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, text_vbo_);
    size_t bytes = text_vertices_.size() * sizeof(float);
    if (bytes > text_vbo_capacity_) {
        // Grows to at least twice the old size, so slowly growing text does not reallocate each
        // frame: 1000 bytes asked for 1200 become 2000, and asked for 5000 become 5000.
        text_vbo_capacity_ = std::max(bytes, text_vbo_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(text_vbo_capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), text_vertices_.data());
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Only the letters' shapes are visible, but a whole quad would write depth, and its clear
    // corners would hide what is drawn behind it later.
    glDepthMask(GL_FALSE);
    glUseProgram(text_);
    glUniformMatrix4fv(loc(text_, "u_view_proj"), 1, GL_FALSE, view_proj.m);
    set_fog_uniforms(text_, render_, eye, false);
    glActiveTexture(GL_TEXTURE0);
    // The atlas's texture handle is stored as a pointer-sized value that holds the GL name, and is
    // cast back to it here.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(font->ContainerAtlas->TexID)));
    glUniform1i(loc(text_, "u_atlas"), 0);
    glBindVertexArray(text_vao_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(text_vertices_.size() / 9));
    ++draw_calls_;
    // Put back on for whatever is drawn next and for the next frame's depth clear.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace rb::desktop
