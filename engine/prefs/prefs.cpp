/*
 * Holds the one current preference store of the process and hands it out by reference. Opening
 * closes the old store first, and Current creates a fallback when there is none. Closing or
 * replacing the store destroys it, so a reference obtained earlier must not be kept across those
 * calls.
 */
#include "engine/prefs/prefs.h"

#include "engine/core/log.h"

namespace engine {
namespace {

struct Slot {
    std::unique_ptr<PrefsStore> store;
    bool fallback = false;
};

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

PrefsStore& Install(std::unique_ptr<PrefsStore> store) {
    Slot& slot = TheSlot();
    slot.store = std::move(store);
    slot.fallback = false;
    return *slot.store;
}

}  // namespace

PrefsStore& Prefs::Open(const std::string& path) {
    // Close first, so reopening the same file never has two connections to it.
    Close();
    return Install(PrefsStore::Open(path));
}

PrefsStore& Prefs::OpenDefault() {
    return Open(PrefsStore::DefaultPath());
}

PrefsStore& Prefs::OpenInMemory() {
    Close();
    return Install(PrefsStore::OpenInMemory());
}

void Prefs::Close() {
    Slot& slot = TheSlot();
    slot.store.reset();
    slot.fallback = false;
}

bool Prefs::IsOpen() {
    const Slot& slot = TheSlot();
    return slot.store && !slot.fallback;
}

PrefsStore& Prefs::Current() {
    Slot& slot = TheSlot();
    if (!slot.store) {
        Log::Error(
            "preferences: used before a store was opened; using an in-memory store, so "
            "progress will not be saved this session");
        slot.store = PrefsStore::OpenInMemory();
        // Keeps IsOpen false, while later calls find this store in place and neither log nor
        // create another.
        slot.fallback = true;
    }
    return *slot.store;
}

}  // namespace engine
