// Form controls as the desktop window has them, on the shipped front end
// (demo store): a date box and its picker are the web view's own, not the
// page's, and what it draws under a dialog's backdrop is its own drawing,
// so only this web view shows how they read and behave.
#include "desktop_journey.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plim {
namespace {

// The client edit form's start date, a plain date box of the form.
const std::string START_DATE = "document.getElementById('client-start_date')";
const std::string PICKER = "window.__plimDatePicker";

// Opens the edit form of a demo client (Kettle & Crumb) from its page.
void open_client_form(test::DesktopJourney& page) {
  ASSERT_TRUE(page.visit("#/clients/dem00000-0000-4000-8000-0000000000j2")) << page.text();
  ASSERT_TRUE(page.until("j.button('Edit') && document.body.innerText.includes('Kettle & Crumb')")) << page.text();
  ASSERT_EQ(page.click("j.button('Edit')"), "");
  // Settled: the dialog has played its opening and put the focus where it goes.
  ASSERT_TRUE(page.until(START_DATE + " && document.querySelector('dialog[open]')?.getAnimations().length === 0"))
      << page.text();
}

// The parts of a date box take the keyboard's digits in the order they read,
// one part after the other: a day-first box reads "18/12/2026" as the 18th
// of December; a month-first one takes 18 for a month it cannot be.
TEST(ShellFormsJourney, ADateTypedDayFirstLandsInTheFormAsYearMonthDay) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_NO_FATAL_FAILURE(open_client_form(page));
  // Emptied first: the box holds a whole date again only once the year's
  // last digit is in, not while the keys are still arriving.
  page.run("j.fill(" + START_DATE + ", '');");
  ASSERT_TRUE(page.until(START_DATE + ".value === ''"));
  page.run(START_DATE + ".focus();");
  ASSERT_TRUE(page.until("document.activeElement === " + START_DATE));
  ASSERT_EQ(page.type("18/12/2026"), "");
  EXPECT_TRUE(page.until(START_DATE + ".value === '2026-12-18'")) << page.run("return " + START_DATE + ".value;");
  // The form sends the value on, and the client's page prints it.
  ASSERT_EQ(page.click("j.button('Save changes')"), "");
  EXPECT_TRUE(page.until("!document.querySelector('dialog[open]') && document.body.innerText.includes('Start date\\n18 Dec 2026')"))
      << page.text();
}

// ---- the date picker ---------------------------------------------------

int channel_distance(unsigned a, unsigned b) {
  int sum = 0;
  for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return sum;
}

bool selection_blue(unsigned p) {
  const int r = (p >> 16) & 0xFF, b = p & 0xFF;
  return b > 180 && r < 120 && b - r > 90;
}

struct Band {
  int from;
  int to;  // inclusive
  int middle() const { return (from + to) / 2; }
  bool holds(int v) const { return v >= from && v <= to; }
};

// Runs of the indices where `inked` holds, gaps of `gap` or more apart.
std::vector<Band> bands(int count, int gap, const std::function<bool(int)>& inked) {
  std::vector<Band> found;
  int last = -gap - 1;
  for (int i = 0; i < count; ++i) {
    if (!inked(i)) continue;
    if (!found.empty() && i - last < gap) found.back().to = i;
    else found.push_back({i, i});
    last = i;
  }
  return found;
}

// Where a person clicks on the picker's calendar, read from what it draws:
// its heading (month and year with their arrows), the day names, and six
// rows of seven days, the chosen day on the selection's blue.
struct Calendar {
  int x = 0, y = 0;           // the calendar's corner on the screen
  Band heading{0, 0};
  std::vector<Band> heading_marks;  // the arrows and names of the heading, left to right
  std::vector<Band> rows, columns;
  int chosen_row = -1, chosen_column = -1;
  std::string failure;

  std::pair<int, int> day(int row, int column) const {
    return {x + columns[column].middle(), y + rows[row].middle()};
  }
};

