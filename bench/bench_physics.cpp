// Cost of one physics step through the engine's physics world (transform syncing,
// events, car controllers) against the same bodies stepped on bare Bullet in the
// same run, three ways:
// - like for like: at the game's own substep count, Bullet given the shortcuts the
//   engine's step takes (the same dynamics world with its narrowed walks and islands,
//   the dispatcher that narrowphases trigger pairs in the last substep only, the
//   box-box trigger test, the collision groups, the broadphase's prediction), and the
//   cars driven as the game drives them: once per step a ray per wheel with Bullet's
//   own ray test, the car controller's spring, tyre, drivetrain and drag formulas, and
//   the forces they give held over the substeps on the btRigidBody, so that the ratio
//   is the cost of the engine's layer;
// - the same, but the bare cars are Bullet's raycast vehicle (rays cast in the first
//   substep and met as planes in the later ones): a different car model, so the ratio
//   there is partly the difference of the models;
// - the first comparison: four substeps, Bullet without any of those shortcuts and
//   with the raycast vehicle casting in every substep (what the ratio there measures
//   is mostly the shortcuts).
//
//   bench_physics [Google Benchmark flags]
//   bench_physics --count CASE STEPS    steps one case, counting only the steps under
//                                       valgrind --tool=callgrind --instr-atstart=no;
//                                       CASE: engine, bare-same, bare-same-rv,
//                                       engine-4, bare-4
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/StepDispatcher.h"
#include "engine/physics/StepWorld.h"
#include "packages/vehicle/CarController.h"
#include "packages/vehicle/Drivetrain.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Both scenes are built from these counts, so a change here alters the two sides of a ratio alike.
// The warm-up steps run inside each scene's constructor and are never part of a measured loop.
constexpr int kBodies = 100, kTriggers = 10, kCars = 20, kFirstSubsteps = 4, kWarmup = 100;

// The substeps the game's physics world runs (a new world's own count).
int gameSubsteps() {
    // Builds a throwaway engine on the first call only; the static keeps its answer, so later
    // calls cost nothing and every case gets the same count.
    static const int n = [] {
        tctest::TestEngine t;
        return t.scene->system<PhysicsWorld>().substeps();
    }();
    return n;
}
// Simulated seconds per step. The engine is handed the whole step, while the bare scene divides it
// by its substeps itself.
constexpr float kStep = 0.02f;

// Ten columns by ten rows, 3 apart, at three heights. Both i / 10 here and i / 5 for the cars are
// meant as integer division. Body 37 stands at x = 7 * 3 - 15 = 6, y = 0.5 + 1 * 2 = 2.5, z = 3 *
// 3 - 15 = -6.
Vec3 bodyPos(int i) { return {float(i % 10) * 3.0f - 15, 0.5f + float(i % 3) * 2.0f, float(i / 10) * 3.0f - 15}; }
// The zones lie among the bodies, so trigger pairs exist from the start. They are 6 wide but only
// 3 apart in x, so neighbours can overlap each other too.
Vec3 triggerPos(int i) { return {float(i) * 3.0f - 15, 1.5f, -15 + float(i % 4) * 3.0f}; }
// The cars start at z = 40, well past the last row of bodies at z = 12, so the two groups begin
// apart. Car 7 stands at x = 2 * 12 - 24 = 0, z = 40 + 12 = 52.
Vec3 carPos(int i) { return {float(i % 5) * 12.0f - 24, 0.9f, 40 + float(i / 5) * 12.0f}; }
// Depends on the step number and not on any clock, so both scenes steer alike at the same step.
// Adding i shifts the phase, which keeps the cars from all turning together.
float carSteer(int i, long step) { return std::sin(float(step) * 0.01f + float(i)); }

// ---- through the engine -------------------------------------------------------------

struct EngineScene {
    tctest::TestEngine t;
    // Borrowed pointers to components that the scene in t owns.
    std::vector<CarController*> cars;
    // Counts the warm-up as well, so the first measured step steers with step 100.
    long step = 0;

