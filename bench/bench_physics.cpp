// Cost of one physics step through the engine's physics world (transform syncing,
// events, car controllers) against the same bodies stepped on bare Bullet in the
// same run. Prints the ratio; the target is at most 1.25.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

constexpr int kBodies = 100, kTriggers = 10, kCars = 20, kSubsteps = 4, kWarmup = 100;
constexpr float kStep = 0.02f;

Vec3 bodyPos(int i) { return {float(i % 10) * 3.0f - 15, 0.5f + float(i % 3) * 2.0f, float(i / 10) * 3.0f - 15}; }
Vec3 triggerPos(int i) { return {float(i) * 3.0f - 15, 1.5f, -15 + float(i % 4) * 3.0f}; }
Vec3 carPos(int i) { return {float(i % 5) * 12.0f - 24, 0.9f, 40 + float(i / 5) * 12.0f}; }
float carSteer(int i, long step) { return std::sin(float(step) * 0.01f + float(i)); }

// ---- through the engine -------------------------------------------------------------

struct EngineScene {
    tctest::TestEngine t;
    std::vector<CarController*> cars;
    long step = 0;

    EngineScene() {
        Scene& s = *t.scene;
        auto& g = s.createObject("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().size = {400, 1, 400};
        for (int i = 0; i < kBodies; ++i) {
            auto& o = s.createObject("Body" + std::to_string(i));
            o.transform().setPosition(bodyPos(i));
            o.addComponent<Rigidbody>().setMass(10);
            o.addComponent<BoxCollider>();
        }
        for (int i = 0; i < kTriggers; ++i) {
            auto& o = s.createObject("Zone" + std::to_string(i));
            o.transform().setPosition(triggerPos(i));
            auto& c = o.addComponent<BoxCollider>();
            c.size = {6, 3, 6};
            c.isTrigger = true;
        }
        for (int i = 0; i < kCars; ++i) {
            auto& car = s.createObject("Car" + std::to_string(i));
            car.transform().setPosition(carPos(i));
            car.addComponent<Rigidbody>().setMass(1500);
            auto& chassis = car.addComponent<BoxCollider>();
            chassis.size = {1.8f, 0.6f, 3.8f};
            chassis.center = {0, 0.45f, 0};
            auto& cc = car.addComponent<CarController>();
            cc.keyboard = false;
            cars.push_back(&cc);
            for (int w = 0; w < 4; ++w) {
                auto& wo = s.createObject("Wheel" + std::to_string(w), &car);
                wo.transform().setLocalPosition({w % 2 ? 0.8f : -0.8f, 0, w < 2 ? 1.3f : -1.3f});
                auto& wheel = wo.addComponent<Wheel>();
                wheel.radius = 0.4f;
                wheel.suspensionRest = 0.3f;
                wheel.steered = w < 2;
                wheel.powered = w >= 2;
            }
        }
        t.start();
        t.scene->system<PhysicsWorld>().setSubsteps(kSubsteps);
        t.engine.frame(0);  // onStart
        for (int i = 0; i < kWarmup; ++i) stepOnce();
    }

    void stepOnce() {
        for (size_t i = 0; i < cars.size(); ++i) cars[i]->setInput(0.5f, carSteer(int(i), step), false);
        t.scene->runPhysicsStep(kStep);
        ++step;
    }
};

// ---- bare Bullet ----------------------------------------------------------------------

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    long step = 0;

    btRigidBody* body(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto b = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = b.get();
        if (mass > 0) raw->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(raw);
        objects.push_back(std::move(b));
        return raw;
    }

    btCollisionShape* keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        body(keep(new btBoxShape(btVector3(200, 0.5f, 200))), 0, btVector3(0, -0.5f, 0));
        auto* cube = keep(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
        for (int i = 0; i < kBodies; ++i) {
            auto* compound = static_cast<btCompoundShape*>(keep(new btCompoundShape()));
            compound->addChildShape(btTransform::getIdentity(), cube);
            Vec3 p = bodyPos(i);
            body(compound, 10, btVector3(p.x, p.y, p.z));
        }
        auto* zone = keep(new btBoxShape(btVector3(3, 1.5f, 3)));
        for (int i = 0; i < kTriggers; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(zone);
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            Vec3 p = triggerPos(i);
            o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            objects.push_back(std::move(o));
        }
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        auto* chassisBox = keep(new btBoxShape(btVector3(0.9f, 0.3f, 1.9f)));
        for (int i = 0; i < kCars; ++i) {
            auto* compound = static_cast<btCompoundShape*>(keep(new btCompoundShape()));
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, 0)), chassisBox);
            Vec3 p = carPos(i);
            btRigidBody* chassis = body(compound, 1500, btVector3(p.x, p.y, p.z));
            auto v = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
            v->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                btVector3 at(w % 2 ? 0.8f : -0.8f, 0.3f, w < 2 ? 1.3f : -1.3f);
                btWheelInfo& info = v->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.4f, tuning, w < 2);
                info.m_suspensionStiffness = 30;
                info.m_wheelsDampingCompression = 4.4f;
                info.m_wheelsDampingRelaxation = 4.4f;
                info.m_frictionSlip = 2.5f;
                info.m_rollInfluence = 0.1f;
                info.m_maxSuspensionTravelCm = 30;
                info.m_maxSuspensionForce = 1500 * 9.81f * 6;
            }
            world.addAction(v.get());
            vehicles.push_back(std::move(v));
        }
        for (int i = 0; i < kWarmup; ++i) stepOnce();
    }

    ~BareScene() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    void stepOnce() {
        for (size_t i = 0; i < vehicles.size(); ++i) {
            btRaycastVehicle& v = *vehicles[i];
            float steer = carSteer(int(i), step) * 0.5f;
            for (int w = 0; w < 4; ++w) {
                v.applyEngineForce(w >= 2 ? 0.5f * 2500 / 0.4f / 2 : 0, w);
                if (w < 2) v.setSteeringValue(steer, w);
            }
        }
        const btScalar h = kStep / kSubsteps;
        for (int i = 0; i < kSubsteps; ++i) world.stepSimulation(h, 0, h);
        ++step;
    }
};

void BM_StepThroughEngine(benchmark::State& state) {
    EngineScene scene;
    for (auto _ : state) scene.stepOnce();
    state.counters["bodies"] = double(scene.t.scene->system<PhysicsWorld>().bodyCount());
}

void BM_StepBareBullet(benchmark::State& state) {
    BareScene scene;
    for (auto _ : state) scene.stepOnce();
    state.counters["objects"] = double(scene.world.getNumCollisionObjects());
}

BENCHMARK(BM_StepThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBareBullet)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.perIteration.find("BM_StepThroughEngine");
    auto bare = reporter.perIteration.find("BM_StepBareBullet");
    if (ours != reporter.perIteration.end() && bare != reporter.perIteration.end() && bare->second > 0)
        std::printf("physics step, engine layer / bare Bullet: %.3f (target at most 1.25)\n", ours->second / bare->second);
    benchmark::Shutdown();
    return 0;
}
