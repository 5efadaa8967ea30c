#pragma once

#include "framework/permissions.h"

namespace veltrano::context {

// The framework's permission definitions: the core group, the nine built-in command groups and
// the logging plugin's group.
framework::PermissionCatalogue build_permission_catalogue();

// The 92 built-in commands granted to the window "main" for the application's own pages.
framework::GrantedCommandTable build_granted_command_table();

}  // namespace veltrano::context
