// The window's first size and the folder dialog's place on screens from the
// smallest the window allows to larger than it asks for, with and without a
// panel taking part of the monitor.
#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace plim::shell {
namespace {

constexpr Size WANTED{1280, 800};
constexpr Size MINIMUM{1024, 640};

TEST(WindowFit, TheFirstSizeFitsTheWorkAreaAndKeepsTheMinimum) {
  struct Case {
    const char* screen;
    Rect area;
    Size size;
  };
  const Case cases[] = {
      {"the smallest screen the window allows", {0, 0, 1024, 640}, {1024, 640}},
      {"the screen the window is made for", {0, 0, 1280, 800}, {1280, 800}},
      {"a large screen", {0, 0, 2560, 1440}, {1280, 800}},
      {"a laptop screen under a top panel", {0, 27, 1280, 773}, {1280, 773}},
      {"a narrow screen, tall enough", {0, 0, 1100, 900}, {1100, 800}},
      {"a screen smaller than the minimum", {0, 0, 800, 600}, {1024, 640}},
      {"a second monitor to the right", {1920, 0, 1366, 768}, {1280, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    EXPECT_EQ(first_window_size(WANTED, MINIMUM, c.area), c.size);
  }
}

TEST(WindowFit, ADialogOpensWholeInsideTheWorkArea) {
  struct Case {
    const char* what;
    Size wanted;
    Rect over;
    Rect area;
    Rect placed;
  };
  const Case cases[] = {
      // The folder dialog the toolkit sized for a larger screen.
      {"taller and wider than the screen", {1096, 822}, {0, 0, 1024, 640}, {0, 0, 1024, 640}, {0, 0, 1024, 640}},
      {"fits: centred over the window", {800, 500}, {0, 0, 1280, 800}, {0, 0, 1280, 800}, {240, 150, 800, 500}},
      {"under a top panel", {1096, 822}, {0, 27, 1280, 773}, {0, 27, 1280, 773}, {92, 27, 1096, 773}},
      {"a window near the bottom edge", {600, 400}, {100, 500, 800, 600}, {0, 0, 1280, 800}, {200, 400, 600, 400}},
      {"a window partly off the top", {600, 400}, {0, -300, 1000, 500}, {0, 30, 1280, 770}, {200, 30, 600, 400}},
      {"on a second monitor", {1096, 822}, {1920, 0, 1280, 768}, {1920, 0, 1366, 768}, {2012, 0, 1096, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dialog_place(c.wanted, c.over, c.area), c.placed);
  }
}

}  // namespace
}  // namespace plim::shell
