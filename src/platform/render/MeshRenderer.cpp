/*
 * Registers the mesh component's fields, derives its world bounds by carrying the mesh's own
 * through the object's matrix, and builds ready-made objects for the built-in shapes.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(MeshRenderer) {
  t.base<Renderer>();
  t.field("mesh", &MeshRenderer::mesh);
  t.field("static", &MeshRenderer::isStatic);
}

Bounds MeshRenderer::bounds() const {
  // Without a mesh the bounds shrink to the object's position.
  if (!mesh) return Bounds(transform().position(), glm::vec3(0.0f));
  return mesh->bounds.transformed(transform().localToWorld());
}

SceneObject* MeshRenderer::createPrimitive(const std::string& shape, SceneObject* parent, const std::string& name) {
  // Looked up before the object is created, so an unknown shape leaves no stray object behind.
  auto m = Mesh::builtin(shape);
  if (!m) {
    Log::error("no built-in shape \"" + shape + "\" (cube, sphere, capsule, cylinder, plane, quad)");
    return nullptr;
  }
  SceneObject* o = SceneObject::create(name.empty() ? shape : name, parent);
  auto* r = o->addComponent<MeshRenderer>();
  r->mesh = m;
  r->sharedMaterial = Material::defaultMaterial();
  return o;
}
