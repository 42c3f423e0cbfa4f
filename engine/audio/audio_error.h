#pragma once
// Bad sound input (a missing or malformed WAV file, PCM samples that do not fit the stated
// layout, an unknown or broken sound recipe) is a data error: its message names the source
// (a file or a clip name) and, when there is one, the field:
// "data/sounds/coin.wav: fmt.bitsPerSample: 24 is not supported (8, 16 or 32-bit float)".

#include "engine/assets/data_error.h"

namespace engine {

using AudioError = DataError;

}  // namespace engine
