/*
 * Creates the hub on first use; a reset replaces it, so references from Instance() must not be
 * kept across one.
 */
#include "services/corvane/corvane_callbacks.h"

#include <memory>

namespace fletch {
namespace {
std::unique_ptr<CorvaneCallbacks> g_hub;
}

CorvaneCallbacks& CorvaneCallbacks::Instance() {
    if (!g_hub) g_hub = std::make_unique<CorvaneCallbacks>();
    return *g_hub;
}

void CorvaneCallbacks::ResetForTests() {
    g_hub = std::make_unique<CorvaneCallbacks>();
}

}  // namespace fletch