    // The order matters: objects first, then the start and the substep count, and the warm-up
    // last, so that measuring begins with everything built and already moving.
    explicit EngineScene(int substeps) {
        Scene& s = *t.scene;
        auto& g = s.createObject("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        // One unit thick and centred at -0.5, which puts the top face at y = 0, where the heights
        // in bodyPos and carPos expect it.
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
            // The box reaches down to 0.45 - 0.3 = 0.15 above the car's origin, which leaves the
            // space below it to the wheels.
            chassis.center = {0, 0.45f, 0};
            auto& cc = car.addComponent<CarController>();
            cc.keyboard = false;
            cars.push_back(&cc);
            for (int w = 0; w < 4; ++w) {
                auto& wo = s.createObject("Wheel" + std::to_string(w), &car);
                // Wheels 0 and 1 are in front (z = 1.3) and steer, 2 and 3 are behind and drive;
                // even numbers are at negative x. BareCar::local and the raycast vehicle's mounts
                // repeat this layout and must change with it.
                wo.transform().setLocalPosition({w % 2 ? 0.8f : -0.8f, 0, w < 2 ? 1.3f : -1.3f});
                auto& wheel = wo.addComponent<Wheel>();
                wheel.radius = 0.4f;
                wheel.suspensionRest = 0.3f;
                wheel.steered = w < 2;
                wheel.powered = w >= 2;
            }
        }
        t.start();
        t.scene->system<PhysicsWorld>().setSubsteps(substeps);
        t.engine.frame(0);  // onStart
        for (int i = 0; i < kWarmup; ++i) stepOnce();
    }

    // Runs the physics step directly and not a whole frame, so no other frame work enters the
    // figure. The input is set first because the step consumes it.
    void stepOnce() {
        for (size_t i = 0; i < cars.size(); ++i) cars[i]->setInput(0.5f, carSteer(int(i), step), false);
        t.scene->runPhysicsStep(kStep);
        ++step;
    }
};

// ---- bare Bullet ----------------------------------------------------------------------

// Wheel rays as the game's car casts them when `once` is set: through the world for
// each wheel in a step's first substep; in its later substeps a wheel that stood on
// static ground then meets the plane of that contact. Otherwise every cast is real.
struct BareWheelRaycaster : btVehicleRaycaster {
    // Neither pointer is owned. Both must be set before the first cast.
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* self = nullptr;
    bool once = false;
    // Points at the owning BareScene's flag, so a change of substep is seen here without a call.
    // It is read only when `once` is set.
    const bool* firstSubstep = nullptr;
    struct Contact {
        const btCollisionObject* object = nullptr;
        btVector3 point, normal;
    };
    Contact contacts[4];
    // Nothing tells castRay which wheel it serves, so the wheel is taken from the order of calls:
    // the vehicle casts its four wheels in turn, once per substep. With next at 5, the slot is 5 %
    // 4 = 1, the second wheel in its second round. One raycaster must therefore serve exactly one
    // four-wheeled car.
    int next = 0;

    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        Closest(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
        // The car's own chassis is refused because the wheel rays start close to or inside it, and
        // objects without contact response because a trigger zone is not ground. What remains
        // still goes through Bullet's group and mask test.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || !o->hasContactResponse()) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    };

    // Leaves result untouched on a miss. The hit object is returned without its const only because
    // Bullet's interface returns a plain void pointer.
    void* cast(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
        Closest cb(from, to, self);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        if (!once) return cast(from, to, result);
        Contact& c = contacts[next++ % 4];
        // A wheel with no remembered contact, because it was in the air or on something that can
        // move, casts for real in every substep.
        if (*firstSubstep || !c.object) {
            void* hit = cast(from, to, result);
            auto* o = static_cast<const btCollisionObject*>(hit);
            // Only static ground is remembered, and only from the first substep. A moving body
            // would leave its plane behind within the step, so for it the slot is emptied and the
            // next substep casts again.
            c.object = *firstSubstep && o && o->isStaticObject() && !o->isKinematicObject() ? o : nullptr;
            if (c.object) {
                c.point = result.m_hitPointInWorld;
                c.normal = result.m_hitNormalInWorld;
            }
            return hit;
        }
        // Intersects the ray with the remembered plane. From 0.6 above flat ground with a ray 0.7
        // long, across is -0.7 and the distance term -0.6, so f = 0.857. The plane has no edges: a
        // wheel that rolls off the object is noticed at the next step's real cast.
        btVector3 ray = to - from;
        btScalar across = ray.dot(c.normal);
        // The ray runs along the plane or away from it, so there is no hit; this also keeps the
        // division below from a divisor near zero.
        if (across >= btScalar(-1e-6)) return nullptr;
        btScalar f = (c.point - from).dot(c.normal) / across;
        // The plane lies beyond the ray's end: the wheel has lifted off.
        if (f > 1) return nullptr;
        // A negative f means that the ray starts below the plane. The hit is then put at the
        // start, which gives full compression instead of a point behind the ray.
        f = std::max(f, btScalar(0));
        result.m_hitPointInWorld = from + ray * f;
        result.m_hitNormalInWorld = c.normal;
        result.m_distFraction = f;
        return const_cast<btCollisionObject*>(c.object);
    }
};


// A car as the game's car controller drives it (its defaults, keyboard off, the
// bench's input), on a bare btRigidBody: the same formulas, Bullet's own ray test.
// Skid marks and the wheels' reported state are left out (no scene to draw them in).
struct BareCar {
    // The bench's wheels, as EngineScene places them.
    static constexpr float kRadius = 0.4f, kRest = 0.3f, kStiffness = 30, kDamping = 4.4f, kFriction = 0.9f;
    static constexpr float kMotorTorque = 250, kBrakeTorque = 4000, kMaxSteer = 32, kTopSpeed = 90;
    static constexpr float kDragArea = 0.7f, kRollingResistance = 0.012f;
    // Borrowed; the scene's objects own the body.
    btRigidBody* body = nullptr;
    Gearbox gearbox;
    Gearbox::Setup setup{{3.4f, 2.0f, 1.35f, 1.0f, 0.8f}, 3.9f, 900, 6000, 0.3f};
    float steerAngle = 0;
    // Radians per second, in the wheel order of local(). Each step writes them and the next one
    // reads them for the gearbox.
    float spin[4] = {0, 0, 0, 0};

