// Static scenery merged per ground cell: what is merged, what is baked into each vertex, and how
// the batches follow a scene that changes (pieces switched off, hidden, moved, recoloured,
// destroyed) so that what is drawn is always what the scene shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/desktop/Primitives.h"
#include "app/desktop/RendererStatic.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Animation.h"

namespace rb::desktop {
namespace {

// Floats per merged vertex. The tests read them by offset: 0 to 2 the world position, 3 to 5 the
// normal, 6 to 8 the colour, 9 the darkening towards the base and 10 the metal flag.
constexpr size_t S = StaticMerge::k_stride;

// Starts from a fresh MeshData, so whatever a test does not set keeps its default. The reference
// is to the scene's own object, which lets a test change the piece between two frames.
GameObject& piece(Scene& s, const std::string& name, MeshShape shape, Vec3 at, Color c = {0.6f, 0.4f, 0.2f, 1},
                  GameObject* parent = nullptr) {
    GameObject& o = s.create_object(name, parent);
    o.mesh = MeshData{};
    o.mesh->shape = shape;
    o.mesh->color = c;
    o.transform().set_position(at);
    return o;
}

// One frame as the renderer runs it; returns the objects left to draw on their own.
std::vector<std::string> frame(Scene& s, StaticMerge& m) {
    std::vector<std::string> own;
    // Every object is offered between begin and end, and the batches are read only after end. A
    // piece without a drawn mesh never reaches take, so the merge has to notice its absence by
    // itself.
    m.begin();
    s.for_each_object([&](GameObject& o) {
        if (drawn_mesh(o) && !m.take(o)) own.push_back(o.name());
    });
    m.end();
    return own;
}

size_t vertices(const StaticMerge& m) {
    size_t n = 0;
    for (const auto& b : m.batches()) n += b.vertices.size() / S;
    return n;
}

// Counted from the primitive itself, so the expected totals follow the box if its tessellation
// changes.
const size_t k_box = build_primitive(MeshShape::box).vertex_count();

TEST(StaticMerge, SteadyPiecesAreMergedPerCellAndSidednessAfterOneFrame) {
    Scene s("Yard");
    piece(s, "A", MeshShape::box, {1, 0.5f, 1});
    piece(s, "B", MeshShape::box, {5, 0.5f, 3}, {0.3f, 0.3f, 0.3f, 1});
    piece(s, "C", MeshShape::sphere, {9, 0.5f, 2});
    piece(s, "Far", MeshShape::box, {100, 0.5f, 1});  // another cell
    GameObject& tri = piece(s, "Tri", MeshShape::triangles, {2, 0, 2});
    // A single triangle, which is an open surface and is expected in a two-sided batch, apart from
    // the closed shapes beside it.
    tri.mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    StaticMerge m;

    EXPECT_EQ(frame(s, m).size(), 5u) << "nothing is merged on the frame it first appears";
    EXPECT_TRUE(frame(s, m).empty()) << "steady for a frame: all merged";
    EXPECT_EQ(m.merged(), 5u);
    ASSERT_EQ(m.batches().size(), 3u) << "cell (0,0) one-sided, cell (0,0) two-sided, the far cell";
    int two = 0;
    for (const auto& b : m.batches()) two += b.two_sided;
    EXPECT_EQ(two, 1);
    // The three boxes are A, B and Far; the last 3 are the lone triangle's corners. The sum runs
    // over all batches, so a piece merged twice or dropped would show here.
    EXPECT_EQ(vertices(m), 3 * k_box + build_primitive(MeshShape::sphere).vertex_count() + 3);
    for (const auto& b : m.batches()) {
        ASSERT_FALSE(b.indices.empty());
        // Indices count from the start of their own batch's vertices, not from a buffer shared by
        // all batches.
        for (uint32_t i : b.indices) ASSERT_LT(i, b.vertices.size() / S);
        // Every vertex inside the batch's sphere (it is culled by it).
        for (size_t k = 0; k < b.vertices.size(); k += S)
            EXPECT_LE(distance(Vec3{b.vertices[k], b.vertices[k + 1], b.vertices[k + 2]}, b.centre), b.radius + 1e-4f);
    }
    EXPECT_TRUE(frame(s, m).empty()) << "and they stay merged while nothing changes";
}

TEST(StaticMerge, EachVertexCarriesTheWorldPlaceNormalColourBaseDarkeningAndMetal) {
    Scene s("Yard");
    GameObject& grey = piece(s, "Grey", MeshShape::box, {3, 2, 4}, {0.5f, 0.5f, 0.5f, 1});
    // A turn together with an uneven scale makes the test fail if the merge bakes only the
    // position, or applies the scale and the rotation in the wrong order.
    grey.transform().set_rotation(Quat::euler({0, 90, 0}));
    grey.transform().set_local_scale({2, 4, 1});
    // A model: its faces' own colours under the object's tint.
    auto model = std::make_shared<ModelMesh>();
    model->corners = {{0, -0.5f, 0}, {0, 0.3f, 1}, {1, -0.5f, 0}};
    // One colour for the one triangle: a model's colours go by face, so all three merged corners
    // must carry the same product with the tint.
    model->colors = {{0.5f, 1, 0.25f, 1}};
    GameObject& m1 = piece(s, "Model", MeshShape::model, {6, 0, 6}, {0.8f, 0.6f, 1, 1});
    m1.mesh->model = model;
    StaticMerge m;
    frame(s, m);
    ASSERT_TRUE(frame(s, m).empty());

    const Geometry box = build_primitive(MeshShape::box);
    bool seen_box = false, seen_model = false;
    for (const auto& b : m.batches())
        for (size_t k = 0; k < b.vertices.size(); k += S) {
            const float* v = &b.vertices[k];
            // The colour tells the two pieces apart. The model's product is (0.4, 0.6, 0.25), so
            // it cannot be taken for the grey box.
            if (v[6] == 0.5f && v[7] == 0.5f && v[8] == 0.5f) {
                // A grey box corner: find the local corner it came from.
                seen_box = true;
                bool matched = false;
                // A primitive's vertex is 6 floats, position then normal. Three faces meet at each
                // corner of the box, so the position alone would match several entries; the normal
                // picks the right one.
                for (size_t j = 0; j < box.vertices.size(); j += 6) {
                    Vec3 local{box.vertices[j], box.vertices[j + 1], box.vertices[j + 2]};
                    Vec3 w = grey.transform().transform_point(local);
                    // Rotation alone is enough here: a box's normals lie along its axes, and an
                    // uneven scale along those same axes does not tilt them.
                    Vec3 n = (grey.transform().rotation() * Vec3{box.vertices[j + 3], box.vertices[j + 4], box.vertices[j + 5]});
                    if (distance(w, {v[0], v[1], v[2]}) < 1e-4f && distance(n, {v[3], v[4], v[5]}) < 1e-4f) {
                        matched = true;
                        // The base of a unit shape is darkened by half, its top not at all.
                        EXPECT_FLOAT_EQ(v[9], local.y < 0 ? 0.5f : 1.0f);
                    }
                }
                EXPECT_TRUE(matched) << "a merged vertex that is no corner of the box in the world";
                EXPECT_FLOAT_EQ(v[10], 1.0f) << "neutral grey reads as metal";
            } else {
                seen_model = true;
                // Face colour times tint, channel by channel: 0.5 * 0.8 = 0.4, 1 * 0.6 = 0.6 and
                // 0.25 * 1 = 0.25. The channels differ, so the face does not count as metal.
                EXPECT_FLOAT_EQ(v[6], 0.5f * 0.8f);
                EXPECT_FLOAT_EQ(v[7], 1.0f * 0.6f);
                EXPECT_FLOAT_EQ(v[8], 0.25f * 1.0f);
                EXPECT_FLOAT_EQ(v[10], 0.0f);
                // Only the range is checked for a model, whose corners need not lie at the top or
                // bottom of a unit shape.
                EXPECT_GE(v[9], 0.5f);
                EXPECT_LE(v[9], 1.0f);
            }
        }
    EXPECT_TRUE(seen_box);
    EXPECT_TRUE(seen_model);
}

TEST(StaticMerge, WhatMovesSeesThroughOrIsTooLargeStaysItsOwnDraw) {
    struct Case {
        const char* name;
        std::function<void(Scene&, GameObject&)> make;
    };
    const Case cases[] = {
        {"see-through", [](Scene&, GameObject& o) { o.mesh->color.a = 0.5f; }},
        {"rigid body on its parent",
         [](Scene& s, GameObject& o) {
             // The body sits on the parent, not on the piece, so the merge has to look up the
             // hierarchy: a piece is carried along by whatever moves above it.
             GameObject& crate = s.create_object("Crate");
             crate.add_component<Rigidbody>();
             o.set_parent(&crate);
         }},
        {"an animation", [](Scene&, GameObject& o) { o.add_component<Animation>(); }},
        {"ground-sized", [](Scene&, GameObject& o) { o.transform().set_local_scale({200, 1, 200}); }},
        {"moved every frame", [](Scene&, GameObject&) {}},
    };
    for (const Case& c : cases) {
        Scene s("Yard");
        GameObject& o = piece(s, "Piece", MeshShape::box, {0, 0.5f, 0});
        c.make(s, o);
        StaticMerge m;
        // A steady piece is merged on its second frame, so four frames leave time for a wrong
        // merge to show. The moving case gets a new x before each frame and therefore never has a
        // steady one.
        for (int f = 0; f < 4; ++f) {
            if (std::string(c.name) == "moved every frame") o.transform().set_position({static_cast<float>(f), 0.5f, 0});
            EXPECT_EQ(frame(s, m), std::vector<std::string>{"Piece"}) << c.name << ", frame " << f;
        }
        EXPECT_EQ(vertices(m), 0u) << c.name;
    }
    // A skinned body is never merged either.
    Scene s("Yard");
    auto body = std::make_shared<ModelMesh>();
    body->corners = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    body->colors = {{1, 1, 1, 1}};
    // One bone number per triangle, as in the bone box test below. Having any is what makes this
    // model a skinned one; its single opaque triangle would otherwise be ordinary scenery.
    body->bones = {0};
    piece(s, "Soldier", MeshShape::model, {0, 0, 0}).mesh->model = body;
    StaticMerge m;
    frame(s, m);
    EXPECT_EQ(frame(s, m), std::vector<std::string>{"Soldier"});
}

TEST(StaticMerge, APieceSwitchedHiddenMovedRecolouredOrDestroyedLeavesItsBatchForGood) {
    struct Case {
        const char* name;
        // An empty undo marks a change that is not reverted: the piece is either still drawn or
        // gone for good.
        std::function<void(Scene&, GameObject&)> change, undo;
        bool drawn_after;  // still drawn (on its own) after the change
    };
    const Case cases[] = {
        {"switched off", [](Scene&, GameObject& o) { o.set_active(false); }, [](Scene&, GameObject& o) { o.set_active(true); },
         false},
        {"parent switched off", [](Scene&, GameObject& o) { o.parent()->set_active(false); },
         [](Scene&, GameObject& o) { o.parent()->set_active(true); }, false},
        {"hidden", [](Scene&, GameObject& o) { o.mesh->visible = false; }, [](Scene&, GameObject& o) { o.mesh->visible = true; },
         false},
        {"moved", [](Scene&, GameObject& o) { o.transform().set_position({2, 3, 2}); }, nullptr, true},
        {"parent moved", [](Scene&, GameObject& o) { o.parent()->transform().set_position({0, 1, 0}); }, nullptr, true},
        {"recoloured", [](Scene&, GameObject& o) { o.mesh->color = {1, 0, 0, 1}; }, nullptr, true},
        {"another mesh", [](Scene&, GameObject& o) { o.mesh->shape = MeshShape::cylinder; }, nullptr, true},
        {"destroyed", [](Scene& s, GameObject& o) { s.destroy(o); s.flush_destroys(); }, nullptr, false},
    };
    for (const Case& c : cases) {
        Scene s("Yard");
        GameObject& group = s.create_object("Group");
        // Both pieces hang under one group, so a change to the parent reaches Keep as well, while
        // a change to Switch must leave Keep merged.
        piece(s, "Keep", MeshShape::box, {1, 0.5f, 1}, {0.6f, 0.4f, 0.2f, 1}, &group);
        GameObject& o = piece(s, "Switch", MeshShape::box, {3, 0.5f, 1}, {0.6f, 0.4f, 0.2f, 1}, &group);
        StaticMerge m;
        frame(s, m);
        ASSERT_TRUE(frame(s, m).empty()) << c.name;
        ASSERT_EQ(vertices(m), 2 * k_box) << c.name;

        // In the last case this destroys the piece, so o must not be used afterwards; that case
        // has no undo, and the later steps go through the scene only.
        c.change(s, o);
        std::vector<std::string> own = frame(s, m);
        // The case's name decides what is expected: with "parent" in it both pieces leave the
        // batch and no vertices remain, otherwise Keep's box stays. A new case that changes the
        // group needs the word in its name.
        bool keep_merged = std::string(c.name).find("parent") == std::string::npos;
        // Checked after a single frame: the batch must already be without the piece on the frame
        // that first sees the change, or the old geometry would be drawn once more.
        EXPECT_EQ(vertices(m), keep_merged ? k_box : 0u) << c.name << ": its batch rebuilt without it";
        if (keep_merged) {
            EXPECT_EQ(own, c.drawn_after ? std::vector<std::string>{"Switch"} : std::vector<std::string>{}) << c.name;
        }
        if (c.undo) {
            c.undo(s, o);
            const std::vector<std::string> again =
                keep_merged ? std::vector<std::string>{"Switch"} : std::vector<std::string>{"Keep", "Switch"};
            EXPECT_EQ(frame(s, m), again) << c.name << ": shown again, drawn on its own";
        }
        // Three more frames without a change are more than the one steady frame a new piece needs,
        // so a piece that was allowed back in would raise the count here.
        for (int f = 0; f < 3; ++f) frame(s, m);
        EXPECT_EQ(vertices(m), keep_merged ? k_box : 0u) << c.name << ": never merged again";
    }
}

TEST(BoneBoxes, EachBonesPartLiesInItsOwnTightBox) {
    // Bone 0: a triangle; bone 2: two triangles (bone 1 has none and gets no box).
    ModelMesh m;
    // Three corners make a triangle and bones has one entry for each triangle. The last six
    // corners belong to bone 2 and span x 4 to 6, y 3 to 6 and z 5 to 7.
    m.corners = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0},  {5, 5, 5}, {6, 5, 5}, {5, 5, 7}, {4, 3, 5}, {5, 5, 5}, {5, 6, 5}};
    m.colors = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    m.bones = {0, 2, 2};
    std::vector<float> v;
    std::vector<uint32_t> idx;
    bone_boxes(m, v, idx);
    // Two boxes of 8 corners, each corner 4 floats: x, y, z and the bone's number. Six faces of
    // two triangles make the 36 indices per box.
    ASSERT_EQ(v.size(), 2u * 8 * 4);
    ASSERT_EQ(idx.size(), 2u * 36);
    for (uint32_t i : idx) ASSERT_LT(i, v.size() / 4);
    struct Want {
        float bone;
        Vec3 lo, hi;
    };
    // Bone 0's triangle lies flat in z = 0, so its box has no depth; it must still have all 8
    // corners. Small whole numbers are exact in floats, which is why the distances can be compared
    // with zero.
    for (const Want& w : {Want{0, {0, 0, 0}, {1, 2, 0}}, Want{2, {4, 3, 5}, {6, 6, 7}}}) {
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        int corners = 0;
        for (size_t k = 0; k < v.size(); k += 4) {
            if (v[k + 3] != w.bone) continue;
            ++corners;
            lo = {std::min(lo.x, v[k]), std::min(lo.y, v[k + 1]), std::min(lo.z, v[k + 2])};
            hi = {std::max(hi.x, v[k]), std::max(hi.y, v[k + 1]), std::max(hi.z, v[k + 2])};
        }
        EXPECT_EQ(corners, 8) << "bone " << w.bone;
        EXPECT_EQ(distance(lo, w.lo), 0.0f) << "bone " << w.bone;
        EXPECT_EQ(distance(hi, w.hi), 0.0f) << "bone " << w.bone;
    }
    // Every face of a box is two triangles over four distinct corners of that box.
    for (size_t t = 0; t < idx.size(); t += 3) {
        EXPECT_NE(idx[t], idx[t + 1]);
        EXPECT_NE(idx[t + 1], idx[t + 2]);
        EXPECT_EQ(v[idx[t] * 4 + 3], v[idx[t + 2] * 4 + 3]) << "a triangle spans two bones";
    }
}

