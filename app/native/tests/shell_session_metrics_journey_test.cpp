// The desktop journey of session metrics: the shipped front end, built live
// against the stand-in backend, in the real shell driven by WebDriver, with a
// throwaway home whose Claude Code projects folder holds one session log. The
// owner binds the project's folder, summarises it, records the window, and
// the project's Economics card shows the cost and hours the log implies.
#include "desktop_journey.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plim {
namespace {

namespace fs = std::filesystem;

// The stand-in backend's one project.
const char* const PROJECT = "7d1f0c6e-0000-4000-8000-0000000000a1";
const char* const OWNER = "7d1f0c6e-0000-4000-8000-000000000001";

// Prompt, answer after 4 minutes, prompt after 10, answer after 36 (capped at
// 5), prompt after 30 (capped at 15, a second touch-point). Tokens: 1,000,000
// in (cache creation included, cache reads apart) and 100,000 out on a Sonnet
// model, so $3.00 + $1.50.
const char* const SESSION_LOG =
    R"({"type":"user","uuid":"u1","timestamp":"2026-08-16T09:00:00Z","message":{"role":"user","content":"Draft the kiosk flow."}})"
    "\n"
    R"({"type":"assistant","uuid":"u2","timestamp":"2026-08-16T09:04:00Z","message":{"id":"msg_1","model":"claude-sonnet-5","usage":{"input_tokens":200000,"cache_creation_input_tokens":50000,"output_tokens":20000,"cache_read_input_tokens":1000}}})"
    "\n"
    R"({"type":"user","uuid":"u3","timestamp":"2026-08-16T09:14:00Z","message":{"role":"user","content":"Add the ticket step."}})"
    "\n"
    R"({"type":"assistant","uuid":"u4","timestamp":"2026-08-16T09:50:00Z","message":{"id":"msg_2","model":"claude-sonnet-5","usage":{"input_tokens":750000,"output_tokens":80000}}})"
    "\n"
    R"({"type":"user","uuid":"u5","timestamp":"2026-08-16T10:20:00Z","message":{"role":"user","content":"Ship it."}})"
    "\n";

TEST(ShellSessionMetricsJourney, AnOwnerBindsSummarisesAndRecordsAWindowAndTheCardShowsItsCostAndHours) {
  test::DesktopJourney page({}, test::Frontend::live);
  const fs::path folder = page.home() / ".claude" / "projects" / "-work-harbour-kiosk";
  test::write_file(folder / "0b7e-session.jsonl", SESSION_LOG);
  const std::string dir = fs::canonical(folder).string();
  page.set_env("PLIM_JOURNEY_PICK", dir);
  const std::string started = page.start();
  ASSERT_EQ(started, "");

  // Signed in as the owner, on the Economics screen: nothing reported yet.
  ASSERT_TRUE(page.until("document.getElementById('signin-email')")) << page.text();
  page.run(
      "j.fill(document.getElementById('signin-email'), 'owner@studio.test');"
      "j.fill(document.getElementById('signin-password'), 'owner-password');"
      "j.button('Sign in').click();");
  // The sign-in screen is a main region of its own: the frame's, by its id, is
  // drawn once the session, and with it the owner's role, has arrived.
  ASSERT_TRUE(page.until("document.getElementById('main')")) << page.text();
  ASSERT_TRUE(page.visit("#/economics")) << page.text();
  const std::string card = "document.querySelector('main [aria-label=\"Harbour kiosk\"]')";
  const std::string scan = card + ".querySelector('p').textContent";
  ASSERT_TRUE(page.until("j.button('Bind sessions folder') && !j.button('Bind sessions folder').disabled"))
      << page.text();
  EXPECT_EQ(page.run("return " + scan + ";"), "Open project· —· —· 1 QA run, not at zero");

  // The folder dialog answers the project's folder; the binding is kept and shown.
  page.run("j.button('Bind sessions folder').click();");
  ASSERT_TRUE(page.until("j.leaf('Sessions folder bound')")) << page.text();
  ASSERT_TRUE(page.until(card + ".textContent.includes('" + dir + "')")) << page.text();

  // The summary comes from the native summariser over the log.
  ASSERT_TRUE(page.until("j.button('Upload metrics') && !j.button('Upload metrics').disabled")) << page.text();
  page.run("j.button('Upload metrics').click();");
  ASSERT_TRUE(page.until("j.leaf('Record this window?')")) << page.text();
  const std::string dialog = "document.querySelector('dialog[open]').textContent";
  ASSERT_TRUE(page.until(dialog + ".includes('Read from " + dir + " — 1 file seen, 0 skipped.')")) << page.text();
  EXPECT_EQ(page.run("return " + dialog + ".includes('Cache-read tokens (1,000)');"), true) << page.text();

  page.run("j.button('Record window').click();");
  ASSERT_TRUE(page.until("j.leaf('Window recorded')")) << page.text();

  // The roll-up re-reads the workspace's windows: the card now carries the log's figures.
  ASSERT_TRUE(page.until(scan + " === 'Open project· $4.50· 9\\u00a0min Claude· 1 QA run, not at zero'")) << page.run("return " + scan + ";");
  const std::string cost_panel = card + ".textContent";
  EXPECT_EQ(page.run("return " + cost_panel + ".includes('Claude-hours9\\u00a0min');"), true) << page.text();
  EXPECT_EQ(page.run("return " + cost_panel + ".includes('Human-hours (bounded estimate)25\\u00a0min');"), true)
      << page.text();

  // One insert reached the backend, the summary mapped column by column.
  Json inserts = Json::array();
  for (const auto& r : page.backend()->requests())
    if (r["method"] == "POST" && r["path"] == "/rest/v1/project_session_metrics") inserts.push_back(r["body"]);
  ASSERT_EQ(inserts.size(), 1u) << page.backend()->requests().dump();
  EXPECT_EQ(inserts[0], Json::parse(std::string(R"({
    "project_id": ")") + PROJECT + R"(", "reported_by": ")" + OWNER + R"(",
    "window_start": "2026-08-16T09:00:00Z", "window_end": "2026-08-16T10:20:00Z",
    "session_count": 1, "prompt_count": 3, "touchpoint_count": 2,
    "claude_seconds": 540, "human_seconds": 1500,
    "tokens_input": 1000000, "tokens_output": 100000,
    "tokens_by_model": {"claude-sonnet-5": {"input": 1000000, "output": 100000}}})"));
}

}  // namespace
}  // namespace plim