    static Vec3 local(int w) { return {w % 2 ? 0.8f : -0.8f, 0, w < 2 ? 1.3f : -1.3f}; }
};

// Forces gathered in a step and applied before each substep, as the engine holds them.
struct BarePushes {
    // The torque is about the body's centre of mass. The flag says that the body already stands in
    // the pushed list, so it is listed once however many forces it gets.
    struct Push {
        btVector3 force{0, 0, 0}, torque{0, 0, 0};
        bool any = false;
    };
    std::vector<Push> pushes;  // by the body's user index
    // Lets apply and clear visit the bodies pushed in this step instead of all 120 dynamic ones.
    std::vector<btRigidBody*> pushed;

    // The body's push, taken into this step's list at its first force; null for a
    // body the bench does not push.
    Push* of(btRigidBody* b) {
        // Bullet's default user index is -1, which static bodies such as the ground keep; they end
        // here.
        const int i = b->getUserIndex();
        if (i < 0 || size_t(i) >= pushes.size()) return nullptr;
        Push& p = pushes[size_t(i)];
        if (!p.any) pushed.push_back(b);
        p.any = true;
        return &p;
    }
    void add(btRigidBody* b, const btVector3& f, const btVector3& at) {
        if (Push* p = of(b)) {
            p->force += f;
            // Force times lever arm, taken where the body stands at the start of the step. A force
            // (0, 10, 0) at an offset of (0, 0, 1) gives the torque (-10, 0, 0), which is then
            // held although the body moves between substeps.
            p->torque += (at - b->getCenterOfMassPosition()).cross(f);
        }
    }
    void add(btRigidBody* b, const btVector3& f) {
        if (Push* p = of(b)) p->force += f;
    }
    // Keeps the sums, so that every substep of the step can be given the same forces again.
    void apply() {
        for (btRigidBody* b : pushed) {
            const Push& p = pushes[size_t(b->getUserIndex())];
            b->applyCentralForce(p.force);
            b->applyTorque(p.torque);
        }
    }
    // The entries must be reset before the list is emptied: a flag left set would keep its body
    // out of the next step's list, and its forces would never be applied.
    void clear() {
        for (btRigidBody* b : pushed) pushes[size_t(b->getUserIndex())] = Push{};
        pushed.clear();
    }
};

inline Vec3 v3(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btVector3 bt3(const Vec3& v) { return {v.x, v.y, v.z}; }

// The counterpart of EngineScene, with the same ground, bodies, zones and cars at the same places,
// handed to Bullet directly. Its parts hold pointers to one another and to its fields, so a scene
// has to stay where it was built. The collision configuration, dispatcher, broadphase and solver
// are declared before the world because the world is made from them and must be gone before they
// are.
struct BareScene {
    // shortcuts: the engine's step's approximations (see the top of the file);
    // gameCars: the cars are the game's car model, otherwise Bullet's raycast vehicle.
    const bool shortcuts;
    const bool gameCars;
    const int substeps;
    btDefaultCollisionConfiguration config;
    StepDispatcher dispatcher{&config};
    TriggerBoxBoxCreateFunc triggerBoxBox{config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE)};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // With the shortcuts the engine's dynamics world; without, Bullet's own.
    std::unique_ptr<btDiscreteDynamicsWorld> owned;
    // The same object as owned, or null without the shortcuts; stepOnce uses it to tell the two
    // setups apart.
    StepWorld* stepWorld = nullptr;
    btDiscreteDynamicsWorld& world;
    bool firstSubstep = true;
    // Bullet does not own the shapes it is given, and several bodies share one, so they are kept
    // here for the scene's life.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::vector<std::unique_ptr<BareWheelRaycaster>> raycasters;
    std::vector<BareCar> cars;
    BarePushes pushes;
    btRaycastVehicle::btVehicleTuning tuning;
    long step = 0;

    // A mass of 0 makes a static body, with no inertia and no slot for pushes. The returned
    // pointer is borrowed from objects.
    btRigidBody* body(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto b = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = b.get();
        if (mass > 0) {
            // A body that fell asleep would make later steps cheaper than earlier ones, and the
            // figure would depend on how long the run was.
            raw->setActivationState(DISABLE_DEACTIVATION);
            // The index is the slot that the next line appends, so the two must stay in this
            // order. The cubes get 0 to 99 and the cars 100 to 119.
            raw->setUserIndex(int(pushes.pushes.size()));
            pushes.pushes.emplace_back();
        }
        if (shortcuts) {
            const int group = mass > 0 ? kDynamic : kStatic;
            world.addRigidBody(raw, group, maskFor(group));
        } else {
            world.addRigidBody(raw);
        }
        objects.push_back(std::move(b));
        return raw;
    }

    btCollisionShape* keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    // Static because it runs in the constructor's initialiser list, before the world reference and
    // most other members exist.
    static std::unique_ptr<btDiscreteDynamicsWorld> makeWorld(bool shortcuts, btDispatcher* d, btBroadphaseInterface* b,
                                                              btConstraintSolver* s, btCollisionConfiguration* c) {
        if (shortcuts) return std::make_unique<StepWorld>(d, b, s, c);
        return std::make_unique<btDiscreteDynamicsWorld>(d, b, s, c);
    }

    BareScene(bool withShortcuts, int substepCount, bool gameCarModel)
        : shortcuts(withShortcuts),
          gameCars(gameCarModel),
          substeps(substepCount),
          owned(makeWorld(withShortcuts, &dispatcher, &broadphase, &solver, &config)),
          world(*owned) {
        if (shortcuts) {
            stepWorld = static_cast<StepWorld*>(owned.get());
            dispatcher.setNearCallback(&StepDispatcher::nearCallback);
            dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &triggerBoxBox);
            broadphase.setVelocityPrediction(0.5f);
            stepWorld->movesInStep = [](const btCollisionObject* o) { return !o->isStaticOrKinematicObject(); };
            // With this off, Bullet refreshes the bounding boxes of active objects only. The
            // ground is put to sleep by Bullet when it is added as a static body; the zones are
            // plain collision objects and are put to sleep by hand below.
            world.setForceUpdateAllAabbs(false);
        } else {
            // Bullet's default near callback (StepDispatcher adds no virtuals of its own).
            dispatcher.setNearCallback(&btCollisionDispatcher::defaultNearCallback);
        }
        world.setGravity(btVector3(0, -9.81f, 0));
        // Overlaps are pushed apart by a separate correction that adds no real velocity. The
        // threshold of 0 uses it for every penetration, not only for deep ones. It holds with and
        // without the shortcuts.
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        // Bullet takes half extents, so this is the engine scene's 400 by 1 by 400 box; the cube,
        // zone and chassis sizes are halved in the same way.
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
            // Overlaps with a zone are still found, but nothing is pushed by it. The wheel rays
            // use the same flag to pass through.
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            Vec3 p = triggerPos(i);
            o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            if (shortcuts) {
                o->setActivationState(ISLAND_SLEEPING);  // as the engine leaves a static trigger
                world.addCollisionObject(o.get(), kStaticTrigger, maskFor(kStaticTrigger));
            } else {
                // The groups Bullet itself gives to static bodies: the zones meet moving bodies
                // but are not paired with the ground or with each other.
                world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            }
            objects.push_back(std::move(o));
        }
        auto* chassisBox = keep(new btBoxShape(btVector3(0.9f, 0.3f, 1.9f)));
        for (int i = 0; i < kCars; ++i) {
            auto* compound = static_cast<btCompoundShape*>(keep(new btCompoundShape()));
            // Bullet puts the centre of mass at the body's origin, so shifting the box inside a
            // compound leaves that centre 0.45 below the middle of the box.
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, 0)), chassisBox);
            Vec3 p = carPos(i);
            btRigidBody* chassis = body(compound, 1500, btVector3(p.x, p.y, p.z));
            if (gameCars) {
                cars.push_back(BareCar{});
                cars.back().body = chassis;
                continue;
            }
            auto caster = std::make_unique<BareWheelRaycaster>();
            caster->world = &world;
            caster->self = chassis;
            // Without the shortcuts every substep casts for real.
            caster->once = shortcuts;
            caster->firstSubstep = &firstSubstep;
            auto v = std::make_unique<btRaycastVehicle>(tuning, chassis, caster.get());
            raycasters.push_back(std::move(caster));
            v->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                // The mount is one rest length (0.3) above the wheel's place, so a fully extended
                // wheel hangs at the height of the car's origin, as in drive.
                btVector3 at(w % 2 ? 0.8f : -0.8f, 0.3f, w < 2 ? 1.3f : -1.3f);
                btWheelInfo& info = v->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.4f, tuning, w < 2);
                info.m_suspensionStiffness = 30;
                info.m_wheelsDampingCompression = 4.4f;
                info.m_wheelsDampingRelaxation = 4.4f;
                info.m_frictionSlip = 2.5f;
                info.m_rollInfluence = 0.1f;
                info.m_maxSuspensionTravelCm = 30;
                // The same ceiling as in drive: 1500 * 9.81 * 6 = 88290, six times the car's
                // weight on one wheel.
                info.m_maxSuspensionForce = 1500 * 9.81f * 6;
            }
            // As an action the vehicle is updated inside stepSimulation, and its rays are cast
            // there, so firstSubstep must be right before that call.
            world.addAction(v.get());
            vehicles.push_back(std::move(v));
        }
        for (int i = 0; i < kWarmup; ++i) stepOnce();
    }

    // The vehicles and objects are declared after the world and so freed before it. Taken out
    // here, they leave the world no dangling pointers to walk in its own destructor.
    ~BareScene() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }


    // Bullet's ray test as the engine's raycast makes it: the closest hit, not the
    // car itself, not a trigger.
    bool rayTest(const btVector3& from, const btVector3& to, const btCollisionObject* self, btVector3& point,
                 btVector3& normal, float& fraction, const btCollisionObject*& object) {
        // The same filter as the raycast vehicle's wheels. On a miss the output arguments keep
        // their old values.
        BareWheelRaycaster::Closest cb(from, to, self);
        world.rayTest(from, to, cb);
        if (!cb.hasHit()) return false;
        point = cb.m_hitPointWorld;
        normal = cb.m_hitNormalWorld.normalized();
        fraction = float(cb.m_closestHitFraction);
        object = cb.m_collisionObject;
        return true;
    }

    // One step of a car, the car controller's formulas with its defaults.
    void drive(BareCar& car, float throttle, float steer) {
        constexpr float kTwoPi = 6.28318530718f, kGravity = 9.81f, kAirDensity = 1.2f;
        const float dt = kStep;
        btRigidBody* rb = car.body;
        const btTransform& xf = rb->getWorldTransform();
        const btQuaternion bq = xf.getRotation();
        const Quat q(float(bq.w()), float(bq.x()), float(bq.y()), float(bq.z()));
        const Vec3 up = q * Vec3(0, 1, 0), fwd = q * kForward;
        const float mass = 1500;
        const Vec3 velocity = v3(rb->getLinearVelocity());
        // Signed: negative while rolling backwards. The factor turns metres per second into km/h,
        // so 5 becomes 18.
        const float kmh = glm::dot(velocity, fwd) * 3.6f;
        const Vec3 com = v3(rb->getCenterOfMassPosition());
        // Bullet wants the point relative to the centre of mass, hence the subtraction.
        auto pointVelocity = [](const btRigidBody& b, const Vec3& p) {
            return v3(b.getVelocityInLocalPoint(bt3(p) - b.getCenterOfMassPosition()));
        };

        // The lock shrinks with speed: full steer gives 32 at rest and 16 at 60 km/h. The angle
        // then moves by at most 120 * 0.02 = 2.4 a step, so reaching 32 takes 14 steps.
        const float wanted = steer * BareCar::kMaxSteer / (1 + std::abs(kmh) / 60);
        const float stepMax = 120 * dt;
        car.steerAngle += std::clamp(wanted - car.steerAngle, -stepMax, stepMax);

        float pedal = 0, brake = 0;
        bool reverse = car.gearbox.gear() < 0;
        if (throttle > 0) {
            // A pedal against the motion brakes until the car is within 1 km/h of standing, and
            // only then drives the other way. The bench always passes a throttle of 0.5, so it
            // takes this first branch.
            if (kmh < -1)
                brake = BareCar::kBrakeTorque * throttle;
            else
                pedal = throttle, reverse = false;
        } else if (throttle < 0) {
            if (kmh > 1)
                brake = BareCar::kBrakeTorque * -throttle;
            else
                pedal = -throttle, reverse = true;
        } else {
            brake = std::abs(kmh) < 2 ? BareCar::kBrakeTorque * 0.5f : 0;
        }
        // Uses the rear wheels' spin left by the previous step; 25 rad/s is about 239 rpm. The
        // gearbox has to be updated before its rpm and ratio are read below.
        const float wheelRpm = (car.spin[2] + car.spin[3]) / 2 * 60 / kTwoPi;
        car.gearbox.update(car.setup, wheelRpm, pedal, reverse, dt);
        float engineTorque = BareCar::kMotorTorque * engineTorqueCurve(car.gearbox.rpm(), car.setup.maxRpm) * pedal;
        const float limit = car.gearbox.gear() < 0 ? BareCar::kTopSpeed * 0.3f : BareCar::kTopSpeed;
        // Fades the torque over the last 3 km/h: at 88.5 forwards, (90 - 88.5) / 3 leaves half,
        // and from 90 on nothing. In reverse the limit is 27.
        engineTorque *= clamp01((limit - std::abs(kmh)) / 3);
        const float axleTorque = engineTorque * car.gearbox.ratio(car.setup) * 0.9f;

        struct Contact {
            bool hit = false;
            Vec3 point, normal;
            btRigidBody* ground = nullptr;
            float load = 0;
        } contacts[4];
        // Two passes over the wheels are needed, because a wheel's share of the grip depends on
        // the load of all four.
        float totalLoad = 0;
        for (int i = 0; i < 4; ++i) {
            const Vec3 mount = v3(xf * bt3(BareCar::local(i))) + up * BareCar::kRest;
            const float reach = BareCar::kRest + BareCar::kRadius;
            btVector3 point, normal;
            float fraction = 0;
            const btCollisionObject* object = nullptr;
            if (!rayTest(bt3(mount), bt3(mount - up * reach), rb, point, normal, fraction, object)) continue;
            Contact& c = contacts[i];
            // The ray covers the spring and the wheel's radius. A hit at 0.6 of its 0.7 leaves a
            // spring 0.2 long, compressed by 0.1, which at rest gives 1500 * 30 * 0.1 = 4500.
            const float length = std::max(0.0f, fraction * reach - BareCar::kRadius);
            const float compression = BareCar::kRest - length;
            btRigidBody* ground = const_cast<btRigidBody*>(btRigidBody::upcast(object));
            // Ground that cannot be pushed counts as no body: its velocity is not subtracted and
            // it gets no reaction.
            if (ground && ground->isStaticOrKinematicObject()) ground = nullptr;
            c.point = v3(point);
            Vec3 closing = pointVelocity(*rb, c.point);
            if (ground) closing -= pointVelocity(*ground, c.point);
            // Positive while the car sinks towards the ground, so the damper adds to the spring in
            // compression and takes from it in rebound.
            const float rate = -glm::dot(closing, up);
            float force = mass * (BareCar::kStiffness * compression + BareCar::kDamping * rate);
            // The lower bound keeps the damper from pulling the car down to the ground.
            force = std::clamp(force, 0.0f, mass * kGravity * 6);
            c.hit = true;
            c.normal = v3(normal);
            c.load = force;
            c.ground = ground;
            totalLoad += force;
        }

        auto onPlane = [](const Vec3& v, const Vec3& n) {
            Vec3 p = v - n * glm::dot(v, n);
            float l = glm::length(p);
            // A direction almost parallel to the normal has no usable projection; it is returned
            // as it is rather than divided by nearly zero.
            return l > 1e-5f ? p / l : v;
        };
        const float staticLoad = mass * kGravity / 4;
        const Quat steerTurn = quatFromEuler({0, car.steerAngle, 0});
        for (int i = 0; i < 4; ++i) {
            const Contact& c = contacts[i];
            const bool steered = i < 2, powered = i >= 2;
            if (!c.hit) {
                // In the air the wheel gives no force and loses two percent of its spin each step.
                car.spin[i] *= 0.98f;
                continue;
            }
            pushes.add(rb, bt3(up * c.load), bt3(c.point));
            if (c.ground) pushes.add(c.ground, bt3(-up * c.load), bt3(c.point));
            const Quat heading = steered ? q * steerTurn : q;
            const Vec3 f = onPlane(heading * kForward, c.normal);
            const Vec3 side = onPlane(heading * Vec3(1, 0, 0), c.normal);
            Vec3 v = pointVelocity(*rb, c.point);
            if (c.ground) v -= pointVelocity(*c.ground, c.point);
            const float vLong = glm::dot(v, f), vLat = glm::dot(v, side);
            const float share = totalLoad > 0 ? c.load / totalLoad : 0.25f;
            // The force per unit of sliding speed that removes half of it in one step. Summed over
            // the wheels it is mass / (2 * dt), so tyre forces capped by it slow a slide without
            // throwing the car back the other way.
            const float hold = mass * share / (dt * 2.0f);
            // Grip per load falls as the load grows: at twice the static load it is 0.9 * 0.9 =
            // 0.81. The clamp bounds the factor for very light and very heavy wheels.
            const float mu = BareCar::kFriction * std::clamp(1 - 0.1f * (c.load / staticLoad - 1), 0.7f, 1.1f);
            const float peak = mu * c.load;
            // The floor of 0.5 under the forward speed keeps a tiny sideways drift at standstill
            // from counting as a large slip angle.
            const float alpha = std::atan2(std::abs(vLat), std::max(std::abs(vLong), 0.5f));
            float fy = std::min(peak * tyreGripCurve(alpha), hold * std::abs(vLat));
            // Side grip is served first and the drive or brake gets what the friction circle
            // leaves: with a peak of 3000 and 1800 sideways, 2400 remains.
            const float room = std::sqrt(std::max(0.0f, peak * peak - fy * fy));
            const float driveForce = powered ? axleTorque / BareCar::kRadius / 2 : 0;
            const float resist = brake / BareCar::kRadius / 4 + BareCar::kRollingResistance * c.load;
            // Brakes and rolling resistance act against the motion, and never with more than the
            // hold force, so they stop the wheel without reversing it.
            float fx = driveForce + std::clamp(-vLong * hold, -resist, resist);
            if (std::abs(fx) > room) fx = fx > 0 ? room : -room;
            // Until here fy is a size only; now it is turned against the sideways slide.
            fy = vLat > 0 ? -fy : fy;
            car.spin[i] = vLong / BareCar::kRadius;
            const Vec3 force = f * fx + side * fy;
            // The tyre force acts halfway up from the contact to the height of the centre of mass,
            // which halves the lever arm that rolls the car. The reaction on the ground body stays
            // at the contact itself.
            const Vec3 at = c.point + up * (0.5f * glm::dot(com - c.point, up));
            pushes.add(rb, bt3(force), bt3(at));
            if (c.ground) pushes.add(c.ground, bt3(-force), bt3(c.point));
        }
        const float speed = glm::length(velocity);
        // Drag grows with the square of the speed: at 20 m/s it is 0.5 * 1.2 * 0.7 * 400 = 168.
        if (speed > 0.1f) pushes.add(rb, bt3(-velocity * (0.5f * kAirDensity * BareCar::kDragArea * speed)));
    }

    // Only one of the two car lists is filled, so one of the first two loops does nothing. All
    // cars are driven before the first substep, so every substep works with the complete sums.
    void stepOnce() {
        for (size_t i = 0; i < cars.size(); ++i) drive(cars[i], 0.5f, carSteer(int(i), step));
        for (size_t i = 0; i < vehicles.size(); ++i) {
            btRaycastVehicle& v = *vehicles[i];
            // Bullet takes this angle in radians, so the wheels swing up to half a radian each
            // way.
            float steer = carSteer(int(i), step) * 0.5f;
            for (int w = 0; w < 4; ++w) {
                // Each rear wheel gets 0.5 * 2500 / 0.4 / 2 = 1562.5.
                v.applyEngineForce(w >= 2 ? 0.5f * 2500 / 0.4f / 2 : 0, w);
                if (w < 2) v.setSteeringValue(steer, w);
            }
        }
        const btScalar h = kStep / btScalar(substeps);
        for (int i = 0; i < substeps; ++i) {
            firstSubstep = i == 0;
            if (stepWorld) {
                // Must be set before stepSimulation, which runs the narrowphase. With a single
                // substep, the first is also the last and the triggers are still tested.
                dispatcher.triggersDue = i == substeps - 1;
                stepWorld->firstSubstep = firstSubstep;
            }
            // Repeated in each substep because stepSimulation clears the bodies' forces when it
            // ends.
            pushes.apply();
            // With 0 as the most substeps Bullet advances by exactly h, without its own time
            // accumulator, so the substep count stays in this loop's hands.
            world.stepSimulation(h, 0, h);
        }
        pushes.clear();
        firstSubstep = true;
        if (stepWorld) stepWorld->firstSubstep = true;
        dispatcher.triggersDue = true;
        ++step;
    }
};

