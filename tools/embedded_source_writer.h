#pragma once

#include <string>
#include <vector>

#include "tools/web_files_embedder.h"

namespace veltrano::tools {

// C++ source defining `const framework::EmbeddedFileTable& <function>()` in
// namespace veltrano::generated: the compressed bodies and paths as constant data, the rows in
// perfect-hash order, the displacement pairs and the script hashes that apply to every page.
std::string embedded_table_source(const std::vector<WebFile>& files, const PerfectHash& hash,
                                  const std::vector<std::string>& script_hashes,
                                  const std::string& function);

// C++ source defining `std::span<const std::uint8_t> <function>()` and its width and height
// functions over straight RGBA pixels.
std::string pixels_source(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                          std::uint32_t height, const std::string& function);

}  // namespace veltrano::tools
