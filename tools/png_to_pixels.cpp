// Turns a PNG image into straight RGBA pixels in a C++ source:
// veltrano-png-to-pixels <image.png> <out.cpp> <name>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/embedded_source_writer.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "veltrano-png-to-pixels: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: veltrano-png-to-pixels <image.png> <output.cpp> <name>");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    return fail(std::string(argv[1]) + ": " + image.message);
  }
  // The format must be set between the two read calls: libpng converts to it, and PNG_IMAGE_SIZE
  // depends on it. RGBA takes four bytes a pixel, so a 10 by 4 image needs 160.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // No background is needed because the alpha channel is kept, and a row stride of 0 means tightly
  // packed rows.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return fail(std::string(argv[1]) + ": " + image.message);
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << veltrano::tools::pixels_source(pixels, image.width, image.height, argv[3]);
  // A failed open also leaves the stream in a failed state, so this one check covers it too.
  if (!out) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
