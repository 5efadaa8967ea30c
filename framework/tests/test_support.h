/*
 * Supplies the fixtures the framework tests share: an in-memory file provider, a grant for one
 * window pattern, an authority with a small command catalogue, and a whole ApplicationContext.
 * test_context builds on the others, taking its authority from test_authority and wrapping its
 * files in a MapFileProvider. Other tests rely on the exact grants and hash text set here, so a
 * change to them changes what those tests expect.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/application_context.h"

namespace veltrano::framework::testing {

// Files held uncompressed in a map, so framework tests need no generated table.
class MapFileProvider : public FileProvider {
 public:
  explicit MapFileProvider(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  void prepare_files() override {}
  // Looks the key up exactly as given, leading slash and letter case included, and returns a copy
  // of the bytes. A missing key gives nullopt, while an empty file gives an empty vector.
  std::optional<std::vector<std::uint8_t>> find_file(std::string_view key) const override {
    const auto found = files_.find(std::string(key));
    if (found == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  // The paths and spans point into files_, so they are good only while this provider lives.
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list_files()
      const override {
    std::vector<std::pair<std::string_view, std::span<const unsigned char>>> out;
    for (const auto& [path, body] : files_) {
      out.emplace_back(path,
                       std::span(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    }
    return out;
  }
  // Ignores the page and gives the same single script hash for each one; the policy test looks for
  // this text in script-src.
  std::vector<ContentSecurityHash> hashes_for_page(std::string_view) const override {
    return {{ContentSecurityHash::script, hash_.data(), hash_.size()}};
  }

 private:
  std::map<std::string, std::string> files_;
  std::string hash_ = "'sha256-test'";
};

// Leaves allowed_origin at its default, which the permission tests expect to admit application
// pages and refuse remote ones. The pattern must parse, since value() is taken unchecked.
inline CommandGrant local_grant(const char* window_pattern) {
  CommandGrant grant;
  grant.window_patterns.push_back(LabelPattern::parse(window_pattern).value());
  return grant;
}

// A catalogue of a few commands per group, and a table granting some of them to "main".
inline CommandAuthority test_authority() {
  PermissionCatalogue catalogue;
  const std::map<std::string, std::vector<std::string>> commands{
      {"app", {"name", "version", "register_listener", "remove_listener"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes"}},
      {"log", {"log"}},
      {"path", {"join", "basename"}},
      {"window", {"inner_size", "title", "close"}},
  };
  GrantedCommandTable table;
  for (const auto& [group, names] : commands) {
    for (const auto& name : names) {
      // For group "window" and name "title" this adds permission "allow-title", and the grant
      // below goes under the key "window:title".
      catalogue.groups[group].permissions["allow-" + name].allowed_commands.push_back(name);
      // log:log and window:close stay in the catalogue without a grant, which gives tests known
      // commands that must be refused. The other 13 of the 15 commands are granted.
      if (group != "log" && name != "close") {
        table.granted[group + ":" + name].push_back(local_grant("main"));
      }
    }
  }
  return CommandAuthority(std::move(catalogue), std::move(table));
}

inline ApplicationContext test_context(std::map<std::string, std::string> files = {
                                           {"/index.html", "<!doctype html><p>entry</p>"}}) {
  WindowSettings main;
  main.title = "Veltrano";
  main.width = 1280;
  main.height = 800;
  ApplicationConfiguration configuration;
  configuration.product_name = "Veltrano";
  configuration.version = "0.1.0";
  configuration.identifier = "com.example.test";
  configuration.app.windows.push_back(main);
  // The members are filled by position, so this list must follow their order in
  // ApplicationContext. The package version is given as numbers and must be kept in step with the
  // "0.1.0" text above by hand.
  return ApplicationContext{
      configuration,    PackageDetails{"Veltrano", {0, 1, 0, {}, {}}, "you", "test", "app"},
      std::nullopt,     std::nullopt,
      test_authority(), std::make_unique<MapFileProvider>(std::move(files)),
      std::nullopt};
}

}  // namespace veltrano::framework::testing
