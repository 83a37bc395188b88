// Where things stand in the desktop window, on the shipped front end (demo
// store), at the two window sizes a studio works at: this web view lays out
// text and tables to its own pixels, so what fits in the browser the page
// tests run in may not fit here.
#include "desktop_journey.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace plim {
namespace {

const std::pair<int, int> WINDOW_SIZES[] = {{1280, 800}, {1024, 640}};

// The brief editor's pieces.
const std::string MAIN = "document.getElementById('main')";
const std::string HEADING = "document.getElementById('brief-section-heading')";
const std::string RAIL_BUTTONS = "document.querySelectorAll('nav[aria-label=\"Brief sections\"] button')";
const std::string FOOTER = HEADING + "?.closest('section')?.querySelector(':scope > footer')";

std::string size_name(const std::pair<int, int>& size) {
  return std::to_string(size.first) + "x" + std::to_string(size.second);
}

// Opens a new brief on the demo store, as a person starts one.
void start_brief(test::DesktopJourney& page) {
  ASSERT_EQ(test::start_new_brief(page, "Harbor Lane", "Ordering site"), "");
  ASSERT_TRUE(page.until(HEADING)) << page.text();
}

// Opens section `n` with the rail's button and waits for its heading.
void open_section(test::DesktopJourney& page, int n) {
  ASSERT_EQ(page.click(RAIL_BUTTONS + "[" + std::to_string(n - 1) + "]"), "");
  ASSERT_TRUE(page.until(HEADING + "?.textContent.startsWith('§" + std::to_string(n) + " ')")) << page.text();
}

// How far the heading's top stands below the top of the scrolling region
// (negative: above it, out of sight).
int heading_offset(test::DesktopJourney& page) {
  return page.run("return Math.round(" + HEADING + ".getBoundingClientRect().top - " + MAIN +
                  ".getBoundingClientRect().top);")
      .get<int>();
}

TEST(ShellLayoutJourney, EveryWayToTheNextSectionLandsAtItsHeadingAfterTheBottomOfTheLast) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  for (const auto& size : WINDOW_SIZES) {
    SCOPED_TRACE(size_name(size));
    ASSERT_EQ(page.resize(size.first, size.second), "");
    start_brief(page);
    const struct {
      const char* way;
      std::function<std::string()> go;
    } ways[] = {
        {"the rail", [&] { return page.click(RAIL_BUTTONS + "[2]"); }},
        {"the footer's next button", [&] { return page.click(FOOTER + "?.querySelector('button:last-of-type')"); }},
        {"Alt and the right arrow", [&] { return page.press({"Alt_L+Right"}); }},
    };
    for (const auto& way : ways) {
      SCOPED_TRACE(way.way);
      open_section(page, 2);
      // The bottom of §2, with the pointer on its last line of text, where no
      // text area holds the focus.
      page.run(MAIN + ".scrollTop = " + MAIN + ".scrollHeight;");
      ASSERT_TRUE(page.until(MAIN + ".scrollTop > 0 && " + MAIN + ".scrollTop + " + MAIN + ".clientHeight >= " +
                             MAIN + ".scrollHeight - 1"));
      ASSERT_EQ(page.click(FOOTER + "?.previousElementSibling"), "");
      ASSERT_EQ(way.go(), "");
      ASSERT_TRUE(page.until(HEADING + "?.textContent.startsWith('§3 ')")) << page.text();
      // Drawn and scrolled: the heading stands at the top, in view.
      EXPECT_TRUE(page.until("(() => { const d = " + HEADING + ".getBoundingClientRect().top - " + MAIN +
                             ".getBoundingClientRect().top; return d >= 0 && d <= 48; })()"))
          << "the heading stands " << heading_offset(page) << " px below the top of the window's content";
    }
  }
}

TEST(ShellLayoutJourney, TheFooterButtonsStayInsideTheAnswersColumnOverNothingInEverySection) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_EQ(page.resize(1280, 800), "");
  start_brief(page);
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("§" + std::to_string(n));
    open_section(page, n);
    page.run(FOOTER + ".scrollIntoView({ block: 'center' });");
    // Each button within the column that holds the section, and the topmost
    // thing at points across it.
    const Json outside = page.run(
        "const footer = " + FOOTER + ";\n"
        "const column = footer.closest('section').parentElement.getBoundingClientRect();\n"
        "return Array.from(footer.querySelectorAll('button')).filter((b) => b.getClientRects().length > 0).flatMap((b) => {\n"
        "  const r = b.getBoundingClientRect();\n"
        "  const faults = [];\n"
        "  if (r.left < column.left - 0.5 || r.right > column.right + 0.5)\n"
        "    faults.push(`${b.textContent} runs from ${r.left} to ${r.right}, the column from ${column.left} to ${column.right}`);\n"
        // Inside the pill's shape: its middle, the ends of its straight run and its top and bottom edges.
        "  const [mx, my, round] = [r.left + r.width / 2, r.top + r.height / 2, r.height / 2];\n"
        "  for (const [x, y] of [[mx, my], [r.left + round, my], [r.right - round, my], [mx, r.top + 2], [mx, r.bottom - 2]]) {\n"
        "    const top = document.elementFromPoint(x, y);\n"
        "    if (!b.contains(top)) faults.push(`${b.textContent} is under ${top?.outerHTML.slice(0, 80)} at ${x}, ${y}`);\n"
        "  }\n"
        "  return faults;\n"
        "});");
    EXPECT_EQ(outside, Json::array()) << outside.dump(2);
  }
}

