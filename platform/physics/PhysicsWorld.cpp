#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <typeinfo>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RayGrid.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeQueries.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A fingerprint of an object's transform chain: it changes whenever the object or one of its
// ancestors moves, turns, is rescaled or reparented.
uint32_t ChainVersion(const GameObject& object) {
    uint32_t v = 2166136261u;
    for (const GameObject* p = &object; p; p = p->parent()) {
        v = (v ^ p->transformVersion()) * 16777619u;
        v = (v ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 4)) * 16777619u;
    }
    return v;
}

// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms (4.4 MB, all
// written at construction, twice per scene, and two scenes live while one loads). Ours are
// sized for what a scene uses: the query world builds contacts only for triggers on meshes,
// the simulation for the bodies that touch; past a pool Bullet takes memory from the heap.
btDefaultCollisionConstructionInfo PoolsOf(int manifolds) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = manifolds;
    info.m_defaultMaxCollisionAlgorithmPoolSize = manifolds;
    return info;
}

// The bytes of a box, sphere or capsule collider that the step's pass over every collider reads
// (its designer-set fields), fetched ahead by that pass.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kFieldsBegin = offsetof(BoxCollider, isTrigger);
constexpr size_t kFieldsEnd = std::max({offsetof(BoxCollider, size) + sizeof(Vec3), offsetof(SphereCollider, radius) + sizeof(float),
                                        offsetof(CapsuleCollider, direction) + sizeof(CapsuleCollider::Direction)});
#pragma GCC diagnostic pop
static_assert(kFieldsEnd - kFieldsBegin <= 64, "a collider's fields must fit in one cache line, or two when it straddles them");
// Likewise the fields of a Rigidbody that every step reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kBodyFieldsBegin = offsetof(Rigidbody, mass);
constexpr size_t kBodyFieldsEnd = offsetof(Rigidbody, isKinematic) + sizeof(bool);
#pragma GCC diagnostic pop

// Overlap in the trigger tests: touching within a millimetre counts.
constexpr float kTouchDistance = 1e-3f;
constexpr float kMaxRayLength = 1e5f;
// Rays up to this long find their candidates in the ray grid, longer ones in Bullet's tree.
constexpr float kGridRayLength = 100;

// What the world keeps per object, found by the object's handle slot: objects that move every
// step are looked up every step, and this costs an index, not a hash.
template <typename T>
class ObjectTable {
public:
    T* Find(const GameObject& object) const {
        const size_t i = object.handle().slot;
        return i < items_.size() ? items_[i] : nullptr;
    }
    T*& operator[](const GameObject& object) {
        const size_t i = object.handle().slot;
        if (i >= items_.size()) items_.resize(i + 1 + i / 2, nullptr);
        return items_[i];
    }

private:
    std::vector<T*> items_;
};

}  // namespace

struct ColliderSlot;
struct BodySlot;

// What the world keeps per object, found by the object's handle slot: a walk of moved trees
// reads one record per object.
struct ObjectEntry {
    ColliderSlot* colliders = nullptr;  // the first collider on it; the rest through nextOnObject
    BodySlot* body = nullptr;           // the body on it
    uint32_t placedInPass = 0;          // SyncMoved's pass that last placed the object's tree
};

// What a short ray reads of a collider it may meet, kept apart from the rest of the collider's
// record (which is some hundreds of bytes, Bullet's objects among them): in a gathered horde a
// sight ray's grid columns offer it four or five neighbours' boxes, and each one read is a trip
// to memory. A box or a sphere is read in one cache line (a capsule's ends in a second). The
// flags are the collider's own (ColliderSlot::dead, stale, layerBit), written with them.
struct alignas(64) RayTarget {
    uint32_t layerBit = 0;
    bool dead = false, stale = false;
    bool simpleReady = false;  // `simple` is up to date
    // How far a box reaches from its centre along the world's x and z axes, where it now stands
    // (its placement takes them; infinite while not taken): a sight ray in a gathered horde
    // passes most of the neighbours' boxes it is offered beside them, and these tell it so
    // without turning the ray into the box's frame (see NearestRayHit::Offer).
    float boxReachX = kUnknownReach, boxReachZ = kUnknownReach;
    // A box, sphere or capsule as the exact tests take it, where it now stands (see
    // SimpleShapeOf; a placement makes it from the collider's pose).
    SimpleShape simple;
    ColliderSlot* slot = nullptr;  // read for a hit, a mesh or a shape not made yet
    // The collider's component and object, whose lines a hit is about to read (fetched as a
    // ray finds a nearer hit, while it looks on).
    const Collider* collider = nullptr;
    const GameObject* object = nullptr;

    static constexpr float kUnknownReach = std::numeric_limits<float>::infinity();
};
static_assert(offsetof(RayTarget, simple) + offsetof(SimpleShape, a) <= 64, "a box or sphere must fit in one cache line");

// What the world keeps for one collider while it is in the world.
// What every step's pass over all colliders reads comes first, so that a collider that did not
// move costs two cache lines (the pass fetches them ahead); a ray's candidates are read in
// their RayTarget.
struct alignas(64) ColliderSlot {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    uint32_t chain = 0;   // ChainVersion of the object when the pose was taken
    bool synced = false;  // the pose was taken at least once
    bool dead = false;    // removed while reports were being delivered; freed after them
    // A solid box, sphere or capsule of a kinematic body: when its object moves it may wait to
    // be placed until something can meet it (see PlaceLoose). While it waits (stale) its pose,
    // its boxes and its place in the ray grid are old ones, and nothing may use them.
    bool deferrable = false;
    bool stale = false;
    bool inPartsGrid = false;  // filed in the ray grid of body parts (Impl::partsGrid)
    bool isTrigger = false;  // as the shape was built (the fields below too), to see what changed
    bool hasSolid = false;   // `solid` (below) is there
    Collider::Shape kind = Collider::Shape::Box;
    uint32_t layerBit = 0;  // LayerBit of its object's layer as the world last read it (Impl::NoteLayers)
    Vec3 center{0};
    Vec4 params{0};
    // What rays read of it (its shape where it now stands among them), in Impl's store; the
    // ray grids file this.
    RayTarget* target = nullptr;
    // Where the ray grid files it and where it waits (below): in the same cache line as
    // `target`, so that placing a moved root box reads the slot's first two lines only.
    RayGridPlace gridPlace;
    // A moved box, sphere or capsule that is not a body's part keeps its old boxes in Bullet's
    // query tree and, until a falling body comes near, in the simulation's (see Impl::queryBoxesWaiting):
    // where it is listed, or kNotWaiting.
    uint32_t queryBoxWaits = kNotWaiting;
    uint32_t solidBoxWaits = kNotWaiting;
    static constexpr uint32_t kNotWaiting = static_cast<uint32_t>(-1);
    uint64_t serial = 0;  // order of entry into the world
    size_t index = 0;     // in Impl::colliders

    // Seen by rays, overlaps and new reports: not removed, and neither the collider nor its
    // object marked for destruction (dead for the game until they go at the end of the frame).
    bool Findable() const { return !dead && !collider->destroying(); }
    // Findable and on a layer in `mask`. The layer is looked at first: most candidates of a
    // short ray in a horde are limbs on layers it does not ask for, and their components need
    // not be read.
    bool FindableIn(uint32_t mask) const { return !dead && !stale && (layerBit & mask) && !collider->destroying(); }

    std::vector<RayTarget*>* targetsFree = nullptr;  // where `target` goes back when the slot is freed
    ~ColliderSlot() {
        if (target) targetsFree->push_back(target);
    }
    ColliderSlot() = default;
    ColliderSlot(const ColliderSlot&) = delete;
    ColliderSlot& operator=(const ColliderSlot&) = delete;

    void SetStale(bool v) { stale = target->stale = v; }
    void SetLayerBit(uint32_t bit) { layerBit = target->layerBit = bit; }
    void SetDead() { dead = target->dead = true; }

    btCollisionObject query;                    // in the query world: rays, overlaps, triggers
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> solid;   // the static copy rigid bodies collide with
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    BodySlot* body = nullptr;                   // the rigid body this collider is part of
    ColliderSlot* nextOnObject = nullptr;       // the next collider of the same object
    btTransform inBody = btTransform::getIdentity();  // its pose in that body's frame

    // What else the shape was built from.
    Vec3 scale{0};
    unsigned meshRevision = 0;
    // The sizes of its Bullet shape as built (a box's half extents, a sphere's or capsule's
    // radius, a capsule's half height and axis), so that a placement need not read the shape.
    Vec3 shapeHalfExtents{0};
    float shapeRadius = 0, shapeHalfHeight = 0;
    int shapeUpAxis = 1;
    // Where it stands.
    btTransform xform = btTransform::getIdentity();
};

struct LooseTree;

// What every step's pass over the bodies reads of a body comes first, in one cache line: a
// horde's thousands of kinematic limbs are looked at every step.
struct alignas(64) BodySlot {
    Rigidbody* rigidbody = nullptr;
    bool inWorld = false;
    bool applied = false;
    bool kinematic = false, gravity = false;
    float mass = 0, drag = -1, angularDrag = -1;
    bool moved = true;          // its object (or an ancestor) moved since the pose was last taken
    bool poseDeferred = false;  // kinematic, moved while nothing was simulated: taken when that starts
    // Kinematic and asleep in the simulation while its parts wait far from every falling body
    // (see PlaceLooseNearSimulated): Bullet neither moves its box nor looks at its pose.
    bool asleep = false;
    // The step pass (Impl::bodyPass) that last set poseDeferred, so that a pass that finds a
    // body to simulate after all can take back what it did.
    uint64_t deferredInPass = 0;
    GameObject* object = nullptr;
    uint32_t chain = 0;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btTypedConstraint> joint;
    std::vector<ColliderSlot*> colliders;
    Vec3 lastPosition{0};
    Quat lastRotation{1, 0, 0, 0};
    int depth = 0;
    // Some of its parts wait to be placed (loose): it is then listed in the waiting tree of its
    // anchor (see LooseTree). `reach`: how far its parts that can wait reach from the anchor's
    // origin (kept while no link changed: `reachLinks`, the scene's linkChanges when it was
    // taken); `layers`: the layers of its waiting parts.
    bool loose = false;
    bool reachDirty = true;
    LooseTree* tree = nullptr;
    size_t inTree = 0;
    float reach = 0;
    uint64_t reachLinks = 0;
    uint32_t layers = 0;
};

// The waiting bodies under one anchor (a top object's child, or a top object: an enemy's hips),
// found by one bound: a box round the anchor's position as wide as the farthest of their parts
// reaches.
struct LooseTree {
    const GameObject* anchor = nullptr;
    std::vector<BodySlot*> bodies;
    size_t index = 0;  // in Impl::looseTrees while it has bodies
    float reach = 0;
    bool reachDirty = true;
    uint32_t layers = 0;
    Vec3 boundMin{0}, boundMax{0};
    RayGridPlace gridPlace;  // filed by the bound and some room to spare
};

namespace {

ColliderSlot* SlotOf(const btCollisionObject* o) { return o ? static_cast<ColliderSlot*>(o->getUserPointer()) : nullptr; }
ColliderSlot* SlotOf(const btBroadphaseProxy* p) { return SlotOf(static_cast<const btCollisionObject*>(p->m_clientObject)); }

// Only pairs that can give trigger reports become pairs in the query world.
struct TriggerPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ColliderSlot* a = SlotOf(p0);
        const ColliderSlot* b = SlotOf(p1);
        if (!a || !b || a->dead || b->dead) return false;
        if (!a->isTrigger && !b->isTrigger) return false;
        if (a->object == b->object) return false;
        if (a->body && a->body == b->body) return false;
        return !(a->kind == Collider::Shape::Mesh && b->kind == Collider::Shape::Mesh);
    }
};

// A box, sphere or capsule collider as it stands in the world; null for a mesh.
const SimpleShape* SimpleShapeOf(const ColliderSlot& s) {
    RayTarget& t = *s.target;
    if (t.simpleReady) return &t.simple;
    SimpleShape& out = t.simple;
    const Vec3 at = FromBt(s.xform.getOrigin());
    switch (s.kind) {
        case Collider::Shape::Box:
            out.kind = SimpleShape::Kind::Box;
            out.center = at;
            out.rotation = FromBt(s.xform.getRotation());
            out.halfExtents = s.shapeHalfExtents;
            t.boxReachX = t.boxReachZ = RayTarget::kUnknownReach;  // until the placement takes them (GridBoxOf)
            break;
        case Collider::Shape::Sphere:
            out.kind = SimpleShape::Kind::Sphere;
            out.center = at;
            out.radius = s.shapeRadius;
            break;
        case Collider::Shape::Capsule: {
            const Vec3 axis = FromBt(s.xform.getBasis().getColumn(s.shapeUpAxis)) * s.shapeHalfHeight;
            out.kind = SimpleShape::Kind::Capsule;
            out.a = at - axis;
            out.b = at + axis;
            out.radius = s.shapeRadius;
            break;
        }
        case Collider::Shape::Mesh: return nullptr;
    }
    t.simpleReady = true;
    return &out;
}

