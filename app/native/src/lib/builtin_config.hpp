#pragma once
// The application's built-in configuration: generated at build time from
// shell.conf.json and capabilities/default.json and compiled in. There is no
// run-time override: no file, variable or flag changes these values.
#include "json.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plim {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct WindowConfig {
  std::string label;
  std::string url;  // a path of the app's own assets, e.g. "index.html"
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool center = true;
  bool resizable = true;
  Rgba background;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // empty when the build names no backend
  std::string pubkey;                  // empty when the build names none
};

// The permission gate of the page: which operation of which plug-in
// service the page may call, and the opener's URL patterns.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::map<std::string, std::set<std::string>> allow;  // service -> operations
  std::vector<std::string> opener_urls;                // glob patterns, "*" = anything
  std::vector<std::string> fs_scope;                   // static read scope

  bool allows(const std::string& service, const std::string& operation) const;
  bool applies_to(const std::string& window_label) const;
  // Matches one of the opener's patterns and passes opener_url_is_safe.
  bool opener_allows(const std::string& url) const;
};

// False for addresses the desktop's handler could be tricked with: a user
// name or password in a web address, a mail link that attaches a file, and
// raw white space or control characters anywhere.
bool opener_url_is_safe(const std::string& url);

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::string csp;  // serialised policy, directives in name order
  UpdaterConfig updater;
  Capability capability;
};

// Values the build fills into the configuration's placeholders.
struct BuildSettings {
  std::string backend_domain;  // {backendDomain}: the hosted backend's parent domain
  std::string backend_url;     // {backendUrl}: the backend project's origin, or empty
  std::string updater_pubkey;  // {updaterPubkey}
};

// "*" matches any run of characters; everything else matches itself.
bool glob_match(const std::string& pattern, const std::string& text);

// Parses the two configuration files; throws std::runtime_error naming the
// first problem.
AppContext parse_app_context(const std::string& shell_conf, const std::string& capability,
                             const BuildSettings& settings);

// The compiled-in configuration, parsed. Throws when the embedded files are
// unusable (a build defect).
AppContext produce_app_context();
// The compiled-in files with other build settings (for tests).
AppContext produce_app_context(const BuildSettings& settings);

// The compiled-in build settings (for tests).
BuildSettings builtin_build_settings();

}  // namespace plim