// Like for like: the game's substeps, bare Bullet with the same shortcuts and the
// game's car model.
void BM_StepThroughEngine(benchmark::State& state) {
    // The scene and its warm-up are built outside the timed loop. Google Benchmark may call the
    // function several times with more iterations, and each call starts from a new scene.
    EngineScene scene(gameSubsteps());
    for (auto _ : state) scene.stepOnce();
    state.counters["bodies"] = double(scene.t.scene->system<PhysicsWorld>().bodyCount());
    state.counters["substeps"] = gameSubsteps();
}

void BM_StepBareBulletSameShortcuts(benchmark::State& state) {
    BareScene scene(true, gameSubsteps(), true);
    for (auto _ : state) scene.stepOnce();
    // Counts the ground and the zones too: 1 + 100 + 10 + 20 = 131. It is therefore not the same
    // measure as the engine's count of bodies.
    state.counters["objects"] = double(scene.world.getNumCollisionObjects());
    state.counters["substeps"] = gameSubsteps();
}

// The same with Bullet's raycast vehicle for the bare cars.
void BM_StepBareBulletSameShortcutsRaycastVehicle(benchmark::State& state) {
    BareScene scene(true, gameSubsteps(), false);
    for (auto _ : state) scene.stepOnce();
    state.counters["objects"] = double(scene.world.getNumCollisionObjects());
    state.counters["substeps"] = gameSubsteps();
}

