#pragma once

namespace veltrano::testkit {

// The checkout's server/migrations folder.
const char* migrations_dir();

}  // namespace veltrano::testkit
