// The desktop journey of a brief interview: the shipped front end in the real
// shell, driven by WebDriver, with the stand-in `claude` first on PATH and a
// throwaway home. A client manager drafts a new brief with Claude, uses the
// proposal, and finds it saved and the interview listed.
#include "desktop_journey.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace plim {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ShellInterviewJourney, ADraftInterviewedToUseThisDraftIsSavedAndRecorded) {
  test::TempDir log{"plim-journey-log-"};
  test::DesktopJourney page({{"FAKE_CLAUDE_SCENARIO", "proposal"}, {"FAKE_CLAUDE_LOG", log.path().string()}});
  const std::string started = page.start();
  ASSERT_EQ(started, "");

  // The demo workspace opens signed in; a new brief for a new project.
  ASSERT_TRUE(page.until("document.querySelector('main')")) << page.text();
  ASSERT_TRUE(page.visit("#/briefs/new")) << page.text();
  ASSERT_TRUE(page.until("j.leaf('A new project')")) << page.text();
  page.run("j.leaf('A new project').click();");
  ASSERT_TRUE(page.until("document.getElementById('new-brief-client')")) << page.text();
  page.run(
      "j.fill(document.getElementById('new-brief-client'), 'Kettle & Crumb');"
      "j.fill(document.getElementById('new-brief-name'), 'Bakery site');");
  ASSERT_TRUE(page.until("j.button('Start the brief') && !j.button('Start the brief').disabled")) << page.text();
  page.run("j.button('Start the brief').click();");

  // The preflight found the stand-in's version, so the button is live.
  ASSERT_TRUE(page.until("j.button('Draft with Claude') && !j.button('Draft with Claude').disabled")) << page.text();
  page.run("j.button('Draft with Claude').click();");
  ASSERT_TRUE(page.until("j.leaf('Question 1: tell me about section 1.')")) << page.text();
  ASSERT_TRUE(page.until("j.leaf('Session tools: none')")) << page.text();

  page.run(
      "j.fill(document.querySelector('dialog[open] textarea'), 'Kettle & Crumb is a neighbourhood bakery.');"
      "j.button('Send').click();");
  ASSERT_TRUE(page.until("j.button('Use this draft')")) << page.text();
  page.run("j.button('Use this draft').click();");
  ASSERT_TRUE(page.until("j.leaf('The draft was merged into the brief and saved.')")) << page.text();

  // What the session was given: the ten arguments, the kickoff first, then the answer.
  auto argv = lines_of(log / "argv");
  ASSERT_EQ(argv.size(), 10u);
  EXPECT_EQ(argv[7], "");
  auto stdin_lines = lines_of(log / "stdin");
  ASSERT_EQ(stdin_lines.size(), 2u);
  EXPECT_NE(stdin_lines[0].find("Tolvaran brief interview"), std::string::npos);
  EXPECT_EQ(Json::parse(stdin_lines[1])["message"]["content"], "Kettle & Crumb is a neighbourhood bakery.");

  // The drawer closed, the editor shows the saved answers and lists the interview.
  page.run("document.querySelector('dialog[open] button[aria-label=\"Close\"]').click();");
  ASSERT_TRUE(page.until(
      "Array.from(document.querySelectorAll('input')).some((i) => i.value === 'Kettle & Crumb Bakery Ltd')"))
      << page.text();
  ASSERT_TRUE(page.until("document.body.textContent.includes('Draft used')")) << page.text();
  EXPECT_EQ(page.run("return Boolean(j.button('Draft with Claude'));"), true);

  // The session was stopped and its work folder removed.
  auto workdirs_left = [&] {
    int left = 0;
    for (const auto& entry : fs::directory_iterator(page.tmp()))
      if (entry.path().filename().string().rfind("tolvaran-brief-", 0) == 0) ++left;
    return left;
  };
  EXPECT_TRUE(test::eventually([&] { return workdirs_left() == 0; })) << workdirs_left() << " left";
}

}  // namespace
}  // namespace plim
