/*
 * Assembles the application context from the embedded file table and a set of texts. The
 * one-argument form supplies the fixed texts and leaves the work to generate_context_from, which
 * builds each part as a local and moves them into the context in its last statement. An exception
 * from any step therefore releases whatever was already built.
 */
#include "src/context/generate_context.h"

#include <memory>

#include "src/context/embedded_file_provider.h"
#include "src/context/granted_commands.h"
#include "src/context/window_icon.h"

namespace veltrano::context {

framework::ApplicationContext generate_context(framework::EmbeddedFileTable files) {
  return generate_context_from(files, fixed_configuration_texts());
}

framework::ApplicationContext generate_context_from(framework::EmbeddedFileTable files,
                                                    const ConfigurationTexts& texts) {
  framework::ApplicationConfiguration configuration = build_configuration(texts);
  auto file_provider = std::make_unique<EmbeddedFileProvider>(files);
  // Parses the version, so this can still throw after the configuration and the file provider
  // exist.
  framework::PackageDetails package_details = build_package_details(texts);
  framework::PermissionCatalogue catalogue = build_permission_catalogue();
  framework::GrantedCommandTable granted = build_granted_command_table();

  framework::CommandAuthority command_authority(std::move(catalogue), std::move(granted));
  const framework::WindowIcon window_icon{generated::window_icon_pixels(),
                                          generated::window_icon_pixels_width(),
                                          generated::window_icon_pixels_height()};
  return framework::ApplicationContext{
      std::move(configuration),     std::move(package_details), std::nullopt, window_icon,
      std::move(command_authority), std::move(file_provider),   std::nullopt};
}

}  // namespace veltrano::context
