#pragma once

#include <cstdint>
#include <span>

// Generated at build time from icons/tooth-32.png.
namespace veltrano::generated {

std::span<const std::uint8_t> window_icon_pixels();
std::uint32_t window_icon_pixels_width();
std::uint32_t window_icon_pixels_height();

}  // namespace veltrano::generated
