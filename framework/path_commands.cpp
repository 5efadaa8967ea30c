/*
 * Answers path commands by working on the text of the paths a page sent, so a result may name a
 * file that does not exist. The caller first gathers the base folders with known_directories, then
 * passes them to path_command for each call. Arguments are checked before use, and a bad one comes
 * back as an error value. Apart from basename's final name, extname and is_absolute, path results
 * leave through normal, which gives them one spelling.
 */
#include "framework/path_commands.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace veltrano::framework {

namespace fs = std::filesystem;

Expected<std::string> string_arg(const nlohmann::json& args, const char* name) {
  // The order matters: a const JSON object must not be indexed with a key it lacks, so contains
  // comes before the lookup.
  if (!args.is_object() || !args.contains(name) || !args[name].is_string()) {
    return Error{std::string("argument \"") + name + "\" must be a string"};
  }
  return args[name].get<std::string>();
}

namespace {

// An unset, empty or relative value yields the fallback, since only text starting with "/" is
// accepted.
std::string environment_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? std::string(value) : fallback;
}

// One item that is not a string rejects the whole list; an empty list is accepted.
Expected<std::vector<std::string>> paths_arg(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array()) {
    return Error{"argument \"paths\" must be a list of strings"};
  }
  std::vector<std::string> paths;
  for (const auto& item : args["paths"]) {
    if (!item.is_string()) return Error{"argument \"paths\" must be a list of strings"};
    paths.push_back(item.get<std::string>());
  }
  return paths;
}

// Works on the text alone and follows no symbolic links. "/a/b/" becomes "/a/b", the size test
// keeps the root "/" whole, and an empty path becomes ".".
std::string normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

Expected<std::string> directory_path(const std::string& name, const KnownDirectories& dirs) {
  const std::map<std::string, std::string> by_name{
      {"home", dirs.home},
      {"temp", dirs.temp},
      {"config", dirs.config},
      {"data", dirs.data},
      {"local_data", dirs.data},
      {"cache", dirs.cache},
      {"desktop", dirs.home + "/Desktop"},
      {"document", dirs.home + "/Documents"},
      {"download", dirs.home + "/Downloads"},
      {"picture", dirs.home + "/Pictures"},
      {"video", dirs.home + "/Videos"},
      {"audio", dirs.home + "/Music"},
      {"resource", dirs.executable_folder},
      {"app_config", dirs.config + "/" + dirs.identifier},
      {"app_data", dirs.data + "/" + dirs.identifier},
      {"app_local_data", dirs.data + "/" + dirs.identifier},
      {"app_cache", dirs.cache + "/" + dirs.identifier},
      {"app_log", dirs.data + "/" + dirs.identifier + "/logs"},
  };
  const auto found = by_name.find(name);
  if (found == by_name.end()) return Error{"unknown directory \"" + name + "\""};
  return found->second;
}

}  // namespace

KnownDirectories known_directories(std::string identifier) {
  KnownDirectories dirs;
  // Home is read first because the config, data and cache fallbacks are built on it.
  dirs.home = environment_or("HOME", "/");
  dirs.temp = environment_or("TMPDIR", "/tmp");
  dirs.config = environment_or("XDG_CONFIG_HOME", dirs.home + "/.config");
  dirs.data = environment_or("XDG_DATA_HOME", dirs.home + "/.local/share");
  dirs.cache = environment_or("XDG_CACHE_HOME", dirs.home + "/.cache");
  std::error_code error;
  // The error_code overload reports a failed read without throwing; the folder is then ".".
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  dirs.executable_folder = error ? std::string(".") : executable.parent_path().string();
  dirs.identifier = std::move(identifier);
  return dirs;
}

Expected<nlohmann::json> path_command(std::string_view command, const nlohmann::json& args,
                                      const KnownDirectories& directories) {
  if (command == "join" || command == "resolve") {
    auto paths = paths_arg(args);
    if (!paths.ok()) return paths.error();
    fs::path joined = command == "resolve" ? fs::current_path() : fs::path();
    // For resolve, an absolute part replaces everything before it, the working directory included.
    for (const auto& part : paths.value()) joined /= part;
    return normal(joined);
  }
  if (command == "resolve_directory") {
    auto name = string_arg(args, "directory");
    if (!name.ok()) return name.error();
    auto base = directory_path(name.value(), directories);
    if (!base.ok()) return base.error();
    fs::path result = base.value();
    // The extra path is optional, and a value that is not a string is ignored. string_arg has
    // already shown that args is an object.
    if (args.contains("path") && args["path"].is_string())
      result /= args["path"].get<std::string>();
    return normal(result);
  }

  // The remaining commands share this argument, so an unknown command sent without it reports the
  // missing path first.
  auto path_text = string_arg(args, "path");
  if (!path_text.ok()) return path_text.error();
  const fs::path path = path_text.value();
  if (command == "basename") {
    // Normalizing first drops a trailing "/", without which "/a/b/" would have an empty file name
    // instead of "b".
    std::string name = fs::path(normal(path)).filename().string();
    if (args.contains("ext") && args["ext"].is_string()) {
      const std::string ext = args["ext"].get<std::string>();
      // The strict comparison keeps a name that equals the extension: ".txt" with ext ".txt" stays
      // ".txt".
      if (name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    }
    return name;
  }
  // A bare "c.txt" has an empty parent, which normal turns into ".".
  if (command == "dirname") return normal(fs::path(normal(path)).parent_path());
  if (command == "extname") {
    const std::string ext = path.extension().string();
    // The extension includes its dot, so a size below 2 covers both no extension and a lone final
    // dot.
    if (ext.size() < 2) return Error{"path has no extension: \"" + path.string() + "\""};
    return ext.substr(1);
  }
  if (command == "is_absolute") return path.is_absolute();
  if (command == "normalize") return normal(path);
  return Error{"unknown path command \"" + std::string(command) + "\""};
}

}  // namespace veltrano::framework
