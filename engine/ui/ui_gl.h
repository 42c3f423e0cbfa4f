#pragma once
// GL bookkeeping of interface pictures. Private to the interface.

#include <cstdint>

namespace engine {
class UiTexture;
}

namespace engine::ui_detail {

// A fresh id for one GL session of an interface system (never 0).
uint64_t NewGlSession();
// A picture went away: its GL name is deleted by its session's next frame.
void QueueTextureRelease(uint32_t name, uint64_t session);
// Deletes the queued names of this session (its context must be current).
void ReleaseQueuedTextures(uint64_t session);
// The picture's GL name in this session, uploading it when new or changed.
uint32_t UploadTexture(const UiTexture& texture, uint64_t session);
// Deletes the picture's GL name if this session made it.
void DeleteTexture(const UiTexture& texture, uint64_t session);

}  // namespace engine::ui_detail
