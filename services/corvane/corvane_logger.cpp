/*
 * Filters each line by its level and passes it to the engine's log function for its type, with a
 * common prefix.
 */
#include "services/corvane/corvane_logger.h"

#include "engine/core/log.h"

namespace fletch {

void CorvaneLogger::LogMessage(std::string_view text, CorvaneLogLevel level, H_LogType type) {
    // A higher number means more detail: at Debug (1) a Verbose (2) line is dropped.
    if (level != CorvaneLogLevel::Suppress && static_cast<int>(level) > static_cast<int>(_level))
        return;
    switch (type) {
        case H_LogType::Message:
            engine::Log::Info("Corvane: {}", text);
            break;
        case H_LogType::Warning:
            engine::Log::Warning("Corvane: {}", text);
            break;
        case H_LogType::Error:
            engine::Log::Error("Corvane: {}", text);
            break;
    }
}

}  // namespace fletch
