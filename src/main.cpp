/*
 * Runs the shell and turns a StartupFailure into one stderr line and the set-up failure exit code.
 */
#include <cstdio>

#include "framework/app.h"
#include "src/lib.h"

int main() {
  try {
    veltrano::shell::run();
  } catch (const veltrano::shell::StartupFailure& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return veltrano::framework::setup_failure_exit_code;
  }
}
