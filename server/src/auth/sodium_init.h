#pragma once

namespace veltrano::auth {

// Initialises libsodium once per process; throws when the library cannot start (no
// random source), which leaves the server unable to sign anyone in.
void ensure_sodium();

}  // namespace veltrano::auth