TEST(StaticMerge, ANewSceneInTheSameSlotsIsMergedAfreshAndNothingOfTheOldStays) {
    StaticMerge m;
    {
        // The merge outlives this scene, so at the next frame it still has a batch built from
        // objects that no longer exist.
        Scene old("Old");
        piece(old, "A", MeshShape::box, {1, 0.5f, 1});
        frame(old, m);
        ASSERT_TRUE(frame(old, m).empty());
        ASSERT_EQ(vertices(m), k_box);
    }
    Scene next("Next");  // its first object has the index and generation A had
    piece(next, "B", MeshShape::sphere, {1, 0.5f, 1});
    // Matching index and generation must not pass B off as the piece already known: it waits out
    // its first frame like any new piece.
    EXPECT_EQ(frame(next, m), std::vector<std::string>{"B"});
    EXPECT_EQ(vertices(m), 0u) << "A's geometry left with it";
    EXPECT_TRUE(frame(next, m).empty()) << "B merged after its steady frame";
    EXPECT_EQ(vertices(m), build_primitive(MeshShape::sphere).vertex_count());
}

TEST(StaticMerge, SwitchedOffDoesNothing) {
    Scene s("Yard");
    piece(s, "A", MeshShape::box, {1, 0.5f, 1});
    StaticMerge m;
    m.set_enabled(false);
    // Two frames, because the first never merges anything and would prove nothing about the
    // switch.
    frame(s, m);
    EXPECT_EQ(frame(s, m), std::vector<std::string>{"A"});
    EXPECT_TRUE(m.batches().empty());
}

}  // namespace
}  // namespace rb::desktop