// Bullet's general test of one ray against one collider (out of line: rays seldom need it,
// and the walks that offer colliders stay small).
[[gnu::noinline]] bool RayGeneral(const ColliderSlot& s, const Vec3& origin, const Vec3& direction, float maxDistance, ShapeRayHit& hit) {
    const btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    result.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(&s.query), s.shape.get(), s.xform, result);
    if (!result.hasHit()) return false;
    hit.distance = result.m_closestHitFraction * maxDistance;
    const Vec3 n = FromBt(result.m_hitNormalWorld);
    const float nl = glm::length(n);
    hit.normal = nl > 0 ? n / nl : -direction;
    return true;
}

// The exact test of one ray against one collider: our own for boxes, spheres and capsules,
// Bullet's general one for meshes (and for every shape when the world asks for it). The
// collider's record is read only for a mesh, for the general tests, or for a shape not made
// since the collider last moved.
bool RayCollider(const RayTarget& t, const Vec3& origin, const Vec3& direction, float maxDistance, bool general,
                 ShapeRayHit& hit) {
    if (!general)
        if (const SimpleShape* shape = t.simpleReady ? &t.simple : SimpleShapeOf(*t.slot))
            return RayShape(*shape, origin, direction, maxDistance, hit);
    return RayGeneral(*t.slot, origin, direction, maxDistance, hit);
}

bool BoxesMeet(const Vec3& minA, const Vec3& maxA, const Vec3& minB, const Vec3& maxB) {
    return !(maxA.x < minB.x || maxA.y < minB.y || maxA.z < minB.z || maxB.x < minA.x || maxB.y < minA.y || maxB.z < minA.z);
}

float MaxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Walks the broadphase boxes the ray passes through and keeps the nearest exact hit.
struct NearestRayHit : btBroadphaseRayCallback {
    Vec3 origin, direction;  // direction of unit length
    float reach;
    uint32_t mask;
    bool general;
    // Whether a collider marked for destruction is passed over as it is met (see Raycast).
    bool passDestroying = false;
    float nearest;
    const ColliderSlot* hit = nullptr;
    Vec3 normal{0};

    // The ray as the ray grids' walks and the quick test of a box's reach in Offer take it.
    GridSegment segment;

    NearestRayHit(const Vec3& o, const Vec3& d, float length, uint32_t m, bool g)
        : origin(o), direction(d), reach(length), mask(m), general(g), nearest(length), segment(o, d) {
        m_rayDirectionInverse.setZero();
        m_signs[0] = m_signs[1] = m_signs[2] = 0;
        m_lambda_max = length;
    }
    // What Bullet's walk of its tree reads (a short ray walks the ray grid instead).
    void PrepareTreeWalk() {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = reach;
    }
    // Tests one collider; returns how far the ray still needs to look.
    // (Inlined by force: each ray offers a few, and the walks' loops then keep what they use
    // of the ray in registers.)
    [[gnu::always_inline]] float Offer(const RayTarget* t) {
        // As FindableIn, with the shape tested before the collider's record and its components
        // are read: most candidates of a short ray in a crowd miss.
        if (!t || t->dead || t->stale || !(t->layerBit & mask)) return nearest;
        ShapeRayHit h;
        bool met;
        if (!general && t->simpleReady && t->simple.kind == SimpleShape::Kind::Box) {
            // A box (an enemy's root box): most that a sight ray in a crowd is offered stand
            // beside it.
            if (PassesBeside(*t)) return nearest;
            met = RayBox(origin, direction, nearest, t->simple.center, t->simple.rotation, t->simple.halfExtents, h);
        } else {
            met = RayCollider(*t, origin, direction, nearest, general, h);
        }
        if (met && (h.distance < nearest || !hit) && (!passDestroying || !t->slot->collider->destroying())) {
            nearest = h.distance;
            hit = t->slot;
            normal = h.normal;
            __builtin_prefetch(t->slot);
            __builtin_prefetch(t->collider);
            GameObject::PrefetchIdentity(t->object);
        }
        return nearest;
    }
    // Whether the ray's first `nearest` metres pass beside the ground plan of box `t`'s world
    // box, so that RayBox could not hit it: the plan is widened by a millimetre and a
    // hundred-thousandth of the distances involved, far more than the rounding of either test,
    // so that a box RayBox would hit is never passed over. (A value that is not finite passes
    // over nothing.)
    [[gnu::always_inline]] bool PassesBeside(const RayTarget& t) const {
        const Vec3& c = t.simple.center;
        const float margin = 1e-3f + 1e-5f * (std::abs(c.x) + std::abs(c.z) + nearest);
        const float rx = t.boxReachX + margin, rz = t.boxReachZ + margin;
#if defined(__SSE2__)
        // A ray that moves along both x and z (a sight ray mostly does) tests the four sides at
        // once, without a branch on where it crosses them: which boxes it passes beside cannot
        // be foreseen.
        if (segment.along[0] && segment.along[2]) {
            const __m128 sides = _mm_setr_ps(c.x - rx, c.x + rx, c.z - rz, c.z + rz);
            const __m128 from = _mm_setr_ps(origin.x, origin.x, origin.z, origin.z);
            const __m128 inverse = _mm_setr_ps(segment.inverse.x, segment.inverse.x, segment.inverse.z, segment.inverse.z);
            const __m128 crossing = _mm_mul_ps(_mm_sub_ps(sides, from), inverse);  // how far along it crosses each side
            if (_mm_movemask_ps(_mm_cmpunord_ps(crossing, crossing))) return false;
            const __m128 swapped = _mm_shuffle_ps(crossing, crossing, _MM_SHUFFLE(2, 3, 0, 1));
            const __m128 enters = _mm_min_ps(crossing, swapped), leaves = _mm_max_ps(crossing, swapped);
            const __m128 enter = _mm_max_ss(_mm_max_ss(enters, _mm_movehl_ps(enters, enters)), _mm_setzero_ps());
            const __m128 leave = _mm_min_ss(_mm_min_ss(leaves, _mm_movehl_ps(leaves, leaves)), _mm_set_ss(nearest));
            return _mm_comigt_ss(enter, leave);
        }
#endif
        return !segment.MeetsPlan(c.x - rx, c.z - rz, c.x + rx, c.z + rz, nearest);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const ColliderSlot* s = SlotOf(proxy);
        Offer(s ? s->target : nullptr);
        return true;
    }
};

struct AabbCollector : btBroadphaseAabbCallback {
    std::vector<ColliderSlot*>* out;
    uint32_t mask;
    bool process(const btBroadphaseProxy* proxy) override {
        ColliderSlot* s = SlotOf(proxy);
        if (s && s->FindableIn(mask)) out->push_back(s);
        return true;
    }
};

// Stops at the first triangle that comes within the radius.
struct SphereTriangleTest : btTriangleCallback {
    btVector3 center;
    btScalar radius2;
    bool hit = false;
    void processTriangle(btVector3* t, int, int) override {
        if (hit) return;
        // Reuse the collider's exact triangle test through glm.
        const Vec3 p = FromBt(center), a = FromBt(t[0]), b = FromBt(t[1]), c = FromBt(t[2]);
        const Vec3 ab = b - a, ac = c - a, ap = p - a;
        Vec3 q;
        const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
        const Vec3 bp = p - b;
        const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
        const Vec3 cp = p - c;
        const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
        const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d1 <= 0 && d2 <= 0) q = a;
        else if (d3 >= 0 && d4 <= d3) q = b;
        else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = a + ab * (d1 / (d1 - d3));
        else if (d6 >= 0 && d5 <= d6) q = c;
        else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = a + ac * (d2 / (d2 - d6));
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        else {
            const float denom = 1.0f / (va + vb + vc);
            q = a + ab * (vb * denom) + ac * (vc * denom);
        }
        if (glm::dot(q - p, q - p) <= radius2) hit = true;
    }
};

}  // namespace

