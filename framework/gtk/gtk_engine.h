#pragma once

#include <memory>

#include "framework/engine.h"

namespace veltrano::framework::gtk {

// The engine on GTK 3 with one WebKitGTK web view per window. Creating it touches no display;
// the display is opened when the application builds its event loop.
std::unique_ptr<Engine> make_engine();

}  // namespace veltrano::framework::gtk
