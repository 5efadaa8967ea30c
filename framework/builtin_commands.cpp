/*
 * Turns the permission catalogue into a table of callable handlers, filled once during
 * construction and only read afterwards. A call arrives at invoke with its "group:command" key,
 * and the handler found there passes it to the path code, the engine or the event hub, or gives an
 * answer fixed at registration. Handlers keep a pointer to this object and use its references, so
 * it must stay at its address and the context, engine and hub must outlive it.
 */
#include "framework/builtin_commands.h"

#include <algorithm>

namespace veltrano::framework {

namespace {

bool is_builtin(std::string_view group) {
  return std::find(std::begin(builtin_groups), std::end(builtin_groups), group) !=
         std::end(builtin_groups);
}

// Accepts only integers that the JSON library stores as unsigned: from parsed text 7 passes, while
// -7, 7.0 and "7" give the error, as does a missing argument.
Expected<std::uint64_t> number_arg(const nlohmann::json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_number_unsigned()) {
    return Error{std::string("argument \"") + name + "\" must be a whole number"};
  }
  return args[name].get<std::uint64_t>();
}

// The label a window or web-view command acts on: the one named in the arguments, or the caller's.
std::string target_label(const nlohmann::json& args, const std::string& caller) {
  // A label that is absent or not a string falls back to the caller's without an error.
  if (args.is_object() && args.contains("label") && args["label"].is_string()) {
    return args["label"].get<std::string>();
  }
  return caller;
}

}  // namespace

BuiltinCommands::BuiltinCommands(const ApplicationContext& context, Engine& engine,
                                 EventHub& events)
    : context_(context),
      engine_(engine),
      events_(events),
      directories_(known_directories(context.configuration.identifier)) {
  for (const auto& [group, definitions] : context.command_authority.catalogue().groups) {
    if (!is_builtin(group)) continue;
    for (const auto& [name, permission] : definitions.permissions) {
      for (const auto& command : permission.allowed_commands) {
        const std::string key = group + ":" + command;
        // Several permissions may allow the same command; the first one met creates the handler
        // and later ones reuse it.
        if (!handlers_.contains(key)) handlers_.emplace(key, handler_for(group, command));
      }
    }
  }
}

Expected<nlohmann::json> BuiltinCommands::invoke(std::string_view key, const BridgeCall& call,
                                                 const nlohmann::json& args) const {
  const auto found = handlers_.find(key);
  if (found == handlers_.end()) return Error{"unknown command " + std::string(key)};
  return found->second(call, args);
}

// Picks the behaviour once, at registration, so a call does not compare group names again.
// Branches that do not recognise a command fall through to the last handler, which reports it as
// unavailable; groups without a branch, such as "menu" and "tray", end there too.
BuiltinCommands::Handler BuiltinCommands::handler_for(std::string_view group,
                                                      const std::string& command) {
  if (group == "path") {
    return [this, command](const BridgeCall&, const nlohmann::json& args) {
      return path_command(command, args, directories_);
    };
  }
  if (group == "window") {
    return [this, command](const BridgeCall& call, const nlohmann::json& args) {
      return engine_.window_command(target_label(args, call.window_label), command, args);
    };
  }
  if (group == "webview") {
    return [this, command](const BridgeCall& call, const nlohmann::json& args) {
      return engine_.webview_command(target_label(args, call.webview_label), command, args);
    };
  }
  // The listener commands of "app" share the body of the "event" group; the flags computed here
  // are captured by value and tell the cases apart.
  if (group == "event" || (group == "app" && command.ends_with("_listener"))) {
    const bool app_event = group == "app";
    const bool listening = command == "listen" || command == "register_listener";
    const bool stopping = command == "unlisten" || command == "remove_listener";
    const bool targeted = command == "emit_to";
    if (listening || stopping || command == "emit" || targeted) {
      return [this, app_event, listening, stopping, targeted](
                 const BridgeCall& call, const nlohmann::json& args) -> Expected<nlohmann::json> {
        auto event = string_arg(args, "event");
        if (!event.ok()) return event.error();
        // The prefix separates the two groups' names: register_listener for "theme" is stored
        // under "app:theme", so an emit of plain "theme" does not reach it.
        const std::string name = (app_event ? "app:" : "") + event.value();
        if (listening) {
          auto handler = number_arg(args, "handler");
          if (!handler.ok()) return handler.error();
          // Events go to the web view that made this call, whatever label its arguments hold; the
          // returned id is what unlisten later expects.
          return nlohmann::json(events_.listen(name, call.webview_label, handler.value()));
        }
        if (stopping) {
          auto id = number_arg(args, "id");
          if (!id.ok()) return id.error();
          if (!events_.unlisten(name, id.value())) return Error{"no such listener"};
          return nlohmann::json();
        }
        // A missing payload is delivered as JSON null, so emitting without one is not an error.
        const nlohmann::json payload =
            args.is_object() && args.contains("payload") ? args["payload"] : nlohmann::json();
        if (targeted) {
          auto target = string_arg(args, "target");
          if (!target.ok()) return target.error();
          events_.emit(name, payload, &target.value());
        } else {
          events_.emit(name, payload);
        }
        return nlohmann::json();
      };
    }
  }
  if (group == "app") {
    const auto& config = context_.configuration;
    // Stays null unless one of the names below matches, and that null later marks the command as
    // unrecognised.
    nlohmann::json answer;
    // The configured product name wins; the package name is used only when none is set. The
    // version follows the same rule.
    if (command == "name") answer = config.product_name.value_or(context_.package_details.name);
    if (command == "version")
      answer = config.version.value_or(context_.package_details.version.text());
    if (command == "identifier") answer = config.identifier;
    if (command == "framework_version") answer = std::string(framework_version);
    if (command == "supports_multiple_windows") answer = true;
    // Not installed by a package: no bundle type to report.
    const bool known = command == "bundle_type" || !answer.is_null();
    if (known) {
      // The answer is copied into the handler, so later calls do not read the configuration again.
      return [answer](const BridgeCall&, const nlohmann::json&) -> Expected<nlohmann::json> {
        return answer;
      };
    }
  }
  // The key is copied into an owned string because the group is only a view and the handler
  // outlives this call.
  const std::string key = std::string(group) + ":" + command;
  return [key](const BridgeCall&, const nlohmann::json&) -> Expected<nlohmann::json> {
    return Error{"command " + key + " is not available on this platform"};
  };
}

}  // namespace veltrano::framework