// The first comparison: four substeps, bare Bullet without the shortcuts.
void BM_StepThroughEngine4Substeps(benchmark::State& state) {
    EngineScene scene(kFirstSubsteps);
    for (auto _ : state) scene.stepOnce();
    state.counters["bodies"] = double(scene.t.scene->system<PhysicsWorld>().bodyCount());
}

void BM_StepBareBullet4SubstepsNoShortcuts(benchmark::State& state) {
    BareScene scene(false, kFirstSubsteps, false);
    for (auto _ : state) scene.stepOnce();
    state.counters["objects"] = double(scene.world.getNumCollisionObjects());
}

// The registered names are the function names, and main looks results up by them. After a rename
// or an added argument, the strings there must follow, or the ratio is silently left out.
BENCHMARK(BM_StepThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBareBulletSameShortcuts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBareBulletSameShortcutsRaycastVehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepThroughEngine4Substeps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBareBullet4SubstepsNoShortcuts)->Unit(benchmark::kMicrosecond);

// One case stepped `steps` times with callgrind counting only the steps.
// Where the first car is after the steps, so that the runs can be seen to move alike.
Vec3 firstCar(EngineScene& s) { return s.cars.front()->transform().position(); }
// Reads whichever kind of car this scene was built with.
Vec3 firstCar(BareScene& s) {
    const btVector3 p = s.cars.empty() ? s.vehicles.front()->getChassisWorldTransform().getOrigin()
                                       : s.cars.front().body->getWorldTransform().getOrigin();
    return {float(p.x()), float(p.y()), float(p.z())};
}

