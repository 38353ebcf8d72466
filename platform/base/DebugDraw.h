#pragma once
// Debug drawing goes through this small interface so that physics and navigation never depend
// on the renderer: the renderer implements it and asks the systems to draw into it.
//
//     PhysicsWorld::Of(scene)->DebugDrawWorld(lines);   // dd.Begin(Lines); dd.Vertex(a, c); ... dd.End()
//     NavMesh::Of(scene)->DebugDrawMesh(lines);

#include "platform/base/Math.h"

namespace vr {

enum class DebugPrimitive { Points, Lines, Triangles };

class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    // Starts a batch of primitives; `size` is the point size or line width in pixels.
    virtual void Begin(DebugPrimitive primitive, float size = 1) = 0;
    // One vertex (world space). Lines take two per segment, triangles three.
    virtual void Vertex(const Vec3& position, const Color& color) = 0;
    virtual void End() = 0;
};

// What the systems draw when asked (see PhysicsWorld::DebugDrawWorld and NavMesh::DebugDrawMesh).
struct DebugDrawFlags {
    bool colliders = true;  // collider outlines: solid white, trigger volumes green
    bool rays = true;       // rays cast this frame (and DrawRay lines), hits in red, misses in grey
    bool navMesh = true;    // the navigation mesh's polygon edges (blue) and agents' next corners (yellow)
};

}  // namespace vr
