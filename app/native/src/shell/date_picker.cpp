#include "shell/date_picker.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace plim::shell {

namespace {

// The month a calendar showed when it last selected a day: a month or year
// arrow moves the month and selects a day in it, and that is navigation,
// not a choice. (A day of the next or previous month moves the month and
// then selects the day itself, a second selection in the month it moved to.)
constexpr const char* SHOWN_MONTH = "plim-shown-month";
constexpr const char* ENTER_WATCHED = "plim-enter-watched";

gpointer shown_month(GtkWidget* calendar) {
  int year = 0, month = 0;
  g_object_get(calendar, "year", &year, "month", &month, nullptr);
  return reinterpret_cast<gpointer>(static_cast<gintptr>(year * 12 + month + 1));
}

bool month_moved(GtkWidget* calendar) {
  const gpointer shown = shown_month(calendar);
  const gpointer before = g_object_get_data(G_OBJECT(calendar), SHOWN_MONTH);
  g_object_set_data(G_OBJECT(calendar), SHOWN_MONTH, shown);
  return before != shown;
}

bool is_enter(guint key) { return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter; }

// Whether the input event the toolkit is handling now is the person picking
// a day on this calendar: a press of the pointer on it, or the space bar or
// Enter (the popover holds the keyboard while it is up; the arrows only
// move between days). The web view sets the calendar's date itself outside
// any input event.
bool picked_by_person(GtkWidget* calendar) {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  bool picked = false;
  if (event->type == GDK_BUTTON_PRESS) {
    picked = gtk_get_event_widget(event) == calendar;
  } else if (event->type == GDK_KEY_PRESS) {
    const guint key = event->key.keyval;
    picked = key == GDK_KEY_space || key == GDK_KEY_KP_Space || is_enter(key);
  }
  gdk_event_free(event);
  return picked;
}

// The calendar's popover when it is a web view's date picker.
GtkPopover* picker_of(GtkWidget* calendar) {
  if (!GTK_IS_CALENDAR(calendar)) return nullptr;
  GtkWidget* popover = gtk_widget_get_ancestor(calendar, GTK_TYPE_POPOVER);
  if (!popover || !WEBKIT_IS_WEB_VIEW(gtk_popover_get_relative_to(GTK_POPOVER(popover)))) return nullptr;
  return GTK_POPOVER(popover);
}

// Enter takes the day the keyboard is on, as the space bar does, or, before
// the keyboard has moved, the day the calendar shows selected (today in an
// empty box). The calendar itself does nothing with Enter.
gboolean on_key_press(GtkWidget* calendar, GdkEventKey* key, gpointer) {
  if (!is_enter(key->keyval)) return FALSE;
  GdkEvent* space = gdk_event_copy(reinterpret_cast<GdkEvent*>(key));
  space->key.keyval = GDK_KEY_space;
  const bool taken = gtk_widget_event(calendar, space);
  gdk_event_free(space);
  if (!taken) g_signal_emit_by_name(calendar, "day-selected");
  return TRUE;
}

// A picker's calendar coming on screen starts from the month it shows.
gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
  if (!picker_of(widget)) return TRUE;
  g_object_set_data(G_OBJECT(widget), SHOWN_MONTH, shown_month(widget));
  if (!g_object_get_data(G_OBJECT(widget), ENTER_WATCHED)) {
    g_object_set_data(G_OBJECT(widget), ENTER_WATCHED, GINT_TO_POINTER(1));
    g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  }
  return TRUE;
}

// The web view hears the day in its own handler of the same signal, which
// runs after this hook: the popover closes once that is done.
gboolean popdown_later(gpointer popover) {
  if (gtk_widget_get_visible(GTK_WIDGET(popover))) gtk_popover_popdown(GTK_POPOVER(popover));
  g_object_unref(popover);
  return G_SOURCE_REMOVE;
}

gboolean on_day_selected(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* calendar = GTK_WIDGET(g_value_get_object(&params[0]));
  GtkPopover* popover = picker_of(calendar);
  if (!popover) return TRUE;
  const bool moved = month_moved(calendar);
  if (!moved && picked_by_person(calendar)) g_idle_add(popdown_later, g_object_ref(popover));
  return TRUE;
}

}  // namespace

void close_date_pickers_on_choice() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_type_class_ref(GTK_TYPE_CALENDAR);
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("day-selected", GTK_TYPE_CALENDAR), 0, on_day_selected, nullptr,
                             nullptr);
}

}  // namespace plim::shell
