#pragma once
// Private to engine/render: GPU objects whose CPU owner (a mesh, a texture) went away wait
// here until the renderer that made them deletes them on its own GL context.

#include <cstdint>
#include <vector>

namespace engine::detail {

struct GpuRelease {
    enum class Kind { VertexArray, Buffer, Texture } kind;
    uint32_t name;
};

// Any thread; `context` 0 (never uploaded) is ignored.
void QueueGpuRelease(uint64_t context, GpuRelease::Kind kind, uint32_t name);
// Everything queued for `context`, removed from the queue.
std::vector<GpuRelease> TakeGpuReleases(uint64_t context);
// Drops entries of a context that is gone (its objects died with it).
void ForgetGpuContext(uint64_t context);

}  // namespace engine::detail
