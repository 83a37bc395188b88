// Lets WebKitWebDriver drive the application's own window: the context
// allows automation and answers a session with the app's web view, and the
// page learns where a date box's picker (a toolkit popover the driver
// cannot see) is up. Built only into the automation and test executables.
#include "shell/extras.hpp"
#include "service_endpoints.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The web view's date picker is a toolkit popover, out of the driver's
// reach: a journey reads whether one is up, and where its calendar is on
// the screen, from `window.__plimDatePicker` in the page.
constexpr const char* PICKER_REPORT = "window.__plimDatePicker = ";

void report_picker(GtkWidget* calendar, bool open) {
  GtkWidget* popover = gtk_widget_get_ancestor(calendar, GTK_TYPE_POPOVER);
  if (!popover) return;
  GtkWidget* view = gtk_popover_get_relative_to(GTK_POPOVER(popover));
  if (!WEBKIT_IS_WEB_VIEW(view)) return;
  std::string report = "{\"open\": false}";
  // The allocation is in the widget's window, whose origin is on the screen.
  GdkWindow* window = gtk_widget_get_window(calendar);
  if (open && window) {
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(calendar, &box);
    if (!gtk_widget_get_has_window(calendar)) x += box.x, y += box.y;
    report = "{\"open\": true, \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
             ", \"width\": " + std::to_string(box.width) + ", \"height\": " + std::to_string(box.height) + "}";
  }
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), (PICKER_REPORT + report + ";").c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Reported once the popover has its place, which it takes after the map:
// after each time the calendar is drawn.
gboolean report_open(gpointer calendar) {
  if (gtk_widget_get_mapped(GTK_WIDGET(calendar))) report_picker(GTK_WIDGET(calendar), true);
  g_object_unref(calendar);
  return G_SOURCE_REMOVE;
}

void report_open_later(GtkWidget* calendar) { g_idle_add(report_open, g_object_ref(calendar)); }

gboolean on_calendar_shown(GSignalInvocationHint* hint, guint, const GValue* params, gpointer) {
  GObject* widget = G_OBJECT(g_value_get_object(&params[0]));
  if (!GTK_IS_CALENDAR(widget)) return TRUE;
  if (hint->signal_id != g_signal_lookup("map", GTK_TYPE_WIDGET)) {
    report_picker(GTK_WIDGET(widget), false);
    return TRUE;
  }
  if (!g_object_get_data(widget, "plim-picker-reported")) {
    g_object_set_data(widget, "plim-picker-reported", GINT_TO_POINTER(1));
    auto drawn = +[](GtkWidget* calendar, cairo_t*, gpointer) -> gboolean {
      report_open_later(calendar);
      return FALSE;
    };
    g_signal_connect(widget, "draw", G_CALLBACK(drawn), nullptr);
  }
  return TRUE;
}

void report_date_pickers() {
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_calendar_shown, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, on_calendar_shown, nullptr, nullptr);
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
    report_date_pickers();
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  };
}

}  // namespace plim::shell
