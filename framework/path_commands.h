#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/expected.h"

namespace veltrano::framework {

// Known directories of the user's desktop and of this application.
struct KnownDirectories {
  std::string home;
  std::string temp;
  std::string config;
  std::string data;
  std::string cache;
  std::string executable_folder;
  std::string identifier;
};

// Reads the directories the way the desktop's base-directory convention sets them.
KnownDirectories known_directories(std::string identifier);

// One command of the path group, on the arguments a page sent.
Expected<nlohmann::json> path_command(std::string_view command, const nlohmann::json& args,
                                      const KnownDirectories& directories);

// The command argument `name` as a string, or an error naming it.
Expected<std::string> string_arg(const nlohmann::json& args, const char* name);

}  // namespace veltrano::framework
