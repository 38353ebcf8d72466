/*
 * Settles which material a renderer shows and how large its mesh is. Readers go through
 * drawnMaterial(), which changes nothing, while writers go through material(), which may create
 * the private copy. Enabling and disabling the component adds it to and takes it from the render
 * system's mesh list.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Enum<Mesh>("Mesh", {{"Box", Mesh::Box}, {"Sphere", Mesh::Sphere}, {"Capsule", Mesh::Capsule},
                          {"Cylinder", Mesh::Cylinder}, {"Plane", Mesh::Plane}, {"Quad", Mesh::Quad},
                          {"Model", Mesh::Model}});
    t.Field("mesh", &MeshRenderer::mesh, "the shape drawn: a built-in primitive, or Model for the file in model");
    t.Field("material", &MeshRenderer::sharedMaterial, "the surface's material; none: white lit");
    t.Field("model", &MeshRenderer::model, "a built model (.gltf) drawn when mesh is Model");
    t.Field("offset", &MeshRenderer::meshOffset, "the mesh's offset from the object's origin, in its own axes and units");
    // Reads through drawnMaterial(), so merely looking at the value does not create a private
    // copy.
    t.Live("drawnColor", [](MeshRenderer& r) { return r.drawnMaterial().color; },
           "the colour of the material drawn now (a private copy once game code has set one)");
}

// Made on the first call and shared by every renderer without a material. The pointer is const but
// the Material behind it is not: a change made through it would show on all of them, which is why
// material() copies it.
const std::shared_ptr<Material>& DefaultMaterial() {
    static const std::shared_ptr<Material> white = [] {
        auto m = std::make_shared<Material>();
        m->name = "default";
        return m;
    }();
    return white;
}

Material& MeshRenderer::material() {
    if (!privateMaterial_) {
        // The copy is a snapshot: later changes to the shared material no longer reach this
        // renderer. The texture itself is not duplicated, as both hold a shared_ptr to it.
        const Material& from = sharedMaterial.ptr ? *sharedMaterial.ptr : *DefaultMaterial();
        privateMaterial_ = std::make_shared<Material>(from);
        privateMaterial_->name = from.name + " (instance)";
    }
    return *privateMaterial_;
}

void MeshRenderer::SetMaterial(const Asset<Material>& m) {
    sharedMaterial = m;
    // Ends the life of the private copy, so a reference kept from an earlier material() call must
    // not be used after this.
    privateMaterial_.reset();
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
    // The name is read before the move on the next line empties `m`. A null `m` clears the
    // material, and drawing falls back to the default.
    sharedMaterial.path = m ? m->name : "";
    sharedMaterial.ptr = std::move(m);
    privateMaterial_.reset();
}

const Material& MeshRenderer::drawnMaterial() const {
    if (privateMaterial_) return *privateMaterial_;
    if (sharedMaterial.ptr) return *sharedMaterial.ptr;
    return *DefaultMaterial();
}

void MeshRenderer::LocalBounds(Vec3& centre, Vec3& half) const {
    centre = meshOffset;
    // Half extents, so a capsule 2 units tall has 1.0 in y. Flat shapes get a half thickness of
    // 0.001 instead of 0. A model spanning y 0..2 with no offset gives centre y 1 and half 1;
    // without a loaded model the box shrinks to a point at the offset.
    switch (mesh) {
        case Mesh::Box: case Mesh::Sphere: half = Vec3(0.5f); break;
        case Mesh::Capsule: case Mesh::Cylinder: half = Vec3(0.5f, 1.0f, 0.5f); break;
        case Mesh::Plane: half = Vec3(5.0f, 0.001f, 5.0f); break;
        case Mesh::Quad: half = Vec3(0.5f, 0.5f, 0.001f); break;
        case Mesh::Model:
            if (const vr::Model* m = model.get()) {
                centre += (m->boundsMin + m->boundsMax) * 0.5f;
                half = glm::max((m->boundsMax - m->boundsMin) * 0.5f, Vec3(0.001f));
            } else {
                half = Vec3(0);
            }
            break;
    }
}

void MeshRenderer::OnEnable() { JoinSystemList(this, &RenderSystem::meshes); }
void MeshRenderer::OnDisable() { LeaveSystemList(this, &RenderSystem::meshes); }

}  // namespace vr
