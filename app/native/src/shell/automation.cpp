// Lets WebKitWebDriver drive the application's own window: the context
// allows automation and answers a session with the app's web view. Built
// only into the automation and test executables.
#include "shell/extras.hpp"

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

}  // namespace

void add_automation(ShellHooks& hooks, int argc, char** argv) {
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