Calendar read_calendar(test::DesktopJourney& page) {
  Calendar calendar;
  const Json rect = page.run("return " + PICKER + ";");
  if (!rect.is_object() || rect.value("open", false) != true) {
    calendar.failure = "no picker is up: " + rect.dump();
    return calendar;
  }
  const int margin = 3;  // inside the popover's border
  calendar.x = rect["x"].get<int>() + margin;
  calendar.y = rect["y"].get<int>() + margin;
  const test::ScreenImage image =
      page.screen(calendar.x, calendar.y, rect["width"].get<int>() - 2 * margin, rect["height"].get<int>() - 2 * margin);
  if (image.pixels.empty()) {
    calendar.failure = "the screen could not be read";
    return calendar;
  }
  std::map<unsigned, int> counts;
  for (unsigned p : image.pixels) ++counts[p];
  const unsigned ground =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  auto ink = [&](int x, int y) { return channel_distance(image.at(x, y), ground) > 60; };
  auto row_inked = [&](int y) {
    for (int x = 0; x < image.width; ++x)
      if (ink(x, y)) return true;
    return false;
  };
  const std::vector<Band> lines = bands(image.height, 2, row_inked);
  if (lines.size() < 8) {
    calendar.failure = "the calendar shows " + std::to_string(lines.size()) + " lines, not a heading, day names and six weeks";
    return calendar;
  }
  calendar.heading = lines.front();
  calendar.rows.assign(lines.end() - 6, lines.end());
  calendar.heading_marks = bands(image.width, 4, [&](int x) {
    for (int y = calendar.heading.from; y <= calendar.heading.to; ++y)
      if (ink(x, y)) return true;
    return false;
  });
  // The selection's rounded edges blend into the ground: slivers, not digits.
  calendar.columns = bands(image.width, 3, [&](int x) {
    for (int y = calendar.rows.front().from; y <= calendar.rows.back().to; ++y)
      if (ink(x, y) && !selection_blue(image.at(x, y))) return true;
    return false;
  });
  std::erase_if(calendar.columns, [](const Band& b) { return b.to - b.from < 3; });
  if (calendar.columns.size() != 7) {
    std::string shown;
    for (const Band& b : calendar.columns) shown += " " + std::to_string(b.from) + "-" + std::to_string(b.to);
    for (const Band& b : lines) shown += " |" + std::to_string(b.from) + "-" + std::to_string(b.to);
    calendar.failure = "the weeks show " + std::to_string(calendar.columns.size()) + " columns, not seven:" + shown;
    return calendar;
  }
  for (int y = calendar.rows.front().from; y <= calendar.rows.back().to && calendar.chosen_row < 0; ++y)
    for (int x = 0; x < image.width; ++x)
      if (selection_blue(image.at(x, y))) {
        for (int r = 0; r < 6; ++r)
          if (calendar.rows[r].from <= y + 4 && y + 4 <= calendar.rows[r].to + 2) calendar.chosen_row = r;
        for (int c = 0; c < 7; ++c)
          if (calendar.columns[c].holds(x + 8)) calendar.chosen_column = c;
        break;
      }
  if (calendar.chosen_row < 0 || calendar.chosen_column < 0) calendar.failure = "no day shows as chosen";
  return calendar;
}

// The date box holds `value` and its picker is up.
std::string open_picker(test::DesktopJourney& page, const std::string& value) {
  page.run("j.fill(" + START_DATE + ", " + Json(value).dump() + ");");
  if (!page.until(START_DATE + ".value === " + Json(value).dump())) return "the box did not take " + value;
  if (auto failed = page.click(START_DATE); !failed.empty()) return failed;
  if (!page.until(PICKER + "?.open === true")) return "the picker did not open";
  return "";
}

// What a person does on the picker, read off the calendar it draws.
enum class Step { day_below_chosen, previous_month_arrow, next_year_arrow, enter };

