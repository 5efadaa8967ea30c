#pragma once

#include "framework/embedded_file_table.h"

// Generated at build time from the built web client.
namespace veltrano::generated {

const framework::EmbeddedFileTable& web_files();

}  // namespace veltrano::generated
