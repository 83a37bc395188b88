#pragma once
// Where a window goes on a small screen: the sizes and places the shell asks
// the toolkit for, as plain arithmetic over the monitor's work area (the
// monitor less the panels and docks the desktop keeps for itself).
#include <algorithm>

namespace plim::shell {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

inline bool inside(const Rect& r, const Rect& area) {
  return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
         r.y + r.height <= area.y + area.height;
}

// The main window's first size: the configured size where the work area
// holds it, else as much of the work area as there is, but never below the
// minimum the window allows (a screen smaller than that gets the minimum).
inline Size first_window_size(Size wanted, Size minimum, Rect area) {
  const auto fit = [](int want, int least, int room) { return std::max(least, std::min(want, room)); };
  return {fit(wanted.width, minimum.width, area.width), fit(wanted.height, minimum.height, area.height)};
}

// A dialog over its window: no larger than the work area, centred over the
// window and then moved, whole, into the work area, so its title bar never
// sits above the top edge.
inline Rect dialog_place(Size wanted, Rect over, Rect area) {
  const int width = std::min(wanted.width, area.width);
  const int height = std::min(wanted.height, area.height);
  const auto inside = [](int start, int length, int room_start, int room_length) {
    return std::clamp(start, room_start, room_start + room_length - length);
  };
  return {inside(over.x + (over.width - width) / 2, width, area.x, area.width),
          inside(over.y + (over.height - height) / 2, height, area.y, area.height), width, height};
}

}  // namespace plim::shell