// The references of the money table on a screen, each with whether it is shown whole.
Json references(test::DesktopJourney& page, const std::string& panel) {
  return page.run("return Array.from(document.querySelectorAll('#" + panel +
                  " td span[title^=\"INV-\"]')).map((s) => [s.title, s.scrollWidth <= s.clientWidth]);");
}

TEST(ShellLayoutJourney, EveryInvoiceReferenceReadsWholeOnTheCommercialTabAndTheClientPanelAtBothSizes) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  // The five retainer months' references, and a long one the test records
  // on the other client's instalment still to invoice.
  const char* const RETAINER_CLIENT = "dem00000-0000-4000-8000-0000000000j1";
  const char* const RETAINER_PROJECT = "dem00000-0000-4000-8000-0000000000b1";
  const char* const DELIVERY_CLIENT = "dem00000-0000-4000-8000-0000000000j2";
  const char* const DELIVERY_PROJECT = "dem00000-0000-4000-8000-0000000000b2";
  const std::string LONG_REF = "INV-2026-000123";

  ASSERT_TRUE(page.visit(std::string("#/clients/") + DELIVERY_CLIENT)) << page.text();
  ASSERT_TRUE(page.until("j.button('Mark invoiced…')")) << page.text();
  ASSERT_EQ(page.click("j.button('Mark invoiced…')"), "");
  const std::string ref_box = "document.querySelector('dialog[open] input')";
  ASSERT_TRUE(page.until(ref_box)) << page.text();
  page.run("j.fill(" + ref_box + ", '" + LONG_REF + "');");
  ASSERT_TRUE(page.until("Array.from(document.querySelectorAll('dialog[open] button')).find((b) => "
                         "b.textContent.trim() === 'Mark invoiced' && !b.disabled)"));
  page.run("Array.from(document.querySelectorAll('dialog[open] button')).find((b) => b.textContent.trim() === 'Mark invoiced').click();");
  ASSERT_TRUE(page.until("document.querySelector('#client-money span[title=\"" + LONG_REF + "\"]')")) << page.text();

  struct Screen {
    std::string hash, panel;
    size_t at_least;
  };
  const Screen screens[] = {
      {std::string("#/clients/") + RETAINER_CLIENT, "client-money", 8},
      {std::string("#/projects/") + RETAINER_PROJECT, "project-money", 8},
      {std::string("#/clients/") + DELIVERY_CLIENT, "client-money", 3},
      {std::string("#/projects/") + DELIVERY_PROJECT, "project-money", 3},
  };
  for (const auto& size : WINDOW_SIZES) {
    SCOPED_TRACE(size_name(size));
    ASSERT_EQ(page.resize(size.first, size.second), "");
    for (const Screen& screen : screens) {
      SCOPED_TRACE(screen.hash);
      ASSERT_TRUE(page.visit(screen.hash)) << page.text();
      if (screen.panel == "project-money") {
        const std::string tab = "Array.from(document.querySelectorAll('[role=tab]')).find((t) => t.textContent.trim() === 'Commercial')";
        ASSERT_TRUE(page.until(tab)) << page.text();
        ASSERT_EQ(page.click(tab), "");
      }
      ASSERT_TRUE(page.until("document.querySelectorAll('#" + screen.panel + " td span[title^=\"INV-\"]').length >= " +
                             std::to_string(screen.at_least)))
          << references(page, screen.panel).dump();
      const Json refs = references(page, screen.panel);
      bool long_one = false;
      for (const Json& ref : refs) {
        EXPECT_TRUE(ref[1].get<bool>()) << ref[0].get<std::string>() << " is cut";
        long_one = long_one || ref[0] == LONG_REF;
      }
      if (screen.hash.find(DELIVERY_CLIENT) != std::string::npos || screen.hash.find(DELIVERY_PROJECT) != std::string::npos) {
        EXPECT_TRUE(long_one) << refs.dump();
      }
    }
  }
}

}  // namespace
}  // namespace plim
