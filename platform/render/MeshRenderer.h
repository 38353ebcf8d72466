#pragma once
// Draws one primitive mesh on its object with a material.
//
// The mesh is one of the built-in shapes, each 1 unit across around the object's origin (the
// object's scale sizes it): a box, a sphere, a capsule (2 units tall, as a standing body), a
// cylinder (2 units tall), a plane (10 x 10 on the XZ plane, facing up) and a quad (1 x 1 on the
// XY plane, facing -Z, that is towards a camera looking along +Z at it); or a built model
// ("mesh": "Model" with a "model" file, Model.h), in its own metres.
//
// Material: `sharedMaterial` is the content's material (the "material" field). Calling
// material() gives this renderer a private copy on first use, which then takes every colour and
// property change; SetMaterial() replaces the material and drops the copy. With no material set,
// a white lit one is used.
//
//     renderer->material().color = Color{k, 0, 0, k};           // only this renderer changes
//     renderer->material().SetFloat("_ClipRange", alphatime);
//     renderer->SetMaterial(screen_tab2);                        // swap the picture

#include <memory>

#include "platform/render/Material.h"
#include "platform/render/Model.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class MeshRenderer : public Component {
    VR_COMPONENT(MeshRenderer)
public:
    enum class Mesh { Box, Sphere, Capsule, Cylinder, Plane, Quad, Model };

    Mesh mesh = Mesh::Box;           // "mesh"
    Asset<Material> sharedMaterial;  // "material": the content's material (may be empty)
    Asset<vr::Model> model;          // "model": the built model drawn when `mesh` is Model
    // Offset of the mesh from the object's origin, in the object's own axes and units.
    Vec3 meshOffset{0};              // "offset"

    // This renderer's own material: a private copy of the shared one, made on the first call
    // (one allocation) and kept until SetMaterial. Never null.
    Material& material();
    // Replaces the material (as `renderer.material = m` does); any private copy is dropped.
    void SetMaterial(const Asset<Material>& material);
    void SetMaterial(std::shared_ptr<Material> material);
    // What is drawn now: the private copy, else the shared material, else the default white.
    const Material& drawnMaterial() const;
    bool hasPrivateMaterial() const { return privateMaterial_ != nullptr; }

    // Shortcuts on the private copy.
    void SetColor(const Color& color) { material().color = color; }
    void SetFloat(std::string_view property, float value) { material().SetFloat(property, value); }
    void SetVector(std::string_view property, const Vec4& value) { material().SetVector(property, value); }

    // The mesh's box in its object's own space (centre and half extents), for picking.
    void LocalBounds(Vec3& centre, Vec3& halfExtents) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> privateMaterial_;
};

// The white lit material used where none is set.
const std::shared_ptr<Material>& DefaultMaterial();

}  // namespace vr