template <typename S>
int countSteps(S& scene, long steps) {
    // The caller has already built and warmed up the scene, so none of that is counted.
    CALLGRIND_START_INSTRUMENTATION;
    for (long i = 0; i < steps; ++i) scene.stepOnce();
    CALLGRIND_STOP_INSTRUMENTATION;
    const Vec3 p = firstCar(scene);
    std::printf("first car at %.3f %.3f %.3f\n", double(p.x), double(p.y), double(p.z));
    return 0;
}

int countCase(const std::string& which, long steps) {
    if (which == "engine") {
        EngineScene s(gameSubsteps());
        return countSteps(s, steps);
    }
    if (which == "bare-same") {
        BareScene s(true, gameSubsteps(), true);
        return countSteps(s, steps);
    }
    if (which == "bare-same-rv") {
        BareScene s(true, gameSubsteps(), false);
        return countSteps(s, steps);
    }
    if (which == "engine-4") {
        EngineScene s(kFirstSubsteps);
        return countSteps(s, steps);
    }
    if (which == "bare-4") {
        BareScene s(false, kFirstSubsteps, false);
        return countSteps(s, steps);
    }
    // An unknown name fails with status 1 before any scene is built.
    std::fprintf(stderr, "bench_physics --count: no case %s (engine, bare-same, bare-same-rv, engine-4, bare-4)\n", which.c_str());
    return 1;
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by benchmark name, in the unit the benchmark was registered with. The ratios are
    // meaningful because both sides use microseconds.
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means are passed over. With repetitions the later run overwrites the
        // earlier one, so the ratio uses the last.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Handled before Google Benchmark sees the arguments, since it would reject --count as
    // unknown. Any other number of arguments falls through to it.
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0) return countCase(argv[2], std::atol(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* bare, const char* what) {
        auto o = reporter.perIteration.find(ours);
        auto b = reporter.perIteration.find(bare);
        // Prints nothing when either side did not run, for example because a filter left it out.
        if (o != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second > 0)
            std::printf("%s: %.3f\n", what, o->second / b->second);
    };
    ratio("BM_StepThroughEngine", "BM_StepBareBulletSameShortcuts",
          "physics step, engine / bare Bullet with the same shortcuts and the game's car model at the game's substeps "
          "(target at most 1.10)");
    ratio("BM_StepThroughEngine", "BM_StepBareBulletSameShortcutsRaycastVehicle",
          "physics step, engine / bare Bullet with the same shortcuts at the game's substeps, bare loop with Bullet's "
          "raycast vehicle");
    ratio("BM_StepThroughEngine4Substeps", "BM_StepBareBullet4SubstepsNoShortcuts",
          "physics step at four substeps, engine with its shortcuts / bare Bullet without them");
    benchmark::Shutdown();
    return 0;
}
