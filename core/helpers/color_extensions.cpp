/*
 * Turns each colour channel into two hexadecimal digits, appended in channel order.
 */
#include "core/helpers/color_extensions.h"

#include <algorithm>
#include <cmath>

namespace fletch::ColorExtensions {
namespace {
void AppendChannel(std::string& out, float channel) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // NaN counts as 0.
    const float c = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
    // Rounds to the nearest byte: 0.5 gives 127.5, which lround takes to 128, written as "80".
    const int byte = static_cast<int>(std::lround(c * 255.0f));
    // The high four bits give the first digit, the low four the second.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}
}  // namespace

std::string ToHex(const glm::vec4& color) {
    std::string out;
    out.reserve(8);
    for (int i = 0; i < 4; ++i) AppendChannel(out, color[i]);
    return out;
}

std::string ToHex(const glm::vec3& color) {
    std::string out;
    out.reserve(6);
    for (int i = 0; i < 3; ++i) AppendChannel(out, color[i]);
    return out;
}

}  // namespace fletch::ColorExtensions
