#pragma once
// Colours as hexadecimal texts (rich-text colour tags, logs).

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace fletch::ColorExtensions {

// "RRGGBBAA" / "RRGGBB", upper-case, no '#'. Channels are 0..1, clamped, rounded to 0..255.
std::string ToHex(const glm::vec4& color);
std::string ToHex(const glm::vec3& color);

}  // namespace fletch::ColorExtensions
