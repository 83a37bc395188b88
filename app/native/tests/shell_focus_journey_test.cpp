// Where the keyboard's focus goes in the desktop window, with the display's
// own pointer and keys on the shipped front end (demo store): what a person
// types next must land where they are working, in this web view, not only in
// the browser the page tests run in.
#include "desktop_journey.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plim {
namespace {

namespace fs = std::filesystem;

// The demo store's project in release, which has evidence of every kind.
const char* const RELEASE_PROJECT = "dem00000-0000-4000-8000-0000000000b3";

const std::string OPEN_DIALOG = "document.querySelector('dialog[open]')";
const std::string PASTE_BOX = OPEN_DIALOG + "?.querySelector('textarea')";
const std::string FOCUSED = "document.activeElement";

std::string quoted(const std::string& text) { return Json(text).dump(); }

// A dialog whose title is `title` is open and shown.
std::string dialog_titled(const std::string& title) {
  return OPEN_DIALOG + "?.querySelector('h2')?.textContent === " + quoted(title);
}

TEST(ShellFocusJourney, ImportEvidenceOpensAndReturnsToItsSourceStepWithTheFocusOnThePasteBox) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_TRUE(page.visit(std::string("#/evidence/") + RELEASE_PROJECT)) << page.text();
  ASSERT_TRUE(page.until("j.button('Import evidence') && !j.button('Import evidence').disabled")) << page.text();

  // Opened with the pointer, the box takes what is typed at once.
  ASSERT_EQ(page.click("j.button('Import evidence')"), "");
  ASSERT_TRUE(page.until(dialog_titled("Import evidence"))) << page.text();
  EXPECT_TRUE(page.until(FOCUSED + " === " + PASTE_BOX))
      << "focus is on " << page.run("return " + FOCUSED + ".outerHTML.slice(0, 120);");
  ASSERT_EQ(page.type("Run one"), "");
  EXPECT_TRUE(page.until(PASTE_BOX + "?.value === 'Run one'")) << page.run("return " + PASTE_BOX + "?.value;");
  EXPECT_TRUE(page.until("j.leaf('7 characters ready')")) << page.text();

  // The confirm step has no box: it opens on the dialog itself, so its
  // consequence is read first and Archive does not inherit the focus.
  const fs::path fixture = fs::path(PLIM_TEST_PAGES) / "../../../src/lib/evidence/fixtures/internal-test.md";
  page.run("j.fill(" + PASTE_BOX + ", " + quoted(test::read_file(fixture)) + ");");
  ASSERT_TRUE(page.until("j.button('Parse and preview') && !j.button('Parse and preview').disabled")) << page.text();
  ASSERT_EQ(page.click("j.button('Parse and preview')"), "");
  ASSERT_TRUE(page.until(dialog_titled("Confirm before archiving"))) << page.text();
  EXPECT_TRUE(page.until(FOCUSED + " === " + OPEN_DIALOG));

  // Back from the manual fields, the source step has the box focused again,
  // holding the text, and typing goes on at its end.
  ASSERT_EQ(page.click("j.button('Use manual fields')"), "");
  ASSERT_TRUE(page.until(dialog_titled("Archive with manual fields"))) << page.text();
  EXPECT_TRUE(page.until(FOCUSED + " === " + OPEN_DIALOG));
  ASSERT_EQ(page.click("j.button('Back')"), "");
  ASSERT_TRUE(page.until(dialog_titled("Import evidence"))) << page.text();
  EXPECT_TRUE(page.until(FOCUSED + " === " + PASTE_BOX))
      << "focus is on " << page.run("return " + FOCUSED + ".outerHTML.slice(0, 120);");
  ASSERT_EQ(page.type(" ok"), "");
  EXPECT_TRUE(page.until(PASTE_BOX + "?.value.endsWith(' ok')")) << page.run("return " + PASTE_BOX + "?.value.slice(-40);");

  // Closed and opened again: an empty box, focused.
  ASSERT_EQ(page.press({"Escape"}), "");
  ASSERT_TRUE(page.until("!" + OPEN_DIALOG)) << page.text();
  ASSERT_EQ(page.click("j.button('Import evidence')"), "");
  ASSERT_TRUE(page.until(dialog_titled("Import evidence"))) << page.text();
  EXPECT_TRUE(page.until(FOCUSED + " === " + PASTE_BOX + " && " + PASTE_BOX + ".value === ''"));
}

TEST(ShellFocusJourney, EscapeOrF1AgainFromARowsHelpGivesTheAnswerBackItsFocusAndAPointersHelpLeavesTheJumpKeys) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_EQ(test::start_new_brief(page, "Harbor Lane", "Ordering site"), "");
  ASSERT_TRUE(page.until("/^#\\/briefs\\/[0-9a-f-]{36}$/.test(window.location.hash)")) << page.text();
  const std::string brief = page.run("return window.location.hash;").get<std::string>();

  const std::string row = "document.querySelector('[data-field=\"client.what_the_business_does\"]')";
  const std::string answer = row + "?.querySelector('textarea')";
  const std::string help = row + "?.querySelector('[data-row-help]')";
  ASSERT_TRUE(page.until(answer)) << page.text();
  for (const char* back : {"Escape", "F1"}) {
    SCOPED_TRACE(back);
    page.run("j.fill(" + answer + ", '');");
    ASSERT_EQ(page.click(answer), "");
    ASSERT_TRUE(page.until(FOCUSED + " === " + answer));
    ASSERT_EQ(page.type("A bakery"), "");
    ASSERT_TRUE(page.until(answer + ".value === 'A bakery'")) << page.run("return " + answer + ".value;");
    // The caret after "A", not at the end: it comes back where it was.
    page.run(answer + ".setSelectionRange(1, 1);");
    ASSERT_EQ(page.press({"F1"}), "");
    EXPECT_TRUE(page.until(FOCUSED + " === " + help + " && document.querySelector('[role=tooltip]')"));
    ASSERT_EQ(page.press({back}), "");
    EXPECT_TRUE(page.until(FOCUSED + " === " + answer))
        << "focus is on " << page.run("return " + FOCUSED + ".outerHTML.slice(0, 120);");
    ASSERT_EQ(page.type(" tough"), "");
    EXPECT_TRUE(page.until(answer + "?.value === 'A tough bakery'")) << page.run("return " + answer + "?.value;");
    EXPECT_EQ(page.run("return window.location.hash;"), brief);
  }

  // Opened with the pointer, the help came from no answer: Escape closes it,
  // the focus is outside any field, and "g" then "h" is the jump home.
  ASSERT_EQ(page.click(help), "");
  ASSERT_TRUE(page.until("document.querySelector('[role=tooltip]')"));
  ASSERT_EQ(page.press({"Escape"}), "");
  EXPECT_TRUE(page.until("!document.querySelector('[role=tooltip]')"));
  // A lone "g" waits for its second key only so long: on a machine too
  // loaded to hand both keys on in that time, the jump is pressed again.
  EXPECT_TRUE(test::eventually([&] {
    return page.press({"g", "h"}).empty() && page.until("window.location.hash === '#/home'", std::chrono::seconds(3));
  })) << page.run("return window.location.hash;");
}

}  // namespace
}  // namespace plim