// --- The world ----------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    PhysicsWorld& self;
    Scene& scene;

    // Queries and triggers: one collision object per collider.
    btDefaultCollisionConfiguration queryConfig{PoolsOf(128)};
    btCollisionDispatcher queryDispatcher{&queryConfig};
    btDbvtBroadphase queryBroadphase;
    TriggerPairFilter pairFilter;
    btCollisionWorld queryWorld{&queryDispatcher, &queryBroadphase, &queryConfig};
    // The query world's pairs: each trigger looks for what its box meets (see DetectTriggers);
    // the broadphase itself searches none, so moving hundreds of plain colliders costs only
    // their tree updates.
    btHashedOverlappingPairCache triggerPairs;
    // Short rays find their candidates here (see RayGrid.h); long ones walk the tree above.
    RayGrid<RayTarget> rayGrid;
    // The parts of kinematic bodies (a horde's limbs) have a grid of their own, which a ray
    // walks only when it asks for one of their layers: a horde's sight rays ask for others.
    RayGrid<RayTarget> partsGrid;
    uint32_t partsLayers = 0;  // every layer of a collider in partsGrid (and perhaps more)
    uint32_t partsLayerChanges = 0;
    bool queryChanged = true;  // a box in the query world moved or came since the last search

    // Rigid-body simulation: bodies and static copies of the solid colliders without a body.
    btDefaultCollisionConfiguration dynConfig{PoolsOf(1024)};
    btCollisionDispatcher dynDispatcher{&dynConfig};
    btDbvtBroadphase dynBroadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynWorld{&dynDispatcher, &dynBroadphase, &solver, &dynConfig};
    Vec3 gravity{0, -9.81f, 0};

    // Every collider's RayTarget, in blocks: a target stays where it is while its collider is in
    // the world, and a removed collider's goes to the next one that comes.
    struct RayTargets {
        std::vector<std::unique_ptr<RayTarget[]>> blocks;
        std::vector<RayTarget*> free;
        static constexpr size_t kBlock = 256;
        RayTarget* Take(ColliderSlot& s) {
            if (free.empty()) {
                blocks.push_back(std::make_unique<RayTarget[]>(kBlock));
                for (size_t i = kBlock; i-- > 0;) free.push_back(&blocks.back()[i]);
            }
            RayTarget* t = free.back();
            free.pop_back();
            *t = RayTarget{};
            t->slot = &s;
            t->collider = s.collider;
            t->object = s.object;
            return t;
        }
    } rayTargets;  // before the colliders, which give theirs back as they go
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    // Per object slot: its colliders, its body and the pass that last placed its tree.
    std::vector<ObjectEntry> objectEntries;
    const ObjectEntry* EntryOf(const GameObject& object) const {
        const size_t i = object.handle().slot;
        return i < objectEntries.size() ? &objectEntries[i] : nullptr;
    }
    ObjectEntry& MakeEntry(const GameObject& object) {
        const size_t i = object.handle().slot;
        if (i >= objectEntries.size()) objectEntries.resize(i + 1 + i / 2);
        return objectEntries[i];
    }
    BodySlot* BodyOf(const GameObject& object) const {
        const ObjectEntry* e = EntryOf(object);
        return e ? e->body : nullptr;
    }
    ColliderSlot* CollidersOf(const GameObject& object) const {
        const ObjectEntry* e = EntryOf(object);
        return e ? e->colliders : nullptr;
    }
    std::vector<BodySlot*> bodiesByDepth;
    std::vector<const Rigidbody*> rigidbodiesByDepth;  // theirs, side by side (see SyncBodiesAtRest)
    bool bodyOrderDirty = false;
    bool jointsDirty = false;
    bool anyJoint = false;  // some body may hold a joint (set when one is made)
    uint64_t nextSerial = 1;
    // SyncMoved's pass number (see ObjectEntry::placedInPass).
    uint32_t syncPass = 0;
    std::vector<Handle> moved;
    // Every body counts as moved (BodySlot::moved) until the next pass over the bodies, which
    // marks them as it reads them.
    bool allBodiesMoved = false;
    uint64_t bodyPass = 0;  // passes of SyncBodiesAtRest
    bool endingScene = false;

    // Kinematic bodies whose parts wait to be placed (see PlaceLoose), by anchor, found by their
    // trees' bounds in a grid of their own; the layers of all waiting parts. Bounds and layers
    // are taken again after something moved or a layer changed anywhere. Tree records are kept
    // for the world's life (one per object slot that was ever an anchor).
    std::vector<LooseTree*> looseTrees;
    ObjectTable<LooseTree> treeByAnchor;
    std::vector<std::unique_ptr<LooseTree>> treeStore;
    RayGrid<LooseTree> looseGrid;
    uint32_t looseLayers = 0;
    bool looseBoundsDirty = false;
    uint32_t looseLayerChanges = 0;
    uint64_t looseLinkChanges = 0;
    std::vector<LooseTree*> toPlace;
    std::vector<ColliderSlot*> triggerSlots;  // this step's trigger volumes

    // Moved colliders whose Bullet boxes are old ones (see PlaceCollider). A horde's root
    // boxes move every step, and their boxes in Bullet's trees are only looked at by trigger
    // volumes, sphere overlaps and rays longer than the grid serves (the query tree) and by
    // the simulation (the static copies): each box is brought up to date before one of those
    // could meet it. The ray grid always knows where they are.
    std::vector<ColliderSlot*> queryBoxesWaiting, solidBoxesWaiting;

    // Trigger pairs: the ones overlapping after the last step, sorted by serials.
    struct Pair {
        uint64_t a, b;
        ColliderSlot* sa;
        ColliderSlot* sb;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    enum class Report { Enter, Stay, Exit };
    struct Event {
        Report kind;
        Pair pair;
    };
    struct PendingExit {
        Ref<Collider> a, b;
    };
    std::vector<Pair> previous, current;
    std::vector<Event> events;
    std::vector<PendingExit> pendingExits;
    std::vector<std::unique_ptr<ColliderSlot>> deadSlots;
    bool delivering = false;
    size_t reportsLastStep = 0;

    std::vector<ColliderSlot*> candidates;
    std::vector<std::pair<uint64_t, Collider*>> found;
    btManifoldArray pairManifolds;

    struct DebugLine {
        Vec3 a, b;
        Color color;
    };
    std::vector<DebugLine> rayLines;

    Impl(PhysicsWorld& s, Scene& sc) : self(s), scene(sc) {
        queryBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        triggerPairs.setOverlapFilterCallback(&pairFilter);
        queryBroadphase.m_deferedcollide = true;
        // A collider's box in the tree reaches half its size ahead the way it moves, so that a
        // walking horde's boxes are put back into the tree every few steps, not every step.
        queryBroadphase.setVelocityPrediction(0.5f);
        // Each step's pass rebalances the trees by one pass at a time, not by one for every
        // hundred boxes: most boxes wait (see queryBoxesWaiting) and the few that move are
        // found by eight volumes a step, while a pass over a horde's tree costs tens of
        // microseconds.
        queryBroadphase.m_dupdates = 0;
        queryBroadphase.m_fupdates = 0;
        // Pairs are only read after the broadphase's own pass of the step: a moved box waits
        // for that pass instead of testing itself against both trees at once.
        dynBroadphase.m_deferedcollide = true;
        queryWorld.setForceUpdateAllAabbs(false);
        dynWorld.setForceUpdateAllAabbs(false);
        dynWorld.setGravity(ToBt(gravity));
    }

    ~Impl() {
        for (auto& b : bodies) DetachBody(*b);
        for (auto& c : colliders) DetachCollider(*c);
        for (auto& c : deadSlots) DetachCollider(*c);
    }

    // --- Collider shapes and poses --------------------------------------------------------

    // `kind`: c.shape() (the slot's, which spares a call through the component's table).
    static Vec4 ShapeParams(const Collider& c, Collider::Shape kind) {
        switch (kind) {
            case Collider::Shape::Box: {
                const Vec3 s = static_cast<const BoxCollider&>(c).size;
                return {s, 0};
            }
            case Collider::Shape::Sphere: return {static_cast<const SphereCollider&>(c).radius, 0, 0, 0};
            case Collider::Shape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                return {cap.radius, cap.height, static_cast<float>(cap.direction), 0};
            }
            case Collider::Shape::Mesh: return Vec4(0);
        }
        return Vec4(0);
    }

    void BuildShape(ColliderSlot& s) {
        const Collider& c = *s.collider;
        const Vec3 scale = glm::abs(s.object->lossyScale());
        std::unique_ptr<btCollisionShape> shape;
        switch (c.shape()) {
            case Collider::Shape::Box: {
                const Vec3 h = glm::max(glm::abs(static_cast<const BoxCollider&>(c).size * scale) * 0.5f, Vec3(1e-4f));
                auto box = std::make_unique<btBoxShape>(ToBt(h));
                box->setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
                shape = std::move(box);
                break;
            }
            case Collider::Shape::Sphere:
                shape = std::make_unique<btSphereShape>(std::max(static_cast<const SphereCollider&>(c).worldRadius(), 1e-4f));
                break;
            case Collider::Shape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                const float r = std::max(cap.worldRadius(), 1e-4f);
                const float h = 2 * cap.worldHalfSegment();
                switch (cap.direction) {
                    case CapsuleCollider::Direction::X: shape = std::make_unique<btCapsuleShapeX>(r, h); break;
                    case CapsuleCollider::Direction::Z: shape = std::make_unique<btCapsuleShapeZ>(r, h); break;
                    default: shape = std::make_unique<btCapsuleShape>(r, h); break;
                }
                break;
            }
            case Collider::Shape::Mesh: {
                const auto& mesh = static_cast<const MeshCollider&>(c);
                s.meshArray.reset();
                s.meshVertices.clear();
                s.meshIndices.clear();
                if (mesh.Valid() && !mesh.triangles.empty()) {
                    const Vec3 signedScale = s.object->lossyScale();
                    for (const Vec3& v : mesh.vertices) {
                        const Vec3 w = v * signedScale;
                        s.meshVertices.insert(s.meshVertices.end(), {w.x, w.y, w.z});
                    }
                    s.meshIndices = mesh.triangles;
                    s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                        static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), 3 * sizeof(int),
                        static_cast<int>(mesh.vertices.size()), s.meshVertices.data(), 3 * sizeof(btScalar));
                    shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true, true);
                } else {
                    shape = std::make_unique<btEmptyShape>();
                }
                s.meshRevision = mesh.revision();
                break;
            }
        }
        // Bullet wants an object out of its broadphase while its shape changes.
        const bool inQuery = s.query.getBroadphaseHandle() != nullptr;
        if (inQuery) RemoveQuery(s);
        s.query.setCollisionShape(shape.get());
        if (inQuery) AddQuery(s);
        if (s.solid) {
            dynWorld.removeCollisionObject(s.solid.get());
            s.solid->setCollisionShape(shape.get());
            dynWorld.addCollisionObject(s.solid.get(), btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        std::unique_ptr<btCollisionShape> old = std::move(s.shape);
        s.shape = std::move(shape);
        s.target->simpleReady = false;
        switch (s.kind) {
            case Collider::Shape::Box:
                s.shapeHalfExtents = FromBt(static_cast<const btBoxShape&>(*s.shape).getHalfExtentsWithMargin());
                break;
            case Collider::Shape::Sphere: s.shapeRadius = static_cast<const btSphereShape&>(*s.shape).getRadius(); break;
            case Collider::Shape::Capsule: {
                const auto& capsule = static_cast<const btCapsuleShape&>(*s.shape);
                s.shapeRadius = capsule.getRadius();
                s.shapeHalfHeight = capsule.getHalfHeight();
                s.shapeUpAxis = capsule.getUpAxis();
                break;
            }
            case Collider::Shape::Mesh: break;
        }
        s.scale = scale;
        s.params = ShapeParams(c, s.kind);
        if (s.body) RebuildBody(*s.body);  // before the old shape goes: the compound points at it
    }

    // Whether the collider should have a static copy in the simulation: only while the world has
    // rigid bodies to meet it (a scene without bodies pays nothing for the simulation).
    bool WantsSolid(const ColliderSlot& s) const { return !s.isTrigger && !s.body && !bodies.empty(); }

    void UpdateSolidCopy(ColliderSlot& s) {
        if (WantsSolid(s) && !s.solid) {
            s.solid = std::make_unique<btCollisionObject>();
            s.hasSolid = true;
            s.solid->setCollisionShape(s.shape.get());
            s.solid->setWorldTransform(s.xform);
            s.solid->setUserPointer(&s);
            // Placed (with its box) by PlaceCollider when its object moves; asleep, the step's
            // own pass over every active object's box leaves it alone.
            s.solid->setActivationState(ISLAND_SLEEPING);
            dynWorld.addCollisionObject(s.solid.get(), btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        } else if (!WantsSolid(s) && s.solid) {
            StopWaiting(s.solidBoxWaits, solidBoxesWaiting, &ColliderSlot::solidBoxWaits);
            dynWorld.removeCollisionObject(s.solid.get());
            s.solid.reset();
            s.hasSolid = false;
        }
    }

    // Takes a collider's query object out of the query world, with the trigger pairs it is in.
    void RemoveQuery(ColliderSlot& s) {
        if (btBroadphaseProxy* proxy = s.query.getBroadphaseHandle())
            triggerPairs.removeOverlappingPairsContainingProxy(proxy, &queryDispatcher);
        queryWorld.removeCollisionObject(&s.query);
    }

    // Re-adds the query object so that the pair filter sees a changed trigger flag or body.
    void Repair(ColliderSlot& s) {
        RemoveQuery(s);
        AddQuery(s);
    }

    // Puts the query object into the query world where the collider now stands (Bullet takes
    // its box from the object's pose).
    void AddQuery(ColliderSlot& s) {
        StopWaiting(s.queryBoxWaits, queryBoxesWaiting, &ColliderSlot::queryBoxWaits);
        s.query.setWorldTransform(s.xform);
        queryWorld.addCollisionObject(&s.query, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        queryChanged = true;
    }

    void PlaceCollider(ColliderSlot& s) {
        const GameObject& o = *s.object;
        const Quat r = o.rotation();
        const Vec3 origin = o.position() + r * (o.lossyScale() * s.collider->center);
        s.xform = btTransform(ToBt(r), ToBt(origin));
        s.target->simpleReady = false;
        Vec3 gridMin, gridMax;
        GridBoxOf(s, gridMin, gridMax);
        if (s.inPartsGrid != s.deferrable) {
            (s.inPartsGrid ? partsGrid : rayGrid).Remove(s.target, s.gridPlace);
            s.inPartsGrid = s.deferrable;
        }
        if (s.inPartsGrid) partsLayers |= LayerBit(o.layer);
        // Room to spare: a walking enemy's box is filed again every few steps, not every step.
        constexpr float kGridSpare = 0.15f;
        // Tagged with its layer: a ray passes by the colliders on layers it does not ask for
        // without reading them.
        (s.inPartsGrid ? partsGrid : rayGrid).Put(s.target, s.gridPlace, gridMin, gridMax, kGridSpare, s.layerBit);
        // Bullet's boxes of a box, sphere or capsule outside a body wait (see queryBoxesWaiting);
        // volumes, meshes and body parts place theirs at once.
        // (A collider placed before its query object is in the query world, as a new one is,
        // waits or is placed to no effect: AddQuery takes the pose and ends the wait.)
        const bool canWait = !s.isTrigger && s.kind != Collider::Shape::Mesh && !s.body;
        if (canWait)
            Wait(s, s.queryBoxWaits, queryBoxesWaiting);
        else
            PlaceQueryBox(s);
        if (s.hasSolid) {
            if (canWait)
                Wait(s, s.solidBoxWaits, solidBoxesWaiting);
            else
                PlaceSolidBox(s);
        }
        s.center = s.collider->center;
    }

    // A box round the collider where it now stands, for the ray grid: from its exact shape for
    // a box, sphere or capsule (made here, while the pose is at hand: every ray near it tests
    // that shape), from Bullet's for a mesh; widened by the contact threshold.
    static void GridBoxOf(const ColliderSlot& s, Vec3& min, Vec3& max) {
        const SimpleShape* shape = SimpleShapeOf(s);
        Vec3 lo, hi;
        if (!shape) {
            btVector3 a, b;
            s.shape->getAabb(s.xform, a, b);
            lo = FromBt(a);
            hi = FromBt(b);
        } else if (shape->kind == SimpleShape::Kind::Box) {
            const btMatrix3x3 reach = s.xform.getBasis().absolute();
            const Vec3 extent = FromBt(reach * ToBt(shape->halfExtents));
            lo = shape->center - extent;
            hi = shape->center + extent;
            s.target->boxReachX = extent.x;
            s.target->boxReachZ = extent.z;
        } else if (shape->kind == SimpleShape::Kind::Sphere) {
            lo = shape->center - shape->radius;
            hi = shape->center + shape->radius;
        } else {
            lo = glm::min(shape->a, shape->b) - shape->radius;
            hi = glm::max(shape->a, shape->b) + shape->radius;
        }
        min = lo - gContactBreakingThreshold;
        max = hi + gContactBreakingThreshold;
    }

    // --- Bullet's boxes that wait -----------------------------------------------------------

    static void Wait(ColliderSlot& s, uint32_t& at, std::vector<ColliderSlot*>& list) {
        if (at != ColliderSlot::kNotWaiting) return;
        at = static_cast<uint32_t>(list.size());
        list.push_back(&s);
    }

    static void StopWaiting(uint32_t& at, std::vector<ColliderSlot*>& list, uint32_t ColliderSlot::*member) {
        if (at == ColliderSlot::kNotWaiting) return;
        ColliderSlot* last = list.back();
        list[at] = last;
        last->*member = at;
        list.pop_back();
        at = ColliderSlot::kNotWaiting;
    }

    // The query object's box and pose (Bullet's contact tests with meshes read the pose).
    void PlaceQueryBox(ColliderSlot& s) {
        StopWaiting(s.queryBoxWaits, queryBoxesWaiting, &ColliderSlot::queryBoxWaits);
        s.query.setWorldTransform(s.xform);
        if (btBroadphaseProxy* proxy = s.query.getBroadphaseHandle()) {
            // The box Bullet's own update would give it: the shape's, widened by the contact threshold.
            btVector3 min, max;
            s.shape->getAabb(s.xform, min, max);
            const btVector3 widen(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
            queryBroadphase.setAabb(proxy, min - widen, max + widen, &queryDispatcher);
            queryChanged = true;
        }
    }

    void PlaceSolidBox(ColliderSlot& s) {
        StopWaiting(s.solidBoxWaits, solidBoxesWaiting, &ColliderSlot::solidBoxWaits);
        if (!s.solid) return;
        s.solid->setWorldTransform(s.xform);
        dynWorld.updateSingleAabb(s.solid.get());
    }

    void PlaceAllQueryBoxes() {
        while (!queryBoxesWaiting.empty()) PlaceQueryBox(*queryBoxesWaiting.back());
    }

    void PlaceAllSolidBoxes() {
        while (!solidBoxesWaiting.empty()) PlaceSolidBox(*solidBoxesWaiting.back());
    }

    // Brings up to date the query boxes that may meet the world box [min, max] (those whose
    // place in the ray grid does; all of them for a box of too many columns).
    void PlaceQueryBoxesIn(const Vec3& min, const Vec3& max) {
        if (queryBoxesWaiting.empty()) return;
        constexpr int kMaxColumns = 64;
        if (!rayGrid.VisitArea(min, max, kMaxColumns, [&](RayTarget* t) {
                if (ColliderSlot* c = t->slot; c->queryBoxWaits != ColliderSlot::kNotWaiting) PlaceQueryBox(*c);
            }))
            PlaceAllQueryBoxes();
    }

    // What SyncCollider knows of a collider's pose: nothing (compare the object's transform chain
    // with the one it was placed by), that its object or an ancestor moved, or that it was
    // placed in this step's pass over the moved objects.
    enum class Pose { Check, Moved, Placed };

    // Brings one collider up to date. `full` also looks at shape fields and the trigger flag
    // (designers' fields change without telling anyone).
    void SyncCollider(ColliderSlot& s, bool full, Pose pose = Pose::Check) {
        const Collider& c = *s.collider;
        bool poseChanged = !s.synced || pose == Pose::Moved || (pose == Pose::Check && ChainVersion(*s.object) != s.chain);
        bool reshape = false;
        if (full) {
            if (c.isTrigger != s.isTrigger) {
                s.isTrigger = c.isTrigger;
                UpdateSolidCopy(s);
                if (s.body) RebuildBody(*s.body);
                Repair(s);
            }
            if (c.center != s.center) poseChanged = true;
            reshape = ShapeParams(c, s.kind) != s.params ||
                      (s.kind == Collider::Shape::Mesh && static_cast<const MeshCollider&>(c).revision() != s.meshRevision);
        }
        if (!poseChanged && !reshape) return;
        // A new scale needs a new shape too.
        if (reshape || glm::abs(s.object->lossyScale()) != s.scale) BuildShape(s);
        PlaceCollider(s);
        s.chain = ChainVersion(*s.object);
        s.synced = true;
        // A part of a body that moved against the body (an animated limb, a new centre).
        if (s.body && !SamePose(PoseInBody(s), s.inBody)) RebuildBody(*s.body);
    }

    btTransform PoseInBody(const ColliderSlot& s) const {
        return ObjectPose(*s.body->object).inverse() * s.xform;
    }

    // Within 0.1 mm and about 0.16 degrees: float noise in poses composed far from the origin
    // must not pass for a limb that moved (each rebuild removes and re-adds the body).
    static bool SamePose(const btTransform& a, const btTransform& b) {
        return (a.getOrigin() - b.getOrigin()).length2() < 1e-8f &&
               std::abs(a.getRotation().dot(b.getRotation())) > 1 - 1e-6f;
    }

    // The body a collider on `object` belongs to: the one on the object itself, else the
    // nearest ancestor's.
    BodySlot* BodyFor(const GameObject* object) const {
        if (bodies.empty()) return nullptr;
        for (const GameObject* p = object; p; p = p->parent())
            if (BodySlot* b = BodyOf(*p)) return b;
        return nullptr;
    }

    // The colliders on `object` and below it.
    void CollectColliders(const GameObject& object, std::vector<ColliderSlot*>& out) const {
        for (ColliderSlot* c = CollidersOf(object); c; c = c->nextOnObject) out.push_back(c);
        for (const GameObject* child : object.children()) CollectColliders(*child, out);
    }

    // After a body came to or went from `root`: the colliders on it and below it (and
    // `formerParts`, those of a body that went) go to the body they now belong to. No other
    // collider's body changes, so a horde's thousands of bodies load without each one looking
    // at every collider. They are taken in the order of the collider list.
    void ReassignColliders(const GameObject& root, const std::vector<ColliderSlot*>& formerParts = {}) {
        std::vector<ColliderSlot*> parts = formerParts;
        CollectColliders(root, parts);
        std::sort(parts.begin(), parts.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->index < b->index; });
        parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
        std::vector<BodySlot*> touched;
        std::vector<ColliderSlot*> former = formerParts;
        std::sort(former.begin(), former.end());
        for (ColliderSlot* cp : parts) {
            ColliderSlot& c = *cp;
            if (c.stale) PlaceLoose(*c.body);
            BodySlot* now = BodyFor(c.object);
            // A part of a body that went is looked at even when it is left with no body: it
            // needs its static copy.
            if (now == c.body && !std::binary_search(former.begin(), former.end(), &c)) continue;
            if (c.body) {
                auto& list = c.body->colliders;
                list.erase(std::remove(list.begin(), list.end(), &c), list.end());
                touched.push_back(c.body);
            }
            c.body = now;
            if (now) {
                now->colliders.push_back(&c);
                touched.push_back(now);
            }
            c.deferrable = Deferrable(c);
            UpdateSolidCopy(c);
            Repair(c);
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (BodySlot* b : touched) RebuildBody(*b);
    }

    // The colliders on `object` and below it, after it moved; the bodies there learn that their
    // objects moved. A tree placed earlier in this pass (an ancestor was listed too) is skipped.
    void SyncTree(const GameObject& object) {
        ObjectEntry& entry = MakeEntry(object);
        if (entry.placedInPass == syncPass) return;
        entry.placedInPass = syncPass;
        ++treeObjectsWalked;
        BodySlot* body = entry.body;  // (what follows adds no entry, but the list is read up front)
        for (ColliderSlot* c = entry.colliders; c; c = c->nextOnObject) {
            if (c->deferrable)
                Defer(*c);
            else
                SyncCollider(*c, false, Pose::Moved);
        }
        if (body) body->moved = true;
        for (const GameObject* child : object.children()) SyncTree(*child);
    }

    // A pass over every collider reads a little of each slot and (`component`) of its Collider,
    // which lie far apart in memory: they are fetched some colliders ahead of collider `i`.
    // Inlined by force: as a call of its own, g++ finds it does nothing and drops it.
    [[gnu::always_inline]] void FetchAhead(size_t i, bool component) const {
        constexpr size_t kAhead = 16;
        if (i + kAhead < colliders.size()) {
            const char* slot = reinterpret_cast<const char*>(colliders[i + kAhead].get());
            __builtin_prefetch(slot);
            __builtin_prefetch(slot + 64);
        }
        if (component && i + kAhead / 2 < colliders.size()) {
            // The fields the pass reads: Collider's own at its end and the shape's after them.
            const char* c = reinterpret_cast<const char*>(colliders[i + kAhead / 2]->collider);
            __builtin_prefetch(c + kFieldsBegin);
            __builtin_prefetch(c + kFieldsEnd - 1);
        }
    }

    // Objects a walk of the moved trees visited per listed object, the last time one ran: a
    // walking enemy whose bones held still is listed alone and brings its whole figure.
    size_t treeObjectsWalked = 0;
    float walkedPerMove = 1;

    // Takes the scene's list of moved objects and walks their trees (false), or leaves each
    // collider to look at its own transform chain (true: see SyncMovedCollider), which the
    // caller then does for every collider.
    bool TakeMoved() {
        if (++syncPass == 0) {
            for (ObjectEntry& e : objectEntries) e.placedInPass = 0;
            syncPass = 1;
        }
        // More objects to walk than there are colliders (a horde's animated limbs, most of them
        // without a collider of their own; a horde walking): each collider looks at its own
        // transform chain instead of walking every moved tree. The guess at the walk leans back
        // towards one object per move each time it is not tried, so it is tried again now and then.
        const bool listed = scene.TakeMovedObjects(moved);
        if (!listed || static_cast<float>(moved.size()) * walkedPerMove > static_cast<float>(colliders.size())) {
            if (listed) walkedPerMove = 1 + 0.995f * (walkedPerMove - 1);
            return true;
        }
        treeObjectsWalked = 0;
        for (Handle h : moved)
            if (auto* o = static_cast<GameObject*>(handles::Resolve(h)); o && &o->scene() == &scene) SyncTree(*o);
        if (!moved.empty()) walkedPerMove = std::max(1.0f, static_cast<float>(treeObjectsWalked) / static_cast<float>(moved.size()));
        return false;
    }

    void SyncMovedCollider(ColliderSlot& c) {
        if (c.deferrable)
            Defer(c);
        else
            SyncCollider(c, false);
    }

    // Poses of the colliders whose objects moved since the last look (the scene lists them).
    void SyncMoved() {
        if (!TakeMoved()) return;
        for (size_t i = 0; i < colliders.size(); ++i) {
            FetchAhead(i, false);
            SyncMovedCollider(*colliders[i]);
        }
        allBodiesMoved = true;
    }

    // A step looks at everything: poses of what moved, and every collider's fields (the poses
    // are current after SyncMoved, so the pass over all colliders reads fields only).
    void SyncColliders(bool full) {
        if (!full) {
            SyncMoved();
            return;
        }
        triggerSlots.clear();
        size_t i = 0;
        if (TakeMoved()) {
            // Both passes over every collider in one, for as long as the fields' pass only reads
            // (designers' fields seldom change): each collider is fetched once. From a collider
            // whose fields changed on, the two go one after the other, as they would apart.
            for (; i < colliders.size(); ++i) {
                FetchAhead(i, true);
                ColliderSlot& c = *colliders[i];
                SyncMovedCollider(c);
                if (FieldsToSync(c)) break;
                if (c.isTrigger) triggerSlots.push_back(&c);
            }
            for (size_t k = i + 1; k < colliders.size(); ++k) {
                FetchAhead(k, false);
                SyncMovedCollider(*colliders[k]);
            }
            allBodiesMoved = true;
        }
        for (; i < colliders.size(); ++i) {
            FetchAhead(i, true);
            SyncFields(*colliders[i]);
        }
    }

    // The fields' pass for one collider.
    void SyncFields(ColliderSlot& s) {
        if (s.stale) {
            // Its fields are looked at when it is placed, unless they changed now.
            if (!FieldsChanged(s)) return;
            PlaceLoose(*s.body);
        }
        SyncCollider(s, true, Pose::Placed);
        if (s.isTrigger) triggerSlots.push_back(&s);
    }

    // Whether SyncFields would do more than read (and list a volume). Once it found nothing to
    // do, moves of other colliders' objects leave it nothing: a placement takes the fields it
    // reads from the collider.
    bool FieldsToSync(const ColliderSlot& s) const {
        if (s.stale) return FieldsChanged(s);
        const Collider& c = *s.collider;
        return !s.synced || c.isTrigger != s.isTrigger || c.center != s.center || ShapeParams(c, s.kind) != s.params ||
               (s.kind == Collider::Shape::Mesh && static_cast<const MeshCollider&>(c).revision() != s.meshRevision);
    }

    bool FieldsChanged(const ColliderSlot& s) const {
        const Collider& c = *s.collider;
        return c.isTrigger != s.isTrigger || c.center != s.center || ShapeParams(c, s.kind) != s.params;
    }

    // --- Parts that wait to be placed --------------------------------------------------------
    // A horde's animated ragdoll limbs move every frame and almost nothing looks at them: the
    // sight rays ask for other layers, the gaze ray passes a few, the trigger volumes stand
    // somewhere else, nothing is simulated. A moved part of a kinematic body is therefore only
    // marked; its body is placed (all its waiting parts, as a move would place them) before
    // anything that may meet it: a ray on one of its layers whose segment crosses the body's
    // bound, a sphere overlap likewise, a trigger volume whose box meets the bound, a
    // simulation step with a falling body near it (see PlaceLooseNearSimulated), a change of
    // its fields or body, and debug drawing.

    void Defer(ColliderSlot& s) {
        looseBoundsDirty = true;
        if (s.stale) return;
        s.SetStale(true);
        BodySlot& b = *s.body;
        if (!b.loose) {
            b.loose = true;
            b.layers = 0;
            const GameObject* anchor = b.object;
            while (anchor->parent() && anchor->parent()->parent()) anchor = anchor->parent();
            LooseTree& t = TreeOf(*anchor);
            if (t.bodies.empty()) {
                t.index = looseTrees.size();
                looseTrees.push_back(&t);
                t.layers = 0;
            }
            b.tree = &t;
            b.inTree = t.bodies.size();
            t.bodies.push_back(&b);
        }
        // Its reach holds from the last time it waited (it is taken over all its parts that can
        // wait) unless an offset, a scale or a parent changed anywhere since, or its parts did
        // (see RebuildBody): a horde's limbs placed near a trigger volume in one step wait
        // again in the next without their links being read again.
        if (b.reachLinks != scene.linkChanges()) b.reachDirty = true;
        if (b.reachDirty || !(b.reach <= b.tree->reach)) b.tree->reachDirty = true;
        const uint32_t bit = LayerBit(s.object->layer);
        b.layers |= bit;
        b.tree->layers |= bit;
        looseLayers |= bit;
    }

    LooseTree& TreeOf(const GameObject& anchor) {
        LooseTree*& t = treeByAnchor[anchor];
        if (!t) {
            treeStore.push_back(std::make_unique<LooseTree>());
            t = treeStore.back().get();
        }
        if (t->anchor != &anchor) {
            // The slot of an object that went (its tree had emptied), now another's.
            t->anchor = &anchor;
            t->reachDirty = true;
        }
        return *t;
    }

    void PlaceLoose(BodySlot& b) {
        if (!b.loose) return;
        // An animator nobody sees may have left the parts' turns waiting: they are placed as posed.
        scene.CatchUpPose(*b.object);
        b.loose = false;
        LooseTree& t = *b.tree;
        BodySlot* lastBody = t.bodies.back();
        t.bodies[b.inTree] = lastBody;
        lastBody->inTree = b.inTree;
        t.bodies.pop_back();
        if (t.bodies.empty()) {
            // It stays filed where it was (queries pass over trees that wait for nothing): when
            // it waits again a step later it is most often still inside the box it was filed by.
            LooseTree* lastTree = looseTrees.back();
            looseTrees[t.index] = lastTree;
            lastTree->index = t.index;
            looseTrees.pop_back();
        }
        b.tree = nullptr;
        b.moved = true;
        for (ColliderSlot* c : b.colliders)
            if (c->stale) {
                c->SetStale(false);
                SyncCollider(*c, false);
            }
    }

    void PlaceTree(LooseTree& t) {
        while (!t.bodies.empty()) PlaceLoose(*t.bodies.back());
    }

    void PlaceAllLoose() {
        while (!looseTrees.empty()) PlaceTree(*looseTrees.back());
    }

    static bool Deferrable(const ColliderSlot& s) {
        return s.body && s.body->kinematic && !s.isTrigger && s.kind != Collider::Shape::Mesh;
    }

    // After its parts, their shapes (RebuildBody) or its kind changed: its reach is taken again.
    void UpdateDeferrable(BodySlot& b) {
        b.reachDirty = true;
        for (ColliderSlot* c : b.colliders) c->deferrable = Deferrable(*c);
    }

    // How far a waiting part reaches from its anchor's origin wherever its object now stands,
    // from local offsets and scales alone (no world pose is composed; turns cannot lengthen a
    // link): each link's offset scaled by the largest scales above it, and the shape's own
    // reach. Bullet's margins, its contact threshold and the shapes' smallest size are inside
    // the 5 cm added. Infinite when the part is no longer under the anchor, or the anchor no
    // longer a top object's child.
    // The anchor is only looked at once the walk up from the part has met it (it may be gone).
    static float LooseReach(const ColliderSlot& s, const GameObject* anchor) {
        float extent = 0;
        switch (s.kind) {
            case Collider::Shape::Box: extent = 0.5f * glm::length(Vec3(s.params)); break;
            case Collider::Shape::Sphere: extent = std::abs(s.params.x); break;
            case Collider::Shape::Capsule: extent = std::abs(s.params.x) + 0.5f * std::abs(s.params.y); break;
            case Collider::Shape::Mesh: break;
        }
        constexpr float kEverywhere = std::numeric_limits<float>::infinity();
        const GameObject* o = s.object;
        float r = MaxAbs(o->localScale()) * (glm::length(s.collider->center) + extent);
        for (; o != anchor; o = o->parent()) {
            if (!o->parent()) return kEverywhere;
            r = MaxAbs(o->parent()->localScale()) * (glm::length(o->localPosition()) + r);
        }
        if (const GameObject* top = anchor->parent()) {
            if (top->parent()) return kEverywhere;
            r *= MaxAbs(top->localScale());
        }
        return r * (1 + 1e-4f) + 0.05f;
    }

    // The anchor's world position from its and its top object's local transforms (as the scene
    // composes it).
    static Vec3 AnchorPosition(const GameObject& anchor) {
        const GameObject* top = anchor.parent();
        if (!top) return anchor.localPosition();
        return top->localPosition() + top->localRotation() * (top->localScale() * anchor.localPosition());
    }

    // Layers of the waiting parts, read again after a layer changed anywhere.
    void PrepareLooseLayers() {
        const uint32_t layerChanges = ObjectLayer::changes();
        if (layerChanges == looseLayerChanges) return;
        looseLayerChanges = layerChanges;
        looseLayers = 0;
        for (LooseTree* t : looseTrees) {
            t->layers = 0;
            for (BodySlot* b : t->bodies) {
                b->layers = 0;
                for (const ColliderSlot* c : b->colliders)
                    if (c->stale) b->layers |= LayerBit(c->object->layer);
                t->layers |= b->layers;
            }
            looseLayers |= t->layers;
        }
    }

    // Bounds of the waiting trees as their objects now stand: a read of each anchor's position,
    // unless a link changed (the reaches are then taken again).
    void PrepareLooseBounds() {
        const uint64_t links = scene.linkChanges();
        const bool relinked = links != looseLinkChanges;
        if (!looseBoundsDirty && !relinked) return;
        looseBoundsDirty = false;
        looseLinkChanges = links;
        constexpr float kHuge = std::numeric_limits<float>::max();
        for (size_t i = 0; i < looseTrees.size(); ++i) {
            // Each tree's anchor and top object are read: fetched some trees ahead.
            constexpr size_t kAhead = 12;
            if (i + kAhead < looseTrees.size()) __builtin_prefetch(looseTrees[i + kAhead]);
            if (i + kAhead * 2 / 3 < looseTrees.size()) GameObject::PrefetchTransform(looseTrees[i + kAhead * 2 / 3]->anchor);
            // (Only an anchor known to be there is read: one whose tree's reach still holds.)
            if (const LooseTree* soon = i + kAhead / 3 < looseTrees.size() ? looseTrees[i + kAhead / 3] : nullptr;
                soon && !relinked && !soon->reachDirty && std::isfinite(soon->reach))
                if (const GameObject* top = soon->anchor->parent()) GameObject::PrefetchTransform(top);
            LooseTree* t = looseTrees[i];
            if (relinked || t->reachDirty) {
                t->reachDirty = false;
                t->reach = 0;
                for (BodySlot* b : t->bodies) {
                    if (relinked || b->reachDirty) {
                        b->reachDirty = false;
                        b->reachLinks = links;
                        b->reach = 0;
                        for (const ColliderSlot* c : b->colliders)
                            if (c->deferrable) b->reach = std::max(b->reach, LooseReach(*c, t->anchor));
                    }
                    t->reach = std::max(t->reach, b->reach);
                }
            }
            // An infinite reach: a part left its anchor (whose object may be gone since).
            Vec3 lo(-kHuge), hi(kHuge);  // nowhere in particular: met by everything
            if (std::isfinite(t->reach)) {
                const Vec3 at = AnchorPosition(*t->anchor);
                const float r = t->reach + 1e-6f * MaxAbs(at);  // rounding far from the origin
                const auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
                if (finite(at - r) && finite(at + r)) {
                    lo = at - r;
                    hi = at + r;
                }
            }
            t->boundMin = lo;
            t->boundMax = hi;
            // Filed with room to spare, so that a walking enemy is filed again every few steps.
            constexpr float kSpare = 0.5f;
            looseGrid.Put(t, t->gridPlace, lo, hi, kSpare);
        }
    }

    // Places the waiting trees with a part on a layer in `mask` whose bounds the segment crosses.
    void PlaceLooseOnRay(const Vec3& origin, const Vec3& unit, float length, uint32_t mask) {
        if (looseTrees.empty()) return;
        PrepareLooseLayers();
        if (!(mask & looseLayers)) return;
        PrepareLooseBounds();
        toPlace.clear();
        const GridSegment segment(origin, unit);
        auto consider = [&](LooseTree* t) {
            if (!t->bodies.empty() && (t->layers & mask) && segment.Meets(t->boundMin, t->boundMax, length)) toPlace.push_back(t);
        };
        if (length <= kGridRayLength)
            looseGrid.Walk(origin, unit, length, [&](LooseTree* t, float reach) {
                consider(t);
                return reach;
            });
        else
            for (LooseTree* t : looseTrees) consider(t);
        for (LooseTree* t : toPlace) PlaceTree(*t);
    }

    // Adds to toPlace the waiting trees with a part on a layer in `mask` whose bounds meet the box.
    void CollectLooseInBox(const Vec3& min, const Vec3& max, uint32_t mask) {
        auto consider = [&](LooseTree* t) {
            if (!t->bodies.empty() && (t->layers & mask) && BoxesMeet(min, max, t->boundMin, t->boundMax)) toPlace.push_back(t);
        };
        constexpr int kMaxColumns = 64;
        if (!looseGrid.VisitArea(min, max, kMaxColumns, consider))
            for (LooseTree* t : looseTrees) consider(t);
    }

    void PlaceLooseInBox(const Vec3& min, const Vec3& max, uint32_t mask) {
        if (looseTrees.empty()) return;
        PrepareLooseLayers();
        if (!(mask & looseLayers)) return;
        PrepareLooseBounds();
        toPlace.clear();
        CollectLooseInBox(min, max, mask);
        for (LooseTree* t : toPlace) PlaceTree(*t);
    }

    // Places the waiting trees that this step's trigger volumes may touch.
    void PlaceLooseNearTriggers() {
        if (looseTrees.empty() || triggerSlots.empty()) return;
        PrepareLooseLayers();
        PrepareLooseBounds();
        toPlace.clear();
        const Vec3 pad(0.1f);  // the touch distance and then some
        for (const ColliderSlot* t : triggerSlots) {
            if (t->dead) continue;
            btVector3 min, max;
            t->shape->getAabb(t->xform, min, max);
            CollectLooseInBox(FromBt(min) - pad, FromBt(max) + pad, kAllLayers);
        }
        for (LooseTree* t : toPlace) PlaceTree(*t);
    }

    // Brings up to date the query boxes that this step's trigger volumes may touch.
    void PlaceQueryBoxesNearTriggers() {
        const Vec3 pad(0.1f);  // the touch distance and then some
        for (const ColliderSlot* t : triggerSlots) {
            if (t->dead || queryBoxesWaiting.empty()) continue;
            btVector3 min, max;
            t->shape->getAabb(t->xform, min, max);
            PlaceQueryBoxesIn(FromBt(min) - pad, FromBt(max) + pad);
        }
    }

    // Queries see objects where they are now, on the layers they are on now.
    void SyncForQuery() {
        SyncMoved();
        NoteLayers();
    }

    // Each collider's layer bit, read again from the objects after a layer changed anywhere.
    uint32_t layerChangesNoted = 0;
    void NoteLayers() {
        const uint32_t changes = ObjectLayer::changes();
        if (changes == layerChangesNoted) return;
        layerChangesNoted = changes;
        for (auto& c : colliders)
            if (const uint32_t bit = LayerBit(c->object->layer); bit != c->layerBit) {
                c->SetLayerBit(bit);
                (c->inPartsGrid ? partsGrid : rayGrid).Retag(c->target, c->gridPlace, bit);
            }
    }

    // The layers of the colliders in partsGrid, read again after a layer changed anywhere.
    uint32_t PartsLayers() {
        const uint32_t changes = ObjectLayer::changes();
        if (changes != partsLayerChanges) {
            partsLayerChanges = changes;
            partsLayers = 0;
            for (const auto& c : colliders)
                if (c->inPartsGrid) partsLayers |= LayerBit(c->object->layer);
        }
        return partsLayers;
    }

    void AddCollider(Collider& c) {
        auto slot = std::make_unique<ColliderSlot>();
        ColliderSlot& s = *slot;
        s.collider = &c;
        s.object = &c.gameObject();
        s.serial = nextSerial++;
        s.kind = c.shape();
        s.isTrigger = c.isTrigger;
        s.target = rayTargets.Take(s);
        s.targetsFree = &rayTargets.free;
        s.SetLayerBit(LayerBit(s.object->layer));
        s.query.setUserPointer(&s);
        s.query.setActivationState(DISABLE_DEACTIVATION);
        s.index = colliders.size();
        s.body = BodyFor(s.object);
        BuildShape(s);
        const uint32_t chain = ChainVersion(*s.object);
        PlaceCollider(s);
        s.chain = chain;
        s.synced = true;
        AddQuery(s);
        UpdateSolidCopy(s);
        c.slot_ = &s;
        c.world_ = &self;
        ColliderSlot*& head = MakeEntry(*s.object).colliders;
        s.nextOnObject = head;
        head = &s;
        colliders.push_back(std::move(slot));
        if (s.body) {
            s.body->colliders.push_back(&s);
            RebuildBody(*s.body);
        }
    }

    void DetachCollider(ColliderSlot& s) {
        StopWaiting(s.queryBoxWaits, queryBoxesWaiting, &ColliderSlot::queryBoxWaits);
        StopWaiting(s.solidBoxWaits, solidBoxesWaiting, &ColliderSlot::solidBoxWaits);
        (s.inPartsGrid ? partsGrid : rayGrid).Remove(s.target, s.gridPlace);
        if (s.query.getBroadphaseHandle()) RemoveQuery(s);
        if (s.solid) {
            dynWorld.removeCollisionObject(s.solid.get());
            s.solid.reset();
            s.hasSolid = false;
        }
        if (s.collider && s.collider->slot_ == &s) {
            s.collider->slot_ = nullptr;
            s.collider->world_ = nullptr;
        }
    }

    void RemoveCollider(Collider& c, bool reportExits) {
        ColliderSlot* sp = c.slot_;
        if (!sp) return;
        ColliderSlot& s = *sp;
        // Its contacts end now.
        size_t kept = 0;
        for (size_t i = 0; i < previous.size(); ++i) {
            const Pair& p = previous[i];
            if (p.sa == &s || p.sb == &s) {
                if (!endingScene && reportExits)
                    pendingExits.push_back({Ref<Collider>(p.sa->collider), Ref<Collider>(p.sb->collider)});
            } else {
                previous[kept++] = p;
            }
        }
        previous.resize(kept);
        DetachCollider(s);
        s.SetDead();
        for (ColliderSlot** link = &MakeEntry(*s.object).colliders; *link; link = &(*link)->nextOnObject)
            if (*link == &s) {
                *link = s.nextOnObject;
                break;
            }
        if (s.body) {
            auto& list = s.body->colliders;
            list.erase(std::remove(list.begin(), list.end(), &s), list.end());
            RebuildBody(*s.body);
            s.body = nullptr;
        }
        // Take the slot out of the list (swap with the last).
        const size_t i = s.index;
        std::unique_ptr<ColliderSlot> owned = std::move(colliders[i]);
        if (i + 1 != colliders.size()) {
            colliders[i] = std::move(colliders.back());
            colliders[i]->index = i;
        }
        colliders.pop_back();
        if (delivering) {
            deadSlots.push_back(std::move(owned));  // events of this step may still name it
        } else {
            owned.reset();
            DeliverPendingExits();
        }
    }

    // --- Trigger reports -------------------------------------------------------------------

    void Deliver(Report kind, Collider& on, Collider& other) {
        GameObject& o = on.gameObject();
        const char* hook = kind == Report::Enter ? "OnTriggerEnter" : kind == Report::Stay ? "OnTriggerStay" : "OnTriggerExit";
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component& c = *o.components()[i];
            if (!c.IsLive()) continue;
            scene.Guard(c, hook, [&] {
                switch (kind) {
                    case Report::Enter: c.OnTriggerEnter(other); break;
                    case Report::Stay: c.OnTriggerStay(other); break;
                    case Report::Exit: c.OnTriggerExit(other); break;
                }
            });
        }
    }

    void DeliverPair(Report kind, Collider& a, Collider& b) {
        ++reportsLastStep;
        Deliver(kind, a, b);
        Deliver(kind, b, a);
    }

    void DeliverPendingExits() {
        if (delivering) return;
        delivering = true;
        for (size_t i = 0; i < pendingExits.size(); ++i) {
            Collider* a = pendingExits[i].a.TryGet();
            Collider* b = pendingExits[i].b.TryGet();
            if (a && b) DeliverPair(Report::Exit, *a, *b);
        }
        pendingExits.clear();
        delivering = false;
        deadSlots.clear();
    }

    // Brings the trigger pairs up to date: a pair for every trigger and collider whose broadphase
    // boxes meet (and that the pair filter lets through), none for boxes that parted.
    void FindTriggerPairs() {
        // The broadphase's own pass, without its deferred pair search: it rebalances the trees.
        queryBroadphase.m_deferedcollide = false;
        queryWorld.computeOverlappingPairs();
        queryBroadphase.m_deferedcollide = true;
        // Pairs only come and go when a box moved or came.
        if (!queryChanged) return;
        queryChanged = false;

        struct Meets : btBroadphaseAabbCallback {
            btHashedOverlappingPairCache* pairs;
            btBroadphaseProxy* trigger;
            bool process(const btBroadphaseProxy* proxy) override {
                if (proxy != trigger) pairs->addOverlappingPair(trigger, const_cast<btBroadphaseProxy*>(proxy));
                return true;
            }
        } meets;
        meets.pairs = &triggerPairs;
        // The step's volumes, gathered in collider order by its pass over every collider: no
        // collider came, went or changed its trigger flag since.
        for (ColliderSlot* cp : triggerSlots) {
            ColliderSlot& c = *cp;
            if (!c.isTrigger || c.dead || !c.query.getBroadphaseHandle()) continue;
            auto* proxy = static_cast<btDbvtProxy*>(c.query.getBroadphaseHandle());
            meets.trigger = proxy;
            queryBroadphase.aabbTest(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), meets);
        }
        struct Parted : btOverlapCallback {
            bool processOverlap(btBroadphasePair& pair) override {
                const auto* a = static_cast<const btDbvtProxy*>(pair.m_pProxy0);
                const auto* b = static_cast<const btDbvtProxy*>(pair.m_pProxy1);
                return !Intersect(a->leaf->volume, b->leaf->volume);
            }
        } parted;
        triggerPairs.processAllOverlappingPairs(&parted, &queryDispatcher);
    }

    // Whether the two colliders of a trigger pair touch (to within kTouchDistance): exactly by
    // our own tests for boxes, spheres and capsules, by Bullet's contact pass for meshes.
    bool PairTouches(btBroadphasePair& pair, ColliderSlot& a, ColliderSlot& b) {
        if (!self.generalShapeTests)
            if (const SimpleShape *x = SimpleShapeOf(a), *y = SimpleShapeOf(b); x && y) return Touching(*x, *y, kTouchDistance);
        // Bullet's test reads the query objects' poses.
        for (ColliderSlot* side : {&a, &b})
            if (side->queryBoxWaits != ColliderSlot::kNotWaiting) PlaceQueryBox(*side);
        queryDispatcher.getNearCallback()(pair, queryDispatcher, queryWorld.getDispatchInfo());
        if (!pair.m_algorithm) return false;
        pairManifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(pairManifolds);
        for (int m = 0; m < pairManifolds.size(); ++m)
            for (int p = 0; p < pairManifolds[m]->getNumContacts(); ++p)
                if (pairManifolds[m]->getContactPoint(p).getDistance() <= kTouchDistance) return true;
        return false;
    }

    void DetectTriggers() {
        FindTriggerPairs();
        triggerSlots.clear();  // the reports' hooks may take volumes out of the world
        current.clear();
        btBroadphasePairArray& pairs = triggerPairs.getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            ColliderSlot* a = SlotOf(pairs[i].m_pProxy0);
            ColliderSlot* b = SlotOf(pairs[i].m_pProxy1);
            // A part still waiting to be placed is too far from every volume to touch one.
            if (!a || !b || a->stale || b->stale || (!a->isTrigger && !b->isTrigger)) continue;
            // So is a collider whose Bullet box still waits (those near volumes were placed
            // before this pass): it moved away since the pair was found. Its box goes where it
            // is, so that the pair parts.
            if (ColliderSlot* away = a->queryBoxWaits != ColliderSlot::kNotWaiting ? a
                                     : b->queryBoxWaits != ColliderSlot::kNotWaiting ? b
                                                                                     : nullptr) {
                PlaceQueryBox(*away);
                continue;
            }
            // Boxes the ray grid files them by (each round its collider) that stand apart
            // tell without a look at the shapes.
            const Vec3 touch(kTouchDistance);
            if (!BoxesMeet(a->gridPlace.min - touch, a->gridPlace.max + touch, b->gridPlace.min, b->gridPlace.max) ||
                !PairTouches(pairs[i], *a, *b))
                continue;
            if (a->serial > b->serial) std::swap(a, b);
            current.push_back({a->serial, b->serial, a, b});
        }
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end()), current.end());

        // Merge with the last step's pairs: new ones enter, kept ones stay, gone ones leave.
        events.clear();
        size_t i = 0, j = 0;
        while (i < previous.size() || j < current.size()) {
            if (j == current.size() || (i < previous.size() && previous[i] < current[j])) {
                events.push_back({Report::Exit, previous[i++]});
            } else if (i == previous.size() || current[j] < previous[i]) {
                events.push_back({Report::Enter, current[j++]});
            } else {
                events.push_back({Report::Stay, current[j]});
                ++i;
                ++j;
            }
        }
        previous.swap(current);

        delivering = true;
        for (size_t e = 0; e < events.size(); ++e) {
            const Event& ev = events[e];
            // A hook may have taken one of the two out of the world: its leave went out then.
            if (ev.pair.sa->dead || ev.pair.sb->dead) continue;
            // One of the two is marked for destruction: nothing enters or stays with it (the
            // pair's leave is reported to the other when it goes, at the end of the frame).
            if (ev.kind != Report::Exit && (!ev.pair.sa->Findable() || !ev.pair.sb->Findable())) continue;
            DeliverPair(ev.kind, *ev.pair.sa->collider, *ev.pair.sb->collider);
            if (!pendingExits.empty()) {
                for (size_t k = 0; k < pendingExits.size(); ++k) {
                    Collider* a = pendingExits[k].a.TryGet();
                    Collider* b = pendingExits[k].b.TryGet();
                    if (a && b) DeliverPair(Report::Exit, *a, *b);
                }
                pendingExits.clear();
            }
        }
        delivering = false;
        deadSlots.clear();
    }

    // --- Bodies ----------------------------------------------------------------------------

    btTransform ObjectPose(const GameObject& o) const { return btTransform(ToBt(o.rotation()), ToBt(o.position())); }

    void RebuildBody(BodySlot& b) {
        if (!b.body) return;
        // The body's frame is built from where its parts stand.
        PlaceLoose(b);
        auto compound = std::make_unique<btCompoundShape>(false);
        for (ColliderSlot* c : b.colliders) {
            c->inBody = PoseInBody(*c);
            if (c->isTrigger || c->kind == Collider::Shape::Mesh || !c->shape) continue;
            compound->addChildShape(c->inBody, c->shape.get());
        }
        if (b.inWorld) dynWorld.removeRigidBody(b.body.get());
        b.body->setCollisionShape(compound.get());
        b.compound = std::move(compound);
        b.applied = false;  // mass and inertia again for the new shape
        ApplyBodyFields(b);
        if (!b.inWorld) {
            dynWorld.addRigidBody(b.body.get());
            b.inWorld = true;
        }
        UpdateDeferrable(b);
    }

    void ApplyBodyFields(BodySlot& b) {
        Rigidbody& r = *b.rigidbody;
        const float mass = std::max(r.mass, 0.001f);
        const bool kinematic = r.isKinematic;
        if (!b.applied || kinematic != b.kinematic || mass != b.mass) {
            const bool wasIn = b.inWorld;
            if (wasIn) dynWorld.removeRigidBody(b.body.get());
            btRigidBody& body = *b.body;
            if (kinematic) {
                body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setMassProps(0, btVector3(0, 0, 0));
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                body.forceActivationState(DISABLE_DEACTIVATION);
                b.asleep = false;
                const btTransform pose = ObjectPose(*b.object);
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                b.motion->setWorldTransform(pose);
            } else {
                body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                btVector3 inertia(0, 0, 0);
                if (b.compound && b.compound->getNumChildShapes() > 0)
                    b.compound->calculateLocalInertia(mass, inertia);
                else
                    inertia = btVector3(1, 1, 1) * (0.1f * mass);
                body.setMassProps(mass, inertia);
                body.forceActivationState(ACTIVE_TAG);
                b.asleep = false;
                body.setDeactivationTime(0);
                body.activate(true);
            }
            body.updateInertiaTensor();
            if (b.applied && kinematic != b.kinematic) jointsDirty = true;
            b.kinematic = kinematic;
            // Its parts wait no more once it is simulated (callers place them first).
            UpdateDeferrable(b);
            b.mass = mass;
            if (wasIn) dynWorld.addRigidBody(b.body.get());
            b.gravity = !r.useGravity;  // force the gravity below to be set again
        }
        if (r.useGravity != b.gravity || !b.applied) {
            b.body->setGravity(r.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
            b.gravity = r.useGravity;
            b.body->activate(true);
        }
        if (r.drag != b.drag || r.angularDrag != b.angularDrag) {
            b.body->setDamping(std::clamp(r.drag, 0.0f, 1.0f), std::clamp(r.angularDrag, 0.0f, 1.0f));
            b.drag = r.drag;
            b.angularDrag = r.angularDrag;
        }
        b.applied = true;
    }

    void AddBody(Rigidbody& r) {
        auto slot = std::make_unique<BodySlot>();
        BodySlot& b = *slot;
        b.rigidbody = &r;
        b.object = &r.gameObject();
        const btTransform pose = ObjectPose(*b.object);
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        b.compound = std::make_unique<btCompoundShape>(false);
        btRigidBody::btRigidBodyConstructionInfo info(std::max(r.mass, 0.001f), b.motion.get(), b.compound.get());
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setWorldTransform(pose);
        b.lastPosition = b.object->position();
        b.lastRotation = b.object->rotation();
        b.chain = ChainVersion(*b.object);
        r.slot_ = &b;
        r.world_ = &self;
        MakeEntry(*b.object).body = &b;
        const bool first = bodies.empty();
        bodies.push_back(std::move(slot));
        if (first)
            for (auto& c : colliders) UpdateSolidCopy(*c);
        ReassignColliders(*b.object);
        RebuildBody(b);
        bodyOrderDirty = jointsDirty = true;
    }

    void DetachBody(BodySlot& b) {
        if (b.joint) {
            dynWorld.removeConstraint(b.joint.get());
            b.joint.reset();
        }
        if (b.inWorld) dynWorld.removeRigidBody(b.body.get());
        b.inWorld = false;
        if (b.rigidbody && b.rigidbody->slot_ == &b) {
            b.rigidbody->slot_ = nullptr;
            b.rigidbody->world_ = nullptr;
        }
    }

    void RemoveBody(Rigidbody& r) {
        BodySlot* bp = r.slot_;
        if (!bp) return;
        PlaceLoose(*bp);
        // Joints of other bodies may point at this one: drop them all, they are rebuilt. Once
        // they are dropped, removing the next body has none to look for: a horde's thousands of
        // bodies go at the end of a scene without a walk over the others each.
        if (anyJoint) {
            for (auto& other : bodies)
                if (other->joint) {
                    dynWorld.removeConstraint(other->joint.get());
                    other->joint.reset();
                }
            anyJoint = false;
        }
        DetachBody(*bp);
        MakeEntry(*bp->object).body = nullptr;
        std::vector<ColliderSlot*> parts;
        parts.swap(bp->colliders);
        for (ColliderSlot* c : parts) {
            c->body = nullptr;
            c->deferrable = false;
        }
        ReassignColliders(*bp->object, parts);  // to an ancestor's body, or static again
        bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == bp; }), bodies.end());
        if (bodies.empty())
            for (auto& c : colliders) UpdateSolidCopy(*c);
        bodyOrderDirty = jointsDirty = true;
    }

    void RebuildJoints() {
        jointsDirty = false;
        for (auto& b : bodies)
            if (b->joint) {
                dynWorld.removeConstraint(b->joint.get());
                b->joint.reset();
            }
        for (auto& b : bodies) {
            if (!b->rigidbody->jointToParent) continue;
            BodySlot* parent = nullptr;
            for (const GameObject* p = b->object->parent(); p && !parent; p = p->parent())
                parent = BodyOf(*p);
            if (!parent || (b->kinematic && parent->kinematic)) continue;
            const btVector3 pivotInParent = parent->body->getWorldTransform().inverse() * b->body->getWorldTransform().getOrigin();
            auto joint = std::make_unique<btPoint2PointConstraint>(*parent->body, *b->body, pivotInParent, btVector3(0, 0, 0));
            dynWorld.addConstraint(joint.get(), true);
            b->joint = std::move(joint);
            anyJoint = true;
        }
    }

    // --- Parts near falling bodies -------------------------------------------------------------
    // While a body falls (an enemy's ragdoll when it dies) the parts of kinematic bodies that
    // it may meet in this step are placed, and so are the bodies it is joined to (the nearest
    // body above it and the nearest ones below it). The rest of a horde's limbs keep waiting,
    // their bodies asleep in the simulation where they were last placed: a body is left
    // waiting only when both where it stands now (its tree's bound) and where the simulation
    // has it (its box there) are out of the reach of every falling body, so no contact can
    // differ. A part that comes near is placed a metre ahead of any contact, and its first
    // step in the simulation starts from rest, as after a time without simulation.

    // How far round a falling body's box, beyond what it can move in a step, a part is placed.
    static constexpr float kFallReach = 1.0f;
    // With more falling bodies than this every part is placed, as a box per body would cost more.
    static constexpr size_t kMaxFallReaches = 64;
    struct Box {
        Vec3 min, max;
    };
    std::vector<Box> fallReaches;
    bool fallsEverywhere = false;  // every waiting part and box is placed in this step

    // Places `b` and the bodies its joints may hold it to (see RebuildJoints): the nearest body
    // above it and, on each line of objects below it, the first body.
    void PlaceJoined(BodySlot& b) {
        PlaceLoose(b);
        for (const GameObject* p = b.object->parent(); p; p = p->parent())
            if (BodySlot* above = BodyOf(*p)) {
                PlaceLoose(*above);
                break;
            }
        PlaceBodiesBelow(*b.object);
    }

    void PlaceBodiesBelow(const GameObject& object) {
        for (const GameObject* child : object.children()) {
            if (BodySlot* below = BodyOf(*child))
                PlaceLoose(*below);
            else
                PlaceBodiesBelow(*child);
        }
    }

    // The box a falling body may meet something in during this step: where it stands, where
    // the simulation had it (Bullet's box, and the pose it came from), widened by how far it
    // can move and turn in a step and kFallReach. False when it is no finite box. It has a shape.
    bool FallReach(const BodySlot& b, float dt, Box& out) const {
        btVector3 lo, hi, a, c;
        b.compound->getAabb(ObjectPose(*b.object), lo, hi);
        for (const btTransform* t : {&b.body->getWorldTransform(), &b.body->getInterpolationWorldTransform()}) {
            b.compound->getAabb(*t, a, c);
            lo.setMin(a);
            hi.setMax(c);
        }
        if (const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle()) {
            lo.setMin(proxy->m_aabbMin);
            hi.setMax(proxy->m_aabbMax);
        }
        btVector3 center;
        btScalar radius;
        b.compound->getBoundingSphere(center, radius);
        const float speed = b.body->getLinearVelocity().length() + b.body->getAngularVelocity().length() * radius;
        const Vec3 pad(kFallReach + 2 * dt * speed);
        out.min = FromBt(lo) - pad;
        out.max = FromBt(hi) + pad;
        const auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        return finite(out.min) && finite(out.max);
    }

    bool NearFall(const Vec3& min, const Vec3& max) const {
        for (const Box& r : fallReaches)
            if (BoxesMeet(min, max, r.min, r.max)) return true;
        return false;
    }

    void PlaceLooseNearSimulated(float dt) {
        fallReaches.clear();
        bool& everywhere = fallsEverywhere;
        everywhere = false;
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodySlot& b = *bodies[i];
            if (!b.inWorld || b.rigidbody->isKinematic) continue;
            PlaceJoined(b);
            if (!b.compound || b.compound->getNumChildShapes() == 0) continue;  // it meets nothing
            Box reach;
            if (FallReach(b, dt, reach))
                fallReaches.push_back(reach);
            else
                everywhere = true;  // somewhere no box can say: every part is placed
        }
        if (everywhere || fallReaches.size() > kMaxFallReaches) {
            everywhere = true;
            PlaceAllLoose();
            return;
        }
        if (looseTrees.empty()) return;
        PrepareLooseBounds();
        toPlace.clear();
        for (LooseTree* t : looseTrees) {
            bool near = NearFall(t->boundMin, t->boundMax);
            for (size_t k = 0; k < t->bodies.size() && !near; ++k)
                if (const btBroadphaseProxy* proxy = t->bodies[k]->body->getBroadphaseHandle())
                    near = NearFall(FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax));
            if (near) toPlace.push_back(t);
        }
        for (LooseTree* t : toPlace) PlaceTree(*t);
    }

    // The static copies that wait (a horde's root boxes) likewise: one is placed when where it
    // stands (the box the ray grid files it by) or where the simulation has it comes within the
    // reach of a falling body (see PlaceLooseNearSimulated, which takes the reaches).
    void PlaceSolidBoxesNearSimulated() {
        if (fallsEverywhere) {
            PlaceAllSolidBoxes();
            return;
        }
        // Walked from the end: a placed box's place in the list goes to the last one, looked at already.
        for (size_t i = solidBoxesWaiting.size(); i-- > 0;) {
            ColliderSlot& s = *solidBoxesWaiting[i];
            const btBroadphaseProxy* proxy = s.solid->getBroadphaseHandle();
            if (!s.gridPlace.filed || NearFall(s.gridPlace.min, s.gridPlace.max) ||
                (proxy && NearFall(FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax))))
                PlaceSolidBox(s);
        }
    }

    void SortBodies() {
        bodyOrderDirty = false;
        bodiesByDepth.clear();
        for (auto& b : bodies) {
            int depth = 0;
            for (const GameObject* p = b->object->parent(); p; p = p->parent()) ++depth;
            b->depth = depth;
            bodiesByDepth.push_back(b.get());
        }
        std::stable_sort(bodiesByDepth.begin(), bodiesByDepth.end(), [](BodySlot* x, BodySlot* y) { return x->depth < y->depth; });
        rigidbodiesByDepth.clear();
        for (const BodySlot* b : bodiesByDepth) rigidbodiesByDepth.push_back(b->rigidbody);
    }

    // Whether a body in the world is dynamic, as ApplyBodyFields will leave it.
    bool AnyBodySimulated() const {
        for (size_t i = 0; i < bodies.size(); ++i) {
            FetchBodiesAhead(bodies, i);
            if (bodies[i]->inWorld && !bodies[i]->rigidbody->isKinematic) return true;
        }
        return false;
    }

    // A pass over every body reads a little of each and of its Rigidbody: fetched ahead, as
    // FetchAhead does for colliders.
    template <typename List>
    [[gnu::always_inline]] static void FetchBodiesAhead(const List& list, size_t i) {
        constexpr size_t kAhead = 16;
        if (i + kAhead < list.size()) __builtin_prefetch(&*list[i + kAhead]);
        if (i + kAhead / 2 < list.size()) {
            const char* r = reinterpret_cast<const char*>(list[i + kAhead / 2]->rigidbody);
            __builtin_prefetch(r);
            __builtin_prefetch(r + 64);
        }
    }

    // `simulating`: the simulation steps after this, and Bullet takes kinematic poses (and their
    // velocities) from the motion states; otherwise the bodies are put there directly.
    void SyncBodies(bool simulating) {
        for (size_t i = 0; i < bodiesByDepth.size(); ++i) {
            FetchBodiesAhead(bodiesByDepth, i);
            BodySlot* b = bodiesByDepth[i];
            if (allBodiesMoved) b->moved = true;
            ApplyBodyFields(*b);
            if (b->kinematic && simulating && b->loose) {
                // Its parts wait far from every falling body (see PlaceLooseNearSimulated): it
                // keeps its old pose and box, asleep, until one comes near.
                if (!b->asleep) {
                    b->body->forceActivationState(ISLAND_SLEEPING);
                    b->asleep = true;
                }
                b->poseDeferred = true;
                continue;
            }
            if (!b->moved && !b->poseDeferred) continue;
            if (b->kinematic && !simulating) {
                // Nothing meets a kinematic body while nothing is simulated: a horde's animated
                // bones cost nothing here until a body falls.
                b->poseDeferred = true;
                continue;
            }
            b->moved = false;
            const uint32_t chain = ChainVersion(*b->object);
            if (chain == b->chain && !b->poseDeferred) continue;
            b->chain = chain;
            const btTransform pose = ObjectPose(*b->object);
            if (b->kinematic) {
                b->motion->setWorldTransform(pose);
                if (b->poseDeferred) {
                    // Both poses alike: the first simulated step sees no motion from the time
                    // before it. The box waits for that step too (Bullet redoes every active box).
                    b->body->setWorldTransform(pose);
                    b->body->setInterpolationWorldTransform(pose);
                    b->poseDeferred = false;
                    if (b->asleep) {
                        b->body->forceActivationState(DISABLE_DEACTIVATION);
                        b->asleep = false;
                    }
                }
                continue;
            }
            const Vec3 p = b->object->position();
            const Quat q = b->object->rotation();
            if (b->poseDeferred || glm::length(p - b->lastPosition) > 1e-4f || std::abs(glm::dot(q, b->lastRotation)) < 1 - 1e-6f) {
                // Moved by code (or by its animation until it stopped being kinematic): the body
                // goes there and keeps its velocity.
                b->poseDeferred = false;
                b->body->setWorldTransform(pose);
                b->body->setInterpolationWorldTransform(pose);
                b->motion->setWorldTransform(pose);
                b->body->activate(true);
                b->lastPosition = p;
                b->lastRotation = q;
            }
        }
        allBodiesMoved = false;
    }

    // Whether ApplyBodyFields would leave the body as it is.
    static bool FieldsApplied(const BodySlot& b) {
        const Rigidbody& r = *b.rigidbody;
        return b.applied && r.isKinematic == b.kinematic && std::max(r.mass, 0.001f) == b.mass && r.useGravity == b.gravity &&
               r.drag == b.drag && r.angularDrag == b.angularDrag;
    }

    // The pass over the bodies of a step in which every body is kinematic and its fields are as
    // they were applied (the step of a horde of living enemies): there is nothing to simulate,
    // and SyncBodies would only mark the moved ones' poses to be taken once something is. Each
    // body and its Rigidbody are read once, where the step would otherwise read them twice.
    // False, with nothing changed, when a body is to be simulated or its fields changed: the
    // step then goes the whole way.
    bool SyncBodiesAtRest() {
        const uint64_t pass = ++bodyPass;
        for (size_t i = 0; i < bodiesByDepth.size(); ++i) {
            // Little is done per body: each body's two lines are fetched further ahead than
            // FetchBodiesAhead does, the Rigidbody's from a list of its own (not through the slot).
            constexpr size_t kAhead = 24;
            if (i + kAhead < bodiesByDepth.size()) {
                __builtin_prefetch(bodiesByDepth[i + kAhead]);
                __builtin_prefetch(reinterpret_cast<const char*>(rigidbodiesByDepth[i + kAhead]) + kBodyFieldsBegin);
                __builtin_prefetch(reinterpret_cast<const char*>(rigidbodiesByDepth[i + kAhead]) + kBodyFieldsEnd - 1);
            }
            BodySlot& b = *bodiesByDepth[i];
            if (!b.kinematic || !FieldsApplied(b)) {
                for (size_t k = 0; k < i; ++k)
                    if (BodySlot& before = *bodiesByDepth[k]; before.deferredInPass == pass) before.poseDeferred = false;
                return false;
            }
            if (allBodiesMoved) b.moved = true;
            if (b.moved && !b.poseDeferred) {
                b.poseDeferred = true;
                b.deferredInPass = pass;
            }
        }
        allBodiesMoved = false;
        return true;
    }

    void WriteBackBodies() {
        for (BodySlot* b : bodiesByDepth) {
            if (b->kinematic || !b->body->isActive()) continue;
            const btTransform& t = b->body->getWorldTransform();
            const Vec3 p = FromBt(t.getOrigin());
            const Quat q = FromBt(t.getRotation());
            if (p == b->lastPosition && q == b->lastRotation) continue;
            b->object->SetPositionAndRotation(p, q);
            b->lastPosition = p;
            b->lastRotation = q;
        }
        // Parents moved children: take every chain as it now stands as our own.
        for (BodySlot* b : bodiesByDepth)
            if (!b->kinematic) b->chain = ChainVersion(*b->object);
    }

    void Step(float dt) {
        reportsLastStep = 0;
        SyncColliders(true);
        if (!bodies.empty()) {
            if (bodyOrderDirty) SortBodies();
            // Kinematic bodies and the static copies never meet each other (Bullet's static
            // filter group), so without a dynamic body there is nothing to simulate: a horde of
            // kinematic ragdolls then costs the poses of its moved bones and no Bullet step.
            // (The pass over the colliders changes no body's kind, nor whether it is in the
            // world.)
            const bool atRest = SyncBodiesAtRest();
            const bool simulating = !atRest && AnyBodySimulated();
            if (simulating) PlaceLooseNearSimulated(dt);
            if (!atRest) SyncBodies(simulating);
            if (jointsDirty) RebuildJoints();
            if (simulating) {
                PlaceSolidBoxesNearSimulated();
                dynWorld.stepSimulation(dt, 0);
                WriteBackBodies();
                SyncColliders(false);
            }
        }
        PlaceLooseNearTriggers();
        PlaceQueryBoxesNearTriggers();
        DetectTriggers();
    }
};

