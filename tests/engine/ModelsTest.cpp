/*
 * Checks that the shape builder makes closed meshes that face outward, and that model files become
 * such meshes or errors that give their place. The shape tests point a MeshWriter at an empty
 * ModelMesh, let it append triangles as plain runs of three corners, and measure the result with
 * volume() and inward_faces(). The model tests write YAML into a temporary content folder and go
 * through build_model(), load_model() or a whole SceneBuild, with faults gathered in an error
 * list. The last test runs the same loader over the game's own content folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/art/Shapes.h"
#include "engine/scene/Models.h"
#include "engine/scene/SceneFile.h"
#include "tests/common/TempDir.h"

namespace rb::test {
namespace {

// Volume enclosed by a mesh whose front faces run counter-clockwise seen from outside (the
// engine's axes: the plain cross product of a front face points inward). A missing face,
// or one turned the wrong way, shows as a wrong volume.
double volume(const ModelMesh& m) {
    // Each triangle forms a tetrahedron with the origin, whose signed volume is a sixth of the
    // triple product. For a closed mesh the parts outside the shape cancel, so the origin may lie
    // anywhere, even outside. The minus sign makes outward faces count as positive.
    double v = 0;
    // Written as i + 2 < size, since size - 2 would wrap round to a huge number on an empty mesh.
    for (size_t i = 0; i + 2 < m.corners.size(); i += 3)
        v -= dot(m.corners[i], cross(m.corners[i + 1], m.corners[i + 2]));
    return v / 6;
}

// Every face of a convex shape faces away from the middle of its corners.
int inward_faces(const ModelMesh& m) {
    // Corners shared by several triangles count several times, which shifts the average but keeps
    // it inside a convex shape. The mesh must not be empty, or the division below is by zero; the
    // caller asserts that first.
    Vec3 mid;
    for (const Vec3& p : m.corners) mid = mid + p;
    mid = mid * (1.0f / static_cast<float>(m.corners.size()));
    int bad = 0;
    for (size_t i = 0; i + 2 < m.corners.size(); i += 3) {
        const Vec3 &a = m.corners[i], &b = m.corners[i + 1], &c = m.corners[i + 2];
        Vec3 out = -cross(b - a, c - a), centre = (a + b + c) * (1.0f / 3);
        // A triangle without area has a zero normal and so counts as bad too.
        if (dot(out, centre - mid) <= 0) ++bad;
    }
    return bad;
}

// One row of the table below. `build` is a plain function pointer, so the lambdas there cannot
// capture anything. `volume` is that of the ideal shape; `tolerance` is the fraction of it that
// flat facets may cost. `convex` turns on the inward_faces() check, which means nothing for a
// shape with hollows.
struct ShapeCase {
    const char* name;
    void (*build)(art::MeshWriter&);
    double volume, tolerance;  // relative
    bool convex;
};

TEST(ArtShapes, ClosedOutwardFacingWithTheRightVolume) {
    const double pi = 3.14159265358979;
    // Volumes are summed from simple pieces. The bevel box is a 0.8 core (0.512), six slabs of 0.8
    // x 0.8 x 0.1, twelve edge prisms of 0.8 x 0.005 and eight corner pieces of 0.001 / 6. The
    // rounded box is a core and slabs of 4, twelve quarter cylinders making 0.75 pi, and eight
    // sphere corners making pi / 6. The capsule's height of 3 includes both caps, leaving 2 for
    // its middle. Tapers use pi * h / 3 * (R * R + R * r + r * r). A round of 64 sides loses about
    // 0.16 percent, well within 0.005.
    const ShapeCase cases[] = {
        {"box", [](art::MeshWriter& w) { w.box({1, 2, 3}); }, 6, 1e-4, true},
        {"bevel box", [](art::MeshWriter& w) { w.bevel_box({1, 1, 1}, 0.1f); }, 0.512 + 6 * 0.064 + 12 * 0.8 * 0.005 + 8 * 0.001 / 6, 1e-3, true},
        {"rounded box", [](art::MeshWriter& w) { w.rounded_box({2, 2, 2}, 0.5f, 6); }, 4 + 0.75 * pi + pi / 6, 0.01, true},
        {"sphere", [](art::MeshWriter& w) { w.sphere(1, 12); }, 4 * pi / 3, 0.01, true},
        {"capsule", [](art::MeshWriter& w) { w.capsule(0.5f, 3, 12); }, pi * 0.25 * 2 + 4 * pi / 3 * 0.125, 0.01, true},
        {"cylinder", [](art::MeshWriter& w) { w.cylinder(1, 2, 64); }, 2 * pi, 0.005, true},
        {"tapered cylinder", [](art::MeshWriter& w) { w.cylinder(1, 3, 64, 0.5f); }, pi * 3 / 3 * (1 + 0.5 + 0.25), 0.005, true},
        {"cone", [](art::MeshWriter& w) { w.cone(1, 3, 64); }, pi, 0.005, true},
        {"wedge", [](art::MeshWriter& w) { w.wedge({2, 1, 1}); }, 1, 1e-4, true},
        // An L, given clockwise: 3 x 1 plus 1 x 2 on top, 0.5 deep.
        {"extruded L",
         [](art::MeshWriter& w) { ASSERT_TRUE(w.extrude({{0, 0}, {0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}}, 0.5f)); },
         2.5, 1e-4, false},
        {"lathe", [](art::MeshWriter& w) { w.lathe({{0, 0}, {1, 0}, {1, 1}, {0.5f, 2}, {0, 2}}, 64); },
         pi * 1 + pi / 3 * (1 + 0.5 + 0.25), 0.005, false},
    };
    for (const ShapeCase& c : cases) {
        ModelMesh m;
        art::MeshWriter w(m, Color{}, art::Placement{});
        c.build(w);
        // Fatal, since the checks below need at least one triangle.
        ASSERT_GT(m.triangle_count(), 0u) << c.name;
        EXPECT_EQ(m.corners.size(), 3 * m.triangle_count()) << c.name;
        EXPECT_NEAR(volume(m), c.volume, c.volume * c.tolerance) << c.name;
        if (c.convex) {
            EXPECT_EQ(inward_faces(m), 0) << c.name;
        }
    }
}

TEST(ArtShapes, LowPolyCountsAndPlacement) {
    ModelMesh m;
    art::MeshWriter bevel(m, Color{}, art::Placement{});
    bevel.bevel_box({1, 1, 1}, 0.1f);
    EXPECT_EQ(m.triangle_count(), 6 * 2 + 12 * 2 + 8 * 1u);  // faces, edge cuts, corner cuts
    ModelMesh b;
    art::MeshWriter box(b, Color{}, art::Placement{});
    box.box({1, 1, 1});
    EXPECT_EQ(b.triangle_count(), 12u);

    // A turned, scaled and moved part keeps facing out; its volume scales with it.
    ModelMesh p;
    // Turning and moving keep the volume and the scale of 2 along one axis doubles it, so pi *
    // 0.25 becomes about 1.571; the 48 flat sides cost less than 0.005 of that.
    art::Placement where{{5, 0, 0}, Quat::euler({30, 45, 10}), {2, 1, 1}};
    art::MeshWriter placed(p, Color{0.1f, 0.2f, 0.3f, 1}, where);
    placed.cylinder(0.5f, 1, 48);
    // The bounds are worked out here from the finished corners, before min and max are read.
    art::update_bounds(p);
    EXPECT_NEAR(volume(p), 2 * 3.14159265 * 0.25, 0.02);
    // Scaled, no corner lies further than about 1.12 from the centre at x = 5, so these limits
    // hold whichever way the part is turned.
    EXPECT_GT(p.min.x, 3.5f);
    EXPECT_LT(p.max.x, 6.5f);
    EXPECT_EQ(p.colors.front(), (Color{0.1f, 0.2f, 0.3f, 1}));

    // Two points enclose no area, so extrude() refuses them and returns false.
    EXPECT_FALSE(placed.extrude({{0, 0}, {1, 0}}, 1));
}

// Gives each test a content folder of its own with a palette in it. `dir_` must stay declared
// before `root_`, which is built from its path.
class ModelFiles : public testing::Test {
protected:
    void SetUp() override {
        // A file stream does not create folders, so models/ has to exist before a test writes into
        // it.
        std::filesystem::create_directories(dir_.path() / "models");
        // One colour is given as numbers and one as hex, so both forms are read by the tests.
        write("palette.yaml", "format: 1\ncolors:\n  olive: [0.36, 0.4, 0.24]\n  brass: \"#c79e47\"\n");
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything loads it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_.path() / rel) << text; }
    TempDir dir_;
    ContentRoot root_{dir_.path()};
};

TEST_F(ModelFiles, PartsMergeWithTheirOwnColoursAndIncludedModels) {
    write("models/Barrel.yaml", "format: 1\nparts:\n  - {shape: cylinder, radius: 0.1, height: 1, segments: 6, color: brass}\n");
    std::vector<LoadError> errors;
    auto m = build_model(root_,
                         "format: 1\nparts:\n"
                         "  - {shape: box, size: [1, 1, 1], color: olive}\n"
                         "  - {model: Barrel, position: [0, 0, 2], rotation: [90, 0, 0]}\n",
                         "gun.yaml", errors);
    ASSERT_TRUE(m) << (errors.empty() ? "" : errors[0].str());
    // Each of the six segments gives two triangles for its side and one for each cap, so the
    // barrel has 24 and the whole model 36.
    ASSERT_EQ(m->triangle_count(), 12u + 6 * 4);  // box + cylinder (two caps, a side of quads)
    EXPECT_NEAR(m->colors.front().r, 0.36f, 1e-6);
    // Parts are merged in the order of the file, so the last corner belongs to the barrel and
    // keeps the brass of its own file: 0xc7 is 199, or about 0.78.
    EXPECT_NEAR(m->colors.back().r, 0xc7 / 255.0f, 1e-6);
    // The barrel is 1 long and centred on its position, so at z = 2 it ends at 2.5.
    EXPECT_NEAR(m->max.z, 2.5f, 1e-4);  // the barrel turned to lie along Z

    // The library builds a file once and hands out the same mesh.
    auto a = load_model(root_, "Barrel", errors), b = load_model(root_, "Barrel", errors);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->name, "Barrel");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ModelFiles, FaultsAreReportedWithTheirPlace) {
    // Includes itself, so the loader has to notice the cycle instead of following it for ever.
    write("models/Loop.yaml", "format: 1\nparts:\n  - {model: Loop}\n");
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"format: 1\nparts:\n  - {shape: blob}\n", "m.yaml:3:13: unknown shape \"blob\""},
        {"format: 1\nparts:\n  - {shape: box, color: mauve}\n", "m.yaml:3:25: color: \"mauve\" is not in the palette"},
        {"format: 1\nparts:\n  - {shape: box, size: [1, 2]}\n", "m.yaml:3:24: size: expected [x, y, z]"},
        {"format: 1\nparts:\n  - {shape: sphere, segments: 900}\n", "m.yaml:3:31: segments: expected a number from 1 to 32"},
        {"format: 1\nparts:\n  - {shape: box, sise: [1, 1, 1]}\n", "m.yaml:3:18: unknown part key \"sise\""},
        {"format: 1\nparts:\n  - {model: Nope}\n", "m.yaml:3:13: no model \"Nope\""},
        {"format: 1\nparts:\n  - {model: Loop}\n", "models/Loop.yaml:3:13: model \"Loop\" includes itself"},
        {"format: 2\nparts: []\n", "m.yaml:1:9: unsupported format"},
        {"format: 1\nparts:\n  - {shape: extrude, outline: [[0, 0], [1, 0]]}\n",
         "m.yaml:3:31: outline: expected a polygon that does not cross itself"},
    };
    // Places are file:line:column, counted from 1, and point at the faulty value, or at the key
    // when the key itself is unknown. The cycle is reported in Loop.yaml, where the include
    // stands, not in the text that led there. The wanted message is searched for in all errors
    // together, so others may be reported beside it.
    for (const Case& c : cases) {
        std::vector<LoadError> errors;
        EXPECT_FALSE(build_model(root_, c.text, "m.yaml", errors)) << c.text;
        std::string all;
        for (auto& e : errors) all += e.str() + "\n";
        EXPECT_NE(all.find(c.error), std::string::npos) << "wanted " << c.error << "\ngot " << all;
    }
}

TEST_F(ModelFiles, SceneObjectsShareTheModelAndAMissingOneIsAnError) {
    write("models/Crate.yaml", "format: 1\nparts:\n  - {shape: bevel_box, size: [1, 1, 1], bevel: 0.05, color: olive}\n");
    const char* yaml =
        "format: 1\nobjects:\n"
        "  - {name: A, mesh: {model: Crate}}\n"
        "  - {name: B, mesh: {model: Crate, color: [1, 0.5, 0.5]}}\n";
    SceneBuild b(root_, "T", yaml, "t.yaml");
    while (!b.step(1000)) {
    }
    ASSERT_TRUE(b.ok()) << b.errors()[0].str();
    auto scene = b.take();
    GameObject *a = scene->find("A"), *bb = scene->find("B");
    ASSERT_TRUE(a && bb && a->mesh && bb->mesh);
    EXPECT_EQ(a->mesh->shape, MeshShape::model);
    ASSERT_TRUE(a->mesh->model);
    // Both objects point at one mesh. B's colour is kept on the object, so a tint needs no second
    // copy; its alpha, left out in the YAML, becomes 1.
    EXPECT_EQ(a->mesh->model.get(), bb->mesh->model.get());
    EXPECT_EQ(bb->mesh->color, (Color{1, 0.5f, 0.5f, 1}));

    SceneBuild bad(root_, "T", "format: 1\nobjects:\n  - {name: A, mesh: {model: Ghost}}\n", "t.yaml");
    while (!bad.step(1000)) {
    }
    // Fatal, because errors()[0] below needs an error to exist. The model's absence fails the
    // build, and the place given is that of its name in the scene text.
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.errors()[0].str().find("t.yaml:3:29: model \"Ghost\" cannot be built"), std::string::npos)
        << bad.errors()[0].str();
}

TEST_F(ModelFiles, CoarserDetailLevelsTurnFewerSegmentsAndLeaveOutSmallParts) {
    // A chest, a head, a barrel, on the chest an 11 cm pouch, a 5 cm buckle and a 3 cm eye.
    write("models/Kit.yaml",
          "format: 1\nparts:\n"
          "  - {shape: rounded_box, size: [0.4, 0.5, 0.3], radius: 0.07, segments: 2, color: olive}\n"
          "  - {shape: bevel_box, size: [0.3, 0.3, 0.3], bevel: 0.03, position: [0, 0.5, 0], color: olive}\n"
          "  - {shape: cylinder, radius: 0.05, height: 0.6, segments: 12, position: [0, 0, 0.5], color: brass}\n"
          "  - {shape: box, size: [0.11, 0.07, 0.07], position: [0, 0, 0.2], color: olive}\n"
          "  - {shape: box, size: [0.05, 0.05, 0.05], position: [-0.1, 0, 0.2], color: olive}\n"
          "  - {shape: box, size: [0.03, 0.03, 0.01], position: [0.1, 0.1, 0.15], color: brass}\n");
    // Builds one shape alone and counts its triangles, so the table below follows the writer's own
    // counts for the rounded and bevelled boxes.
    auto triangles = [](auto&& write) {
        ModelMesh m;
        art::MeshWriter w(m, Color{}, art::Placement{});
        write(w);
        return m.triangle_count();
    };
    const size_t rounded2 = triangles([](art::MeshWriter& w) { w.rounded_box({0.4f, 0.5f, 0.3f}, 0.07f, 2); });
    const size_t rounded1 = triangles([](art::MeshWriter& w) { w.rounded_box({0.4f, 0.5f, 0.3f}, 0.07f, 1); });
    const size_t bevel = triangles([](art::MeshWriter& w) { w.bevel_box({0.3f, 0.3f, 0.3f}, 0.03f); });
    // What each level should keep, finest first. All fields are triangle counts except
    // barrel_sides, which is the number of sides; each side costs four triangles, two along the
    // barrel and one in each cap. A part left out counts 0. The coarsest level therefore has 12 +
    // 12 + 4 * 4 = 40 triangles.
    struct Level {
        size_t chest, head, barrel_sides, pouch, buckle, eye;
    } levels[] = {
        {rounded2, bevel, 12, 12, 12, 12},  // as written
        {rounded1, bevel, 8, 12, 12, 12},   // one segment a quarter, at most 8 round
        {rounded1, 12, 6, 12, 0, 0},        // the 3 cm bevel plain, at most 6 round, the buckle and eye left out
        {12, 12, 4, 0, 0, 0},               // every box plain, at most 4 round, the 11 cm pouch left out too
    };
    std::vector<LoadError> errors;
    auto full = load_model(root_, "Kit", errors);
    ASSERT_TRUE(full);
    // The error list is shared by all levels and has to stay empty, so a fault in one would show
    // up in every later check as well.
    for (int d = 0; d < k_model_details; ++d) {
        const Level& l = levels[d];
        auto m = load_model(root_, "Kit", errors, d);
        ASSERT_TRUE(m && errors.empty()) << d;
        EXPECT_EQ(m->triangle_count(), l.chest + l.head + 4 * l.barrel_sides + l.pouch + l.buckle + l.eye) << "detail " << d;
        EXPECT_EQ(load_model(root_, "Kit", errors, d).get(), m.get()) << "built once per level";
        if (d > 0) {
            EXPECT_NE(m.get(), full.get());
        }
        // The same outline: the parts that stay fill the same box (the barrel's fewer sides
        // stay inside its round).
        for (int k = 0; k < 3; ++k) {
            // The box is set by the chest, the head and the far end of the barrel at z = 0.8. The
            // pouch, buckle and eye lie within it, so leaving them out must not change it.
            EXPECT_NEAR((&m->min.x)[k], (&full->min.x)[k], 0.01f) << "detail " << d << " axis " << k;
            EXPECT_NEAR((&m->max.x)[k], (&full->max.x)[k], 0.01f) << "detail " << d << " axis " << k;
        }
        EXPECT_NEAR(volume(*m), volume(*full), volume(*full) * 0.05) << "detail " << d;
    }
    // Out of range is the nearest level.
    EXPECT_EQ(load_model(root_, "Kit", errors, 7).get(), load_model(root_, "Kit", errors, k_model_details - 1).get());
    // `full` was loaded without naming a level, so this also shows that the default is the finest
    // one.
    EXPECT_EQ(load_model(root_, "Kit", errors, -1).get(), full.get());
}

// Every model the game ships builds without a fault.
TEST(ShippedModels, EveryModelBuilds) {
    // Without the variable the content folder is looked for under the current directory, so the
    // test then has to run from the source root.
    const char* src = std::getenv("RB_SOURCE_DIR");
    ContentRoot root(std::string(src ? src : ".") + "/content");
    auto names = model_names(root);
    // With no names the loop below would check nothing and pass.
    EXPECT_FALSE(names.empty());
    for (const std::string& n : names) {
        std::vector<LoadError> errors;
        auto m = load_model(root, n, errors);
        // Not fatal, so one broken model does not hide faults in the next; the coarser levels are
        // then skipped because `m` is null.
        EXPECT_TRUE(m && errors.empty()) << n << ": " << (errors.empty() ? "" : errors[0].str());
        if (m) {
            EXPECT_GT(m->triangle_count(), 0u) << n;
        }
        // Its coarser levels build too, each no finer than the one before.
        for (int d = 1; m && d < k_model_details; ++d) {
            auto c = load_model(root, n, errors, d);
            ASSERT_TRUE(c && errors.empty()) << n << " at detail " << d;
            EXPECT_LE(c->triangle_count(), m->triangle_count()) << n << " at detail " << d;
            // Moves the comparison on, so each level is measured against its neighbour and not
            // just against the finest.
            m = c;
        }
    }
}

}  // namespace
}  // namespace rb::test
