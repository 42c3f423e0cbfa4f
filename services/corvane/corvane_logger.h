#pragma once
// The services launcher's own log: lines of level Suppress are always written, the others
// only up to the configured events log level.

#include "services/corvane/corvane_settings.h"

#include <string_view>

namespace fletch {

enum class H_LogType { Message = 0, Warning = 1, Error = 2 };

class CorvaneLogger {
public:
    static void LogMessage(std::string_view text, CorvaneLogLevel level = CorvaneLogLevel::Suppress,
                           H_LogType type = H_LogType::Message);
    static void SetLogLevel(CorvaneLogLevel level) { _level = level; }
    static CorvaneLogLevel LogLevel() { return _level; }

private:
    static inline CorvaneLogLevel _level = CorvaneLogLevel::Debug;
};

}  // namespace fletch
