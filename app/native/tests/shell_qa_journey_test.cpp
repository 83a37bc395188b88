// The desktop journey of a QA review: the shipped front end in the real shell,
// driven by WebDriver, with the stand-in `claude` first on PATH and a
// throwaway home whose settings file already binds the project to a working
// copy. The owner runs the review from the project screen, watches it stream
// and end, and archives the fresh report as the project's second QA run.
#include "desktop_journey.hpp"
#include "git_repo.hpp"
#include "json.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plim {
namespace {

namespace fs = std::filesystem;

// The demo project in review, whose archive holds QA run 1 (BLOCKED).
const char* const REVIEW_PROJECT = "dem00000-0000-4000-8000-0000000000b1";

const char* const FRESH_REPORT =
    "# QA report\n"
    "\n"
    "## Run 2 — 2026-12-15 — **PASS**\n"
    "\n"
    "Verdict in one line: **both blockers fixed, ready for release**\n"
    "\n"
    "### Findings\n"
    "\n"
    "| ID | Severity | Title | Status | Reproduction | Evidence |\n"
    "|---|---|---|---|---|---|\n"
    "| SEC-1 | BLOCKER | Reservation form posts the guest list to a public endpoint | fixed | submit a booking | network log |\n"
    "| A11Y-1 | BLOCKER | Menu tabs cannot be reached with the keyboard | fixed | tab through the menu | screen recording |\n";

TEST(ShellQaJourney, AQaRunStreamsEndsAndItsFreshReportIsArchivedAsRunTwo) {
  test::GitRepo project;
  project.write("INTERNAL-TEST.md", "# Internal test\n\n- [x] build_green: npm run build clean\n");
  test::TempDir scratch{"plim-journey-qa-"};
  test::write_file(scratch / "report.md", FRESH_REPORT);
  test::DesktopJourney page({{"FAKE_CLAUDE_MODE", "fresh"},
                             {"FAKE_CLAUDE_REPORT", (scratch / "report.md").string()},
                             {"FAKE_CLAUDE_STDIN", (scratch / "stdin").string()}});
  test::write_file(page.settings_file(),
                   Json{{std::string("qa_project_path:") + REVIEW_PROJECT, project.str()}}.dump(2));
  fs::permissions(page.settings_file().parent_path(), fs::perms::owner_all);
  const std::string started = page.start();
  ASSERT_EQ(started, "");

  // The bound folder passes every preflight row, so the run is offered.
  ASSERT_TRUE(page.until("document.querySelector('main')")) << page.text();
  ASSERT_TRUE(page.visit(std::string("#/projects/") + REVIEW_PROJECT)) << page.text();
  const std::string qa_tab =
      "Array.from(document.querySelectorAll('[role=tab]')).find((t) => t.textContent.trim() === 'QA review')";
  ASSERT_TRUE(page.until(qa_tab)) << page.text();
  page.run(qa_tab + ".click();");
  ASSERT_TRUE(page.until("j.leaf('Every check is green — this spawns the headless run.')")) << page.text();
  EXPECT_EQ(page.run("return document.querySelector('#project-qa').textContent.includes('" + project.str() + "');"),
            true);
  ASSERT_TRUE(page.until("j.button('Run QA review') && !j.button('Run QA review').disabled")) << page.text();
  page.run("j.button('Run QA review').click();");

  // The session's own lines stream into the log; the run ends and its report is read fresh.
  const std::string log = "document.querySelector('[aria-label=\"Run output\"]')";
  ASSERT_TRUE(page.until(log + " && " + log + ".textContent.includes('fake claude: working')")) << page.text();
  ASSERT_TRUE(page.until("j.leaf('This will archive as QA run 2, verdict PASS, 0 open blockers.')")) << page.text();
  EXPECT_NE(test::read_file(scratch / "stdin"), "");

  // The preview can stand before the archive's own read has landed; the button waits for it.
  ASSERT_TRUE(page.until("j.button('Import to evidence') && !j.button('Import to evidence').disabled")) << page.text();
  page.run("j.button('Import to evidence').click();");
  ASSERT_TRUE(page.until("j.leaf('QA run 2 archived')")) << page.text();
  ASSERT_TRUE(page.until("j.leaf('Report imported')")) << page.text();
}

}  // namespace
}  // namespace plim
