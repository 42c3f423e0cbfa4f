/*
 * Keeps one process-wide queue of GPU object names tagged with their context id, guarded by a
 * mutex, so that an owner can be destroyed on any thread while deletion waits for the matching
 * context.
 */
#include "engine/render/gpu_release.h"

#include <algorithm>
#include <mutex>

namespace engine::detail {
namespace {
struct Entry {
    uint64_t context;
    GpuRelease release;
};
std::mutex g_mutex;
std::vector<Entry> g_queue;
}  // namespace

void QueueGpuRelease(uint64_t context, GpuRelease::Kind kind, uint32_t name) {
    if (context == 0 || name == 0) return;
    std::lock_guard lock(g_mutex);
    g_queue.push_back({context, {kind, name}});
}

std::vector<GpuRelease> TakeGpuReleases(uint64_t context) {
    std::vector<GpuRelease> out;
    std::lock_guard lock(g_mutex);
    // One pass both copies out the matching entries and drops them; other contexts' entries stay
    // queued.
    auto keep = std::remove_if(g_queue.begin(), g_queue.end(), [&](const Entry& e) {
        if (e.context != context) return false;
        out.push_back(e.release);
        return true;
    });
    g_queue.erase(keep, g_queue.end());
    return out;
}

void ForgetGpuContext(uint64_t context) {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_queue, [&](const Entry& e) { return e.context == context; });
}

}  // namespace engine::detail
