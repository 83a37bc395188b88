// The desktop journey of a brief interview: the shipped front end in the real
// shell, driven by WebDriver, with the stand-in `claude` first on PATH and a
// throwaway home. A client manager drafts a new brief with Claude, uses the
// proposal, and finds it saved and the interview listed.
#include "temp_dir.hpp"
#include "webdriver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::webdriver;

// Small page helpers, defined once per page and used by every step.
const char* const HELPERS = R"JS(
window.__journey = window.__journey || {
  // The innermost element whose whole text is `text`.
  leaf(text) {
    return Array.from(document.querySelectorAll('body *')).filter((el) => el.textContent.trim() === text).pop();
  },
  button(text) {
    return Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === text);
  },
  fill(el, value) {
    const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  },
};
)JS";

class Journey {
 public:
  explicit Journey(std::string session) : s_(std::move(session)) {}

  Json run(const std::string& body) {
    Json answer = webdriver("POST", s_ + "/execute/sync",
                            {{"script", std::string(HELPERS) + "const j = window.__journey;\n" + body},
                             {"args", Json::array()}});
    return answer.contains("value") ? answer["value"] : answer;
  }

  // Polls a script until it answers true.
  bool until(const std::string& condition, std::chrono::seconds limit = std::chrono::seconds(40)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (run("return Boolean(" + condition + ");") == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  std::string text() { return run("return document.body.innerText;").dump().substr(0, 3000); }

 private:
  std::string s_;
};

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ShellInterviewJourney, ADraftInterviewedToUseThisDraftIsSavedAndRecorded) {
  test::TempDir home{"plim-journey-home-"};
  test::TempDir bin{"plim-journey-bin-"};
  test::TempDir tmp{"plim-journey-tmp-"};
  test::TempDir log{"plim-journey-log-"};
  fs::create_symlink(PLIM_FAKE_CLAUDE, bin / "claude");
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  const std::map<std::string, std::string> env = {
      {"PATH", bin.path().string() + ":/usr/local/bin:/usr/bin:/bin"},
      {"HOME", home.path().string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_RUNTIME_DIR", (home / "run").string()},
      {"TMPDIR", tmp.path().string()},
      {"FAKE_CLAUDE_SCENARIO", "proposal"},
      {"FAKE_CLAUDE_LOG", log.path().string()},
  };
  test::WebDriverProcess driver(std::to_string(100 + (::getpid() + 400) % 800), env);
  ASSERT_TRUE(driver.ready());
  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"webkitgtk:browserOptions", {{"binary", PLIM_AUTOMATION_EXE}, {"args", {"--automation"}}}}}}}}};
  Json session = webdriver("POST", driver.base() + "/session", caps);
  ASSERT_TRUE(session["value"].contains("sessionId")) << session.dump();
  const std::string s = driver.base() + "/session/" + session["value"]["sessionId"].get<std::string>();
  struct End {
    std::string s;
    ~End() { webdriver("DELETE", s); }
  } end{s};
  Journey page(s);

  // The demo workspace opens signed in; a new brief for a new project.
  ASSERT_TRUE(page.until("document.querySelector('main')")) << page.text();
  page.run("window.location.hash = '#/briefs/new';");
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
    for (const auto& entry : fs::directory_iterator(tmp.path()))
      if (entry.path().filename().string().rfind("tolvaran-brief-", 0) == 0) ++left;
    return left;
  };
  for (int i = 0; i < 100 && workdirs_left() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(workdirs_left(), 0);
}

}  // namespace
}  // namespace plim