std::string take(test::DesktopJourney& page, Step step) {
  if (step == Step::enter) return page.press({"Return"});
  // The display shows the calendar some frames after it is placed or moved
  // to another month: read until two reads in a row show the same weeks.
  Calendar calendar, last;
  test::eventually([&] {
    last = std::exchange(calendar, read_calendar(page));
    return calendar.failure.empty() && last.failure.empty() && calendar.chosen_row == last.chosen_row &&
           calendar.chosen_column == last.chosen_column && calendar.heading_marks.size() == last.heading_marks.size();
  });
  if (!calendar.failure.empty()) return calendar.failure;
  if (step == Step::day_below_chosen) {
    if (calendar.chosen_row == 5) return "the chosen day is on the last week shown";
    auto [x, y] = calendar.day(calendar.chosen_row + 1, calendar.chosen_column);
    return page.click_at(x, y);
  }
  if (calendar.heading_marks.size() < 4) return "the heading shows no arrows";
  const Band& arrow = step == Step::previous_month_arrow ? calendar.heading_marks.front() : calendar.heading_marks.back();
  return page.click_at(calendar.x + arrow.middle(), calendar.y + calendar.heading.middle());
}

// A day picked with a click (a greyed day of the next month too) or with
// Enter closes the picker; its month and year arrows move the month shown
// and leave it open for the next step. Each case's last step closes it,
// which shows the picker was still up after the steps before.
TEST(ShellFormsJourney, TheDatePickerClosesOnAPickedDayAndStaysOpenOnItsArrows) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_NO_FATAL_FAILURE(open_client_form(page));
  const std::string today = page.run(
      "const d = new Date(); return [d.getFullYear(), String(d.getMonth() + 1).padStart(2, '0'), "
      "String(d.getDate()).padStart(2, '0')].join('-');").get<std::string>();
  const struct {
    const char* name;
    const char* from;
    std::vector<std::pair<Step, std::string>> steps;  // each with the value it leaves in the box
  } cases[] = {
      {"a day of the month", "2026-12-10", {{Step::day_below_chosen, "2026-12-17"}}},
      {"a greyed day of the next month", "2026-12-25", {{Step::day_below_chosen, "2027-01-01"}}},
      {"Enter in an empty box", "", {{Step::enter, today}}},
      {"the arrows, then a day",
       "2026-12-10",
       {{Step::previous_month_arrow, "2026-11-10"}, {Step::next_year_arrow, "2027-11-10"}, {Step::day_below_chosen, "2027-11-17"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_picker(page, c.from), "");
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const auto& [step, value] = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1) + ", to " + value);
      ASSERT_EQ(take(page, step), "");
      ASSERT_TRUE(page.until(START_DATE + ".value === " + Json(value).dump()))
          << page.run("return [" + START_DATE + ".value, " + PICKER + "];").dump();
      if (i + 1 < c.steps.size()) {
        EXPECT_EQ(page.run("return " + PICKER + ".open;"), true);
      }
    }
    if (!page.until(PICKER + ".open === false")) {
      ADD_FAILURE() << "the picker is still up";
      // Closed the way it always closes, for the next case.
      ASSERT_EQ(page.press({"Escape"}), "");
      ASSERT_TRUE(page.until(PICKER + ".open === false"));
    }
  }
}

// ---- fields behind a dialog ----------------------------------------------

// Waits until the display has settled on a picture of the window for which
// `holds` is true (it presents the page's frames some time after the page
// has them): two reads alike in a row. The picture; empty if it never did.
test::ScreenImage settled_window(test::DesktopJourney& page, const std::function<bool(const test::ScreenImage&)>& holds) {
  test::ScreenImage last, settled;
  test::eventually([&] {
    test::ScreenImage now = page.page_screen(0, 0, 1280, 800);
    const bool same = !now.pixels.empty() && now.pixels == last.pixels && holds(now);
    last = std::move(now);
    if (same) settled = last;
    return same;
  });
  return settled;
}

// How many of a rectangle's pixels of a picture stand out from its ground
// (the most common colour): a field's text, whatever the backdrop's dimming.
int marks_in(const test::ScreenImage& image, const Json& part) {
  const int x = part[0].get<int>(), y = part[1].get<int>(), width = part[2].get<int>(), height = part[3].get<int>();
  std::map<unsigned, int> counts;
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) ++counts[image.at(column, row)];
  if (counts.empty()) return -1;
  const unsigned ground =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int marks = 0;
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) marks += channel_distance(image.at(column, row), ground) > 150;
  return marks;
}

