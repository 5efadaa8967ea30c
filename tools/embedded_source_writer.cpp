#include "tools/embedded_source_writer.h"

#include <cstdio>

namespace veltrano::tools {

namespace {

// Bytes as a C++ string literal, cut into lines; octal escapes take at most three digits, so a
// following digit is never read as part of an escape.
void append_literal(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  out += "\"";
  std::size_t column = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = bytes[i];
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
      ++column;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
      column += 4;
    }
    if (column >= 120 && i + 1 < size) {
      out += "\"\n\"";
      column = 0;
    }
  }
  out += "\"";
}

}  // namespace

std::string embedded_table_source(const std::vector<WebFile>& files, const PerfectHash& hash,
                                  const std::vector<std::string>& script_hashes,
                                  const std::string& function) {
  std::string out =
      "// Generated from the built web client when the program is built. Do not edit.\n"
      "#include \"framework/embedded_file_table.h\"\n\n"
      "namespace veltrano::generated {\n\nnamespace {\n\n";

  std::string paths;
  std::vector<std::size_t> path_offsets;
  for (const WebFile& file : files) {
    path_offsets.push_back(paths.size());
    paths += file.path;
  }
  out += "constexpr char paths[] = ";
  append_literal(out, reinterpret_cast<const std::uint8_t*>(paths.data()), paths.size());
  out += ";\n\n";

  for (std::size_t i = 0; i < files.size(); ++i) {
    out += "constexpr unsigned char body_" + std::to_string(i) + "[] = ";
    append_literal(out, files[i].compressed.data(), files[i].compressed.size());
    out += ";\n\n";
  }

  std::vector<std::size_t> file_in_row(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) file_in_row[hash.row_of_file[i]] = i;
  out += "constexpr framework::EmbeddedFileRow rows[] = {\n";
  for (std::size_t file : file_in_row) {
    out += "    {paths + " + std::to_string(path_offsets[file]) + ", " +
           std::to_string(files[file].path.size()) + ", body_" + std::to_string(file) + ", " +
           std::to_string(files[file].compressed.size()) + "},\n";
  }
  out += "};\n\nconstexpr framework::DisplacementPair displacements[] = {\n";
  for (const auto& [d1, d2] : hash.displacements) {
    out += "    {" + std::to_string(d1) + "u, " + std::to_string(d2) + "u},\n";
  }
  out += "};\n\n";

  std::string hash_span = "{}";
  if (!script_hashes.empty()) {
    std::string texts;
    std::string entries;
    for (const std::string& source : script_hashes) {
      entries += "    {framework::ContentSecurityHash::script, hash_texts + " +
                 std::to_string(texts.size()) + ", " + std::to_string(source.size()) + "},\n";
      texts += source;
    }
    out += "constexpr char hash_texts[] = ";
    append_literal(out, reinterpret_cast<const std::uint8_t*>(texts.data()), texts.size());
    out += ";\n\nconstexpr framework::ContentSecurityHash all_page_hashes[] = {\n" + entries +
           "};\n\n";
    hash_span = "all_page_hashes";
  }

  char key[32];
  std::snprintf(key, sizeof key, "0x%016llxULL", static_cast<unsigned long long>(hash.hash_key));
  out += "constexpr framework::EmbeddedFileTable table{rows, displacements, " + std::string(key) +
         ", " + hash_span + ", {}};\n\n}  // namespace\n\n";
  out += "const framework::EmbeddedFileTable& " + function + "() { return table; }\n\n";
  out += "}  // namespace veltrano::generated\n";
  return out;
}

std::string pixels_source(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                          std::uint32_t height, const std::string& function) {
  std::string out =
      "// Generated from a PNG image when the program is built. Do not edit.\n"
      "#include <cstdint>\n#include <span>\n\nnamespace veltrano::generated {\n\nnamespace {\n\n"
      "constexpr unsigned char pixels[] = ";
  append_literal(out, rgba.data(), rgba.size());
  out += ";\n\n}  // namespace\n\n";
  out += "std::span<const std::uint8_t> " + function + "() { return {pixels, " +
         std::to_string(rgba.size()) + "}; }\n";
  out += "std::uint32_t " + function + "_width() { return " + std::to_string(width) + "; }\n";
  out += "std::uint32_t " + function + "_height() { return " + std::to_string(height) + "; }\n\n";
  out += "}  // namespace veltrano::generated\n";
  return out;
}

}  // namespace veltrano::tools
