#pragma once

#include "framework/application_context.h"
#include "src/context/application_configuration.h"

namespace veltrano::context {

// Builds the whole application context from the embedded web files and the fixed values.
// A fixed text that does not parse throws ContextBuildFailure; nothing partly built survives.
framework::ApplicationContext generate_context(framework::EmbeddedFileTable files);

// The same build over given texts, so the failure paths can be exercised.
framework::ApplicationContext generate_context_from(framework::EmbeddedFileTable files,
                                                    const ConfigurationTexts& texts);

}  // namespace veltrano::context