namespace rb::desktop {
namespace {

// The outward normal of a merged triangle of a box piece centred at `centre`, from its corners
// alone (not from the normals the merge carries).
Vec3 outward(const StaticMerge::Batch& b, const uint32_t* t, const Vec3& centre, Vec3& middle) {
    auto at = [&](uint32_t i) { return Vec3{b.vertices[i * S], b.vertices[i * S + 1], b.vertices[i * S + 2]}; };
    // The cross product's sign depends on the order of the corners. A box is convex, so its
    // outward normal points away from the centre, and the last line flips the result when it does
    // not. It is not scaled to unit length.
    Vec3 n = cross(at(t[1]) - at(t[0]), at(t[2]) - at(t[0]));
    middle = (at(t[0]) + at(t[1]) + at(t[2])) * (1.0f / 3);
    return dot(n, middle - centre) < 0 ? -n : n;
}

TEST(StaticMergeFacing, RunsLeftOutForAnEyeHoldNoFaceTurnedToItAndHalfAFieldOfBoxes) {
    // Boxes ahead of and to the right of the eye's column (as in the bench's field), one turned
    // a quarter, one by 30 degrees, one tilted and one mirrored.
    Scene s("Field");
    std::vector<Vec3> centres;
    for (int k = 0; k < 12; ++k) {
        // Four columns at x 2, 4.5, 7 and 9.5 and three rows at z 3, 5.5 and 8; the integer
        // division k / 4 picks the row.
        Vec3 at{2.0f + 2.5f * static_cast<float>(k % 4), 0.6f, 3.0f + 2.5f * static_cast<float>(k / 4)};
        GameObject& o = piece(s, "B" + std::to_string(k), MeshShape::box, at);
        o.transform().set_local_scale({0.8f, 1.2f, 0.8f});
        if (k == 1) o.transform().set_rotation(Quat::euler({0, 90, 0}));
        if (k == 2) o.transform().set_rotation(Quat::euler({0, 30, 0}));
        if (k == 3) o.transform().set_rotation(Quat::euler({20, 0, 10}));
        // A negative scale on one axis turns the order of every triangle's corners round, which
        // the last check of this test depends on.
        if (k == 4) o.transform().set_local_scale({-0.8f, 1.2f, 0.8f});
        centres.push_back(at);
    }
    StaticMerge m;
    frame(s, m);
    ASSERT_TRUE(frame(s, m).empty());
    ASSERT_EQ(m.batches().size(), 1u);
    const StaticMerge::Batch& b = m.batches()[0];
    ASSERT_FALSE(b.facings.empty());
    uint32_t covered = 0;
    // Each run must start where the one before ended. A gap would lose triangles, an overlap would
    // draw some twice.
    for (const auto& f : b.facings) {
        EXPECT_EQ(f.first, covered) << "the runs follow each other over all the indices";
        covered += f.count;
    }
    EXPECT_EQ(covered, b.indices.size());

    // Which piece a triangle belongs to: the nearest centre to its middle.
    auto piece_of = [&](const Vec3& middle) {
        size_t best = 0;
        for (size_t k = 1; k < centres.size(); ++k)
            if (distance(middle, centres[k]) < distance(middle, centres[best])) best = k;
        return best;
    };
    struct Eye {
        Vec3 at;
        bool half;  // every box wholly to one side of it on each axis: three faces of six hidden
    };
    // The boxes span y 0 to 1.2, and x and z from well above 0 to about 10. The first three eyes
    // lie outside those spans on all three axes; the last is at box height within the field.
    for (const Eye& eye : {Eye{{0, 8, -4}, true}, Eye{{0, -3, -4}, true}, Eye{{30, 5, 30}, true}, Eye{{6, 0.6f, 5}, false}}) {
        size_t hidden = 0, boxes_hidden = 0;
        for (const auto& f : b.facings) {
            if (!StaticMerge::faces_away(f, eye.at)) continue;
            hidden += f.count / 3;
            for (uint32_t i = f.first; i < f.first + f.count; i += 3) {
                Vec3 middle;
                // The first corner serves as well as the middle: a corner is about 0.82 from its
                // own centre, and the centres are at least 2.5 apart.
                const size_t k = piece_of(Vec3{b.vertices[b.indices[i] * S], b.vertices[b.indices[i] * S + 1],
                                               b.vertices[b.indices[i] * S + 2]});
                const Vec3 n = outward(b, &b.indices[i], centres[k], middle);
                // A positive product means the eye is on the outer side of the face; the small
                // margin allows for rounding when it is seen edge-on.
                EXPECT_LE(dot(n, eye.at - middle), 1e-5f) << "a face turned to the eye is left out, piece " << k;
                // Pieces 5 to 11 are neither turned nor mirrored. The exact total of 42 triangles
                // guards against runs too mixed to be left out, which the check above would let
                // pass.
                if (k > 4) ++boxes_hidden;
            }
        }
        if (eye.half) {
            EXPECT_EQ(boxes_hidden, 7u * 6) << "the seven plain boxes: three faces (six triangles) each hidden";
        } else {
            EXPECT_LT(hidden, b.indices.size() / 3) << "an eye among the boxes sees some of every facing";
        }
    }
    // Every merged triangle runs the same way round about the normals it carries, the mirrored
    // box's too, so the driver culls the same side of all of them.
    int agree = 0, disagree = 0;
    for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        auto at = [&](uint32_t v) { return Vec3{b.vertices[v * S], b.vertices[v * S + 1], b.vertices[v * S + 2]}; };
        auto normal = [&](uint32_t v) { return Vec3{b.vertices[v * S + 3], b.vertices[v * S + 4], b.vertices[v * S + 5]}; };
        const uint32_t* t = &b.indices[i];
        // Compares the corner order with the carried normals. Which sign comes out does not
        // matter, only that it is the same for all triangles.
        Vec3 n = cross(at(t[1]) - at(t[0]), at(t[2]) - at(t[0]));
        (dot(n, normal(t[0]) + normal(t[1]) + normal(t[2])) > 0 ? agree : disagree)++;
    }
    EXPECT_TRUE(agree == 0 || disagree == 0) << agree << " triangles one way, " << disagree << " the other";
}

TEST(StaticMergeFacing, ARunTurnsAwayOnlyWhenNoFaceWithinItsSpreadCanFaceTheEye) {
    struct Case {
        const char* name;
        Vec3 axis;
        float spread;
        Vec3 lo, hi, eye;
        bool away;
    };
    // A run may be left out only if its whole box rules out a visible face. Tops between y 0 and 1
    // seen from y 0.5 stay, because one at height 0 would face the eye; from y -1 even the lowest
    // is turned away. With a spread, an eye at (50, -1) is barely below the horizontal, so a
    // slightly leaning face could still see it.
    const Case cases[] = {
        {"tops seen from above", {0, 1, 0}, 0, {0, 0, 0}, {1, 1, 1}, {0.5f, 5, 0.5f}, false},
        {"tops seen from below", {0, 1, 0}, 0, {0, 0, 0}, {1, 1, 1}, {0.5f, -1, 0.5f}, true},
        {"tops seen from their own height", {0, 1, 0}, 0, {0, 0, 0}, {1, 1, 1}, {5, 1, 5}, false},
        {"tops from beside, below the highest", {0, 1, 0}, 0, {0, 0, 0}, {1, 1, 1}, {5, 0.5f, 5}, false},
        {"a spread cone from straight below", {0, 1, 0}, 0.5f, {0, 0, 0}, {1, 0, 1}, {0.5f, -10, 0.5f}, true},
        {"the same from far to the side", {0, 1, 0}, 0.5f, {0, 0, 0}, {1, 0, 1}, {50, -1, 0.5f}, false},
        {"faces that can face any way", {0, 1, 0}, 2, {0, 0, 0}, {1, 1, 1}, {0.5f, -10, 0.5f}, false},
        {"backs of a wall, eye in front", {0, 0, 1}, 0, {-5, 0, 10}, {5, 3, 10}, {0, 1.7f, 0}, true},
        {"fronts of the wall", {0, 0, -1}, 0, {-5, 0, 10}, {5, 3, 10}, {0, 1.7f, 0}, false},
    };
    for (const Case& c : cases) {
        StaticMerge::Facing f;
        f.axis = c.axis;
        f.spread = c.spread;
        f.lo = c.lo;
        f.hi = c.hi;
        EXPECT_EQ(StaticMerge::faces_away(f, c.eye), c.away) << c.name;
    }
}

TEST(StaticMerge, SmallPiecesAreBatchedApartFromLargeOnesInTheSameCell) {
    Scene s("Yard");
    piece(s, "Crate", MeshShape::box, {1, 0.5f, 1});
    piece(s, "Barrel", MeshShape::cylinder, {3, 0.5f, 1});
    // 8 wide and 3 high against the unit-sized crate and barrel, which puts it in the large batch
    // though it shares their cell.
    piece(s, "Wall", MeshShape::box, {5, 1.5f, 1}).transform().set_local_scale({8, 3, 0.4f});
    StaticMerge m;
    frame(s, m);
    ASSERT_TRUE(frame(s, m).empty());
    ASSERT_EQ(m.batches().size(), 2u);
    for (const auto& b : m.batches()) {
        EXPECT_EQ(b.members, b.small ? 2u : 1u);
        EXPECT_FLOAT_EQ(StaticMerge::distance_to(b, (b.lo + b.hi) * 0.5f), 0.0f) << "inside its own box";
        // The point is 3 past the box in x, level with its top and 4 short of it in z, so the
        // distance is the root of 9 + 16, which is 5.
        EXPECT_NEAR(StaticMerge::distance_to(b, Vec3{b.hi.x + 3, b.hi.y, b.lo.z - 4}), 5.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace rb::desktop
