#pragma once
// The driver sets up its shader compiler and code generator on a context's first draw and
// keeps what it made until it is unloaded. Tests that check their own allocations draw once
// first, with the leak checker told to look away (as the renderer's tests do).

#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/support/gl_test_context.h"

namespace testsupport {

inline void WarmUpDriver() {
    [[maybe_unused]] IgnoreDriverAllocations ignore;
    auto renderer = engine::Renderer::Create();
    auto target = engine::RenderTarget::Create(8, 8);
    if (!renderer || !target) return;
    target->Bind();
    engine::Frame frame;
    const engine::Mesh box = engine::BuildBox();
    engine::Material material;
    frame.world.Add(box, material, glm::translate(glm::mat4(1.0f), {0, 0, -3}));
    renderer->Render(frame, 8, 8);
    glFinish();
    engine::RenderTarget::BindDefault();
}

}  // namespace testsupport