// The open document's title box and text area stay drawn, values and all,
// behind the New document dialog and its backdrop, and the dialog plays
// its opening and closing as it does elsewhere.
TEST(ShellFormsJourney, TheOpenDocumentsFieldsStayDrawnBehindTheNewDocumentDialog) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_EQ(page.resize(1280, 800), "");
  ASSERT_TRUE(page.visit("#/brain/kickoff-checklist")) << page.text();
  const std::string title = "Array.from(document.querySelectorAll('input')).find((i) => i.value.startsWith('Kickoff'))";
  const std::string area = "document.querySelector('textarea[aria-label=\"Document content\"]')";
  ASSERT_TRUE(page.until(title + " && " + area)) << page.text();
  // Text that reaches past where the dialog stands, so that some of it is
  // only under the backdrop.
  page.run("j.fill(" + title + ", 'Kickoff checklist for a new client, from the signed brief to the first plan review');"
           "j.fill(" + area + ", " + area + ".value + '\\n' + 'Book the first plan review with the client. '.repeat(3));");
  // The animations running as a dialog opens and as it starts closing.
  page.run("window.__animations = new Set(); new MutationObserver(() => { for (const a of document.getAnimations()) "
           "if (a.animationName) window.__animations.add(a.animationName); })"
           ".observe(document.body, { subtree: true, attributeFilter: ['open', 'data-state'] });");
  // A corner of the page the dialog never covers: under the backdrop once it is drawn.
  const test::ScreenImage before = settled_window(page, [](const test::ScreenImage&) { return true; });
  ASSERT_FALSE(before.pixels.empty()) << "the screen never settled";
  const unsigned corner = before.at(1270, 790);

  ASSERT_EQ(page.click("document.querySelector('[aria-label^=\"New document in\"]')"), "");
  const std::string dialog = "document.querySelector('dialog[open]')";
  ASSERT_TRUE(page.until(dialog + "?.getAnimations().length === 0 && " + dialog + ".textContent.includes('New document')"))
      << page.text();
  // The parts of both fields to the right of the dialog.
  const Json parts = page.run(
      "const d = " + dialog + ".getBoundingClientRect();\n"
      "return [" + title + ", " + area + "].map((el) => { const r = el.getBoundingClientRect();\n"
      "  const left = Math.max(r.left, d.right) + 6;\n"
      "  return [Math.round(left), Math.round(r.top + 4), Math.round(r.right - 6 - left), Math.round(r.height - 8)]; });");
  ASSERT_TRUE(parts.is_array() && parts.size() == 2) << parts.dump();
  const test::ScreenImage open = settled_window(page, [&](const test::ScreenImage& now) { return now.at(1270, 790) != corner; });
  ASSERT_FALSE(open.pixels.empty()) << "the backdrop was never drawn";
  const int title_open = marks_in(open, parts[0]), area_open = marks_in(open, parts[1]);

  ASSERT_EQ(page.click("j.button('Cancel')"), "");
  ASSERT_TRUE(page.until("!" + dialog)) << page.text();
  EXPECT_EQ(page.run("return [...window.__animations].sort();"),
            Json::array({"ui-dialog-in", "ui-dialog-out", "ui-fade-in", "ui-fade-out"}))
      << "the dialog's and its backdrop's animations";
  const test::ScreenImage closed = settled_window(page, [&](const test::ScreenImage& now) { return now.at(1270, 790) == corner; });
  ASSERT_FALSE(closed.pixels.empty()) << "the backdrop was never taken away";
  const int title_closed = marks_in(closed, parts[0]), area_closed = marks_in(closed, parts[1]);
  ASSERT_GT(title_closed, 0) << "no text in the title box to the right of the dialog";
  ASSERT_GT(area_closed, 0) << "no text in the text area to the right of the dialog";
  EXPECT_GE(title_open * 2, title_closed) << "the title box's text behind the dialog: " << title_open << " of " << title_closed;
  EXPECT_GE(area_open * 2, area_closed) << "the text area's text behind the dialog: " << area_open << " of " << area_closed;
}

}  // namespace
}  // namespace plim
