// Physics in a level-sized scene: 200 static boxes, 30 dynamic bodies, 20 triggers.
//
// BM_Raycast and BM_Step go through the public calls, so they include the sync that brings
// Bullet up to date with the scene before every query and step. BM_Sync times that sync
// alone (the dirty check over every collider when nothing moved), with and without a crowd
// of objects that have no collider (UI, empties), to show what the scan over the scene costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/World.h"

namespace rb {
namespace {

struct Level {
    Scene* scene = nullptr;
    std::vector<Rigidbody*> bodies;
    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    // The scene must not outlive main(): its objects' handle pools are statics too.
    ~Level() {
        Engine::get().reset();
        Physics::reset();
    }
};

ColliderData box_collider(const Vec3& size, bool trigger) {
    ColliderData c;
    c.shape = ColliderShape::box;
    c.size = size;
    c.trigger = trigger;
    return c;
}

// The same level every run: a 20 x 10 grid of crates, balls dropped over them, trigger zones
// in between. `empties` objects without colliders stand for the rest of a real scene.
void make_level(Level& l, int empties = 0) {
    Log::set_echo(false);
    Engine::get().reset();
    Physics::reset();
    Physics::register_components();
    Engine::get().set_scene(std::make_unique<Scene>("Bench"));
    l.scene = Engine::get().scene();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    GameObject& ground = l.scene->create_object("Ground");
    ground.collider = box_collider({70, 1, 40}, false);
    ground.transform().set_position({30, -0.5f, 15});
    for (int i = 0; i < 199; ++i) {
        GameObject& o = l.scene->create_object("Crate" + std::to_string(i));
        float s = 1 + u(rng);
        o.collider = box_collider({s, s, s}, false);
        o.transform().set_position({(i % 20) * 3.0f, s / 2, (i / 20) * 3.0f});
        o.transform().set_euler_angles({0, u(rng) * 90, 0});
    }
    for (int i = 0; i < 30; ++i) {
        GameObject& o = l.scene->create_object("Ball" + std::to_string(i));
        ColliderData c;
        c.shape = ColliderShape::sphere;
        c.radius = 0.4f;
        o.collider = c;
        o.transform().set_position({u(rng) * 57, 3 + u(rng) * 3, u(rng) * 27});
        l.bodies.push_back(&o.add_component<Rigidbody>());
    }
    for (int i = 0; i < 20; ++i) {
        GameObject& o = l.scene->create_object("Zone" + std::to_string(i));
        o.collider = box_collider({2, 2, 2}, true);
        o.transform().set_position({1.5f + (i % 10) * 6.0f, 1, 1.5f + (i / 10) * 12.0f});
    }
    for (int i = 0; i < empties; ++i) l.scene->create_object("Empty" + std::to_string(i));
}

void BM_Raycast(benchmark::State& state) {
    Level l;
    make_level(l);
    for (int i = 0; i < 200; ++i) Physics::system().fixed_step(*l.scene);  // let the balls settle
    // Rays across the field at chest height, as aiming and line-of-sight checks cast them.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<std::pair<Vec3, Vec3>> rays;
    for (int i = 0; i < 256; ++i)
        rays.push_back({{30 + u(rng) * 25, 1.2f, 15 + u(rng) * 12}, Vec3{u(rng), u(rng) * 0.1f, u(rng)}.normalized()});
    size_t k = 0, hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        auto& [o, d] = rays[k++ & 255];
        hits += Physics::raycast(o, d, 50, hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast);

// One fixed step. Arg 1: the balls are kept awake and moving (dropped again every 100
// steps); arg 0: they have come to rest and sleep, the usual state of props in a level.
void BM_Step(benchmark::State& state) {
    Level l;
    make_level(l);
    const bool awake = state.range(0) == 1;
    std::vector<Vec3> start;
    for (Rigidbody* b : l.bodies) start.push_back(b->transform().position());
    if (!awake)
        for (int i = 0; i < 400; ++i) Physics::system().fixed_step(*l.scene);
    int n = 0;
    for (auto _ : state) {
        if (awake && ++n % 100 == 0) {
            state.PauseTiming();
            for (size_t i = 0; i < l.bodies.size(); ++i) l.bodies[i]->transform().set_position(start[i]);
            state.ResumeTiming();
        }
        Physics::system().fixed_step(*l.scene);
    }
    int sleeping = 0;
    for (Rigidbody* b : l.bodies) sleeping += b->sleeping();
    state.counters["sleeping"] = sleeping;
}
BENCHMARK(BM_Step)->Arg(1)->Arg(0);

// The sync alone when nothing changed: Arg = objects without a collider in the scene.
void BM_Sync(benchmark::State& state) {
    Level l;
    make_level(l, static_cast<int>(state.range(0)));
    const std::unordered_set<uint64_t> none;
    physics::World world(*l.scene, Physics::gravity(), none);
    world.sync();
    for (auto _ : state) world.sync();
    state.counters["bodies"] = static_cast<double>(world.body_count());
}
BENCHMARK(BM_Sync)->Arg(0)->Arg(1000);

// A level of 20,000 static colliders (a 100 x 200 field of crates on a floor) with 30 balls
// bouncing over it. Arg 0: one fixed step of the engine (its sync with the scene, Bullet's
// step, the write-back and the trigger report); arg 1: Bullet's own step of the same world,
// built directly, as the yardstick. Static pieces should cost the engine nothing per step.
constexpr int k_static_rows = 100, k_static_cols = 200;

void BM_StaticWorld(benchmark::State& state) {
    const bool raw = state.range(0) == 1;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    auto crate_at = [](int i) { return Vec3{(i % k_static_cols) * 2.0f, 0.5f, (i / k_static_cols) * 2.0f}; };
    std::vector<Vec3> balls;
    for (int i = 0; i < 30; ++i) balls.push_back({u(rng) * 380, 2 + u(rng) * 4, u(rng) * 180});
    const int n = k_static_rows * k_static_cols;
    if (!raw) {
        Level l;
        Log::set_echo(false);
        Engine::get().reset();
        Physics::reset();
        Physics::register_components();
        Engine::get().set_scene(std::make_unique<Scene>("Bench"));
        l.scene = Engine::get().scene();
        for (int i = 0; i < n; ++i) {
            GameObject& o = l.scene->create_object("Piece");
            o.collider = box_collider({1, 1, 1}, false);
            o.transform().set_position(crate_at(i));
        }
        std::vector<Rigidbody*> bodies;
        for (const Vec3& p : balls) {
            GameObject& o = l.scene->create_object("Ball");
            ColliderData c;
            c.shape = ColliderShape::sphere;
            c.radius = 0.4f;
            o.collider = c;
            o.transform().set_position(p);
            bodies.push_back(&o.add_component<Rigidbody>());
        }
        Physics::system().fixed_step(*l.scene);
        int k = 0;
        for (auto _ : state) {
            if (++k % 100 == 0) {
                state.PauseTiming();
                for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->transform().set_position(balls[i]);
                state.ResumeTiming();
            }
            Physics::system().fixed_step(*l.scene);
        }
    } else {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setForceUpdateAllAabbs(false);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        btSphereShape ball(0.4f);
        std::vector<std::unique_ptr<btCollisionObject>> statics;
        for (int i = 0; i < n; ++i) {
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(&box);
            co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            co->setActivationState(ISLAND_SLEEPING);
            btTransform t;
            t.setIdentity();
            const Vec3 p = crate_at(i);
            t.setOrigin({p.x, p.y, p.z});
            co->setWorldTransform(t);
            world.addCollisionObject(co.get());
            statics.push_back(std::move(co));
        }
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        btVector3 inertia;
        ball.calculateLocalInertia(1, inertia);
        for (const Vec3& p : balls) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ball, inertia);
            auto b = std::make_unique<btRigidBody>(info);
            btTransform t;
            t.setIdentity();
            t.setOrigin({p.x, p.y, p.z});
            b->setWorldTransform(t);
            world.addRigidBody(b.get());
            bodies.push_back(std::move(b));
        }
        const float dt = 1.0f / 50;
        world.stepSimulation(dt, 0, dt);
        int k = 0;
        for (auto _ : state) {
            if (++k % 100 == 0) {
                state.PauseTiming();
                for (size_t i = 0; i < bodies.size(); ++i) {
                    btTransform t;
                    t.setIdentity();
                    t.setOrigin({balls[i].x, balls[i].y, balls[i].z});
                    bodies[i]->setWorldTransform(t);
                    bodies[i]->activate(true);
                }
                state.ResumeTiming();
            }
            world.stepSimulation(dt, 0, dt);
        }
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& co : statics) world.removeCollisionObject(co.get());
    }
    state.counters["static_colliders"] = n;
}
BENCHMARK(BM_StaticWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rb

BENCHMARK_MAIN();
