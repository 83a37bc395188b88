// The benchmark's yardstick: a bare WebKitGTK window showing a static page
// with one reply-capable message handler, measured the same way as the app.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

// Times are wall-clock milliseconds since the epoch (timeOrigin plus now), so another process can
// subtract its own launch time. Each ping waits for the previous answer, so the mean is the
// latency of one round trip: 250 ms over 1000 calls gives 0.25.
const char* PAGE = R"html(<!doctype html><html><head><meta charset="UTF-8"><title>bare</title></head>
<body><p>Start-up benchmark</p><script>
const post = (m) => window.webkit.messageHandlers.bench.postMessage(m);
const now = () => performance.timeOrigin + performance.now();
requestAnimationFrame(async () => {
  const firstFrame = now();
  await post('ping');
  const firstAnswer = now();
  const calls = 1000;
  const t0 = performance.now();
  for (let i = 0; i < calls; i++) await post('ping');
  const meanRoundTripMs = (performance.now() - t0) / calls;
  await post('PLIM-BENCH ' + JSON.stringify({ firstFrame, firstAnswer, meanRoundTripMs }));
});
</script></body></html>)html";

// Echoes the text back, which settles the page's await; a result line is printed instead and ends
// the main loop.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  // 11 is the prefix length including its trailing space; "ping" differs at the first letter and
  // is echoed.
  if (std::strncmp(text, "PLIM-BENCH ", 11) == 0) {
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
    gtk_main_quit();
    return TRUE;
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  // The reply call takes no ownership, so the reference made here must be dropped.
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // "bench" must match the page's messageHandlers.bench and the signal detail below.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window early also exits with 0, but prints no result.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "http://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