// --- PhysicsWorld ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), impl_(std::make_unique<Impl>(*this, scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) { return scene.GetSystem<PhysicsWorld>(); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->dynWorld.setGravity(ToBt(g));
    for (auto& b : impl_->bodies) b->applied = false;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                           const GameObject** object) {
    if (object) *object = nullptr;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0) || !std::isfinite(origin.x + origin.y + origin.z))
        return false;
    const float reach = std::min(maxDistance, kMaxRayLength);
    // A short ray's first column is fetched while what moved is brought up to date.
    if (reach <= kGridRayLength) impl_->rayGrid.FetchColumn(origin);
    impl_->SyncForQuery();
    if (reach <= kGridRayLength) impl_->rayGrid.FetchColumnItems(origin);
    const Vec3 unit = direction / len;
    impl_->PlaceLooseOnRay(origin, unit, reach, layerMask);
    const Vec3 to = origin + unit * reach;
    auto cast = [&](NearestRayHit& cb) {
        if (reach <= kGridRayLength) {
            // (Each walk's loop keeps the test of what it offers inline.)
            const auto offer = [&](const RayTarget* t, float) __attribute__((always_inline)) { return cb.Offer(t); };
            impl_->rayGrid.Walk(cb.segment, unit, reach, offer, layerMask);
            if (layerMask & impl_->PartsLayers()) impl_->partsGrid.Walk(cb.segment, unit, cb.nearest, offer, layerMask);
        } else {
            impl_->PlaceAllQueryBoxes();
            cb.PrepareTreeWalk();
            impl_->queryBroadphase.rayTest(ToBt(origin), ToBt(to), cb);
        }
    };
    NearestRayHit cb(origin, unit, reach, layerMask, generalShapeTests);
    cast(cb);
    // A collider marked for destruction is never hit. Only the nearest hit is asked whether it
    // is one (in a crowd a short ray meets several colliders, and each component read is a
    // trip to memory); when it is, the ray is cast again, asking every collider it meets.
    if (cb.hit && cb.hit->collider->destroying()) {
        cb = NearestRayHit(origin, unit, reach, layerMask, generalShapeTests);
        cb.passDestroying = true;
        cast(cb);
    }
    if (recordRays) {
        const Vec3 stop = cb.hit ? origin + unit * cb.nearest : to;
        impl_->rayLines.push_back({origin, stop, cb.hit ? Color{1, 0, 0, 1} : Color{0.5f, 0.5f, 0.5f, 1}});
    }
    if (!cb.hit) return false;
    if (object) *object = cb.hit->object;
    if (hit) {
        hit->collider = cb.hit->collider;
        hit->gameObject = cb.hit->object;
        hit->point = origin + unit * cb.nearest;
        hit->normal = cb.normal;
        hit->distance = cb.nearest;
    }
    return true;
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out, uint32_t layerMask) {
    if (!std::isfinite(center.x + center.y + center.z) || !std::isfinite(radius)) return 0;
    radius = std::max(radius, 0.0f);
    Impl& m = *impl_;
    m.SyncForQuery();
    m.PlaceLooseInBox(center - Vec3(radius + 0.1f), center + Vec3(radius + 0.1f), layerMask);
    m.PlaceQueryBoxesIn(center - Vec3(radius + 0.1f), center + Vec3(radius + 0.1f));
    m.candidates.clear();
    AabbCollector collect;
    collect.out = &m.candidates;
    collect.mask = layerMask;
    m.queryBroadphase.aabbTest(ToBt(center - Vec3(radius)), ToBt(center + Vec3(radius)), collect);
    m.found.clear();
    for (ColliderSlot* s : m.candidates) {
        bool inside;
        if (s->kind == Collider::Shape::Mesh) {
            auto* mesh = dynamic_cast<btBvhTriangleMeshShape*>(s->shape.get());
            if (!mesh) continue;
            SphereTriangleTest test;
            test.center = s->xform.inverse() * ToBt(center);
            test.radius2 = radius * radius;
            const btVector3 r(radius, radius, radius);
            mesh->processAllTriangles(&test, test.center - r, test.center + r);
            inside = test.hit;
        } else {
            const Vec3 q = s->collider->ClosestPoint(center);
            inside = glm::dot(q - center, q - center) <= radius * radius + 1e-8f;
        }
        if (inside) m.found.emplace_back(s->serial, s->collider);
    }
    std::sort(m.found.begin(), m.found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t n = std::min(out.size(), m.found.size());
    for (size_t i = 0; i < n; ++i) out[i] = m.found[i].second;
    return static_cast<int>(m.found.size());
}

size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->previous.size(); }
size_t PhysicsWorld::reportsLastStep() const { return impl_->reportsLastStep; }

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::Render() { impl_->rayLines.clear(); }

