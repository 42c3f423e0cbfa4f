#pragma once
// The core services' debug lines, written only while OtherSettings.IsCoreDebugLog is on.

#include "engine/core/log.h"

namespace fletch {

bool IsCoreDebugLog();

template <class... A>
void CoreDebugLog(fmt::format_string<A...> f, A&&... a) {
    if (IsCoreDebugLog()) engine::Log::Debug(f, std::forward<A>(a)...);
}
template <class... A>
void CoreErrorLog(fmt::format_string<A...> f, A&&... a) {
    if (IsCoreDebugLog()) engine::Log::Error(f, std::forward<A>(a)...);
}

}  // namespace fletch
