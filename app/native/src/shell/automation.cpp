// Lets WebKitWebDriver drive the application's own window: the context
// allows automation and answers a session with the app's web view. Built
// only into the automation and test executables.
#include "shell/extras.hpp"
#include "service_endpoints.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plim::shell {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer shell) {
  return static_cast<Shell*>(shell)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer shell) {
  auto* s = static_cast<Shell*>(shell);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, s->context().product_name.c_str());
  webkit_application_info_set_version(info, 0, 8, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), shell);
}

std::optional<std::string> from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// A test drives the real sign-in and rate refresh against stand-ins on this
// machine. An address the build refuses ends the start: a test that meant to
// reach its stand-in must not reach the real service instead.
void point_services_from_environment() {
  ServiceEndpointOverrides overrides{from_environment("PLIM_GITHUB_WEB_URL"), from_environment("PLIM_GITHUB_API_URL"),
                                     from_environment("PLIM_GITHUB_CLIENT_ID"), from_environment("PLIM_FX_URL")};
  if (auto refused = override_service_endpoints(overrides)) {
    std::fprintf(stderr, "%s\n", refused->c_str());
    std::exit(2);
  }
}

}  // namespace

void add_automation(ShellHooks& hooks, int argc, char** argv) {
  point_services_from_environment();
  bool wanted = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) wanted = true;
  if (!wanted) return;
  hooks.automation = true;
  auto previous = hooks.on_context;
  hooks.on_context = [previous](Shell& shell, WebKitWebContext* context) {
    if (previous) previous(shell, context);
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  };
}

}  // namespace plim::shell