void PhysicsWorld::OnSceneEnd() {
    impl_->endingScene = true;
    impl_->previous.clear();
    impl_->pendingExits.clear();
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.slot_) return;
    impl_->AddCollider(collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider, bool reportExits) { impl_->RemoveCollider(collider, reportExits); }

void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.slot_) return;
    impl_->AddBody(body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) { impl_->RemoveBody(body); }

void PhysicsWorld::AddDebugLine(const Vec3& from, const Vec3& to, const Color& color) {
    if (recordRays) impl_->rayLines.push_back({from, to, color});
}

// --- Debug drawing ----------------------------------------------------------------------------------

namespace {

void Circle(DebugDraw& d, const Vec3& c, const Vec3& u, const Vec3& v, float r, const Color& color) {
    constexpr int kSegments = 16;
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = 6.2831853f * i / kSegments, a1 = 6.2831853f * (i + 1) / kSegments;
        d.Vertex(c + (u * std::cos(a0) + v * std::sin(a0)) * r, color);
        d.Vertex(c + (u * std::cos(a1) + v * std::sin(a1)) * r, color);
    }
}

}  // namespace

void PhysicsWorld::DebugDrawWorld(DebugDraw& d) const {
    if (debugFlags.colliders) {
        impl_->PlaceAllLoose();
        d.Begin(DebugPrimitive::Lines);
        for (const auto& sp : impl_->colliders) {
            const ColliderSlot& s = *sp;
            const Color color = s.isTrigger ? Color{0, 1, 0, 1} : Color{1, 1, 1, 1};
            const Collider& c = *s.collider;
            const Quat r = s.object->rotation();
            const Vec3 x = r * kRight, y = r * kUp, z = r * kForward;
            switch (c.shape()) {
                case Collider::Shape::Box: {
                    const Vec3 h = static_cast<const BoxCollider&>(c).worldHalfExtents();
                    const Vec3 o = FromBt(s.xform.getOrigin());
                    Vec3 corner[8];
                    for (int i = 0; i < 8; ++i)
                        corner[i] = o + x * (i & 1 ? h.x : -h.x) + y * (i & 2 ? h.y : -h.y) + z * (i & 4 ? h.z : -h.z);
                    for (int i = 0; i < 8; ++i)
                        for (int bit : {1, 2, 4})
                            if (!(i & bit)) {
                                d.Vertex(corner[i], color);
                                d.Vertex(corner[i | bit], color);
                            }
                    break;
                }
                case Collider::Shape::Sphere: {
                    const Vec3 o = FromBt(s.xform.getOrigin());
                    const float rad = static_cast<const SphereCollider&>(c).worldRadius();
                    Circle(d, o, x, y, rad, color);
                    Circle(d, o, y, z, rad, color);
                    Circle(d, o, z, x, rad, color);
                    break;
                }
                case Collider::Shape::Capsule: {
                    const auto& cap = static_cast<const CapsuleCollider&>(c);
                    Vec3 a, b;
                    cap.WorldSegment(a, b);
                    const float rad = cap.worldRadius();
                    const Vec3 axis = glm::length(b - a) > 0 ? glm::normalize(b - a) : y;
                    const Vec3 u = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, kUp)) : x;
                    const Vec3 v = glm::cross(axis, u);
                    Circle(d, a, u, v, rad, color);
                    Circle(d, b, u, v, rad, color);
                    for (const Vec3& side : {u, -u, v, -v}) {
                        d.Vertex(a + side * rad, color);
                        d.Vertex(b + side * rad, color);
                    }
                    break;
                }
                case Collider::Shape::Mesh: {
                    for (size_t t = 0; t + 2 < s.meshIndices.size(); t += 3) {
                        Vec3 w[3];
                        for (int k = 0; k < 3; ++k) {
                            const int i = s.meshIndices[t + k];
                            w[k] = FromBt(s.xform * btVector3(s.meshVertices[3 * i], s.meshVertices[3 * i + 1], s.meshVertices[3 * i + 2]));
                        }
                        for (int k = 0; k < 3; ++k) {
                            d.Vertex(w[k], color);
                            d.Vertex(w[(k + 1) % 3], color);
                        }
                    }
                    break;
                }
            }
        }
        d.End();
    }
    if (debugFlags.rays && !impl_->rayLines.empty()) {
        d.Begin(DebugPrimitive::Lines);
        for (const auto& l : impl_->rayLines) {
            d.Vertex(l.a, l.color);
            d.Vertex(l.b, l.color);
        }
        d.End();
    }
}

}  // namespace vr

namespace vr {

btRigidBody* BulletBodyOf(BodySlot* slot) { return slot ? slot->body.get() : nullptr; }

bool BodyNearestDistance(BodySlot* slot, const Vec3& point, float& distance) {
    if (!slot) return false;
    bool any = false;
    for (const ColliderSlot* c : slot->colliders) {
        const Vec3 q = c->collider->ClosestPoint(point);
        const float d = glm::length(q - point);
        distance = any ? std::min(distance, d) : d;
        any = true;
    }
    return any;
}
bool BodyIsKinematic(BodySlot* slot) { return slot && slot->kinematic; }

}  // namespace vr
