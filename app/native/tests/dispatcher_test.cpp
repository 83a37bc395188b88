#include "dispatcher.hpp"
#include "wait.hpp"
#include "fake_shell.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using plim::ArgType;
using plim::Json;
using plim::Placement;
using plim::test::WaitingResponder;

// A table shaped like the real one: echoes what it decoded.
plim::CommandTable echo_table() {
  plim::CommandTable table;
  auto echo = [](std::vector<std::string> keys) {
    return [keys](const plim::Args& args, plim::CommandContext&) {
      Json out = Json::object();
      for (const auto& k : keys) {
        if (k == "staged" || k == "create") out[k] = args.boolean(k);
        else if (k == "paths") out[k] = args.text_list(k);
        else if (k == "expectedRemoteUrl") {
          auto v = args.optional_text(k);
          out[k] = v ? Json(*v) : Json(nullptr);
        } else if (k == "files") out[k] = args.export_files(k).size();
        else out[k] = args.text(k);
      }
      return plim::Outcome::success(out);
    };
  };
  table.add({"git_status", {{"path", ArgType::Text}}, Placement::Pool,
             plim::UnfinishedFamily::Git, echo({"path"})});
  table.add({"git_diff",
             {{"path", ArgType::Text}, {"file", ArgType::Text}, {"staged", ArgType::Bool}},
             Placement::Pool, plim::UnfinishedFamily::Git, echo({"path", "file", "staged"})});
  table.add({"git_bind_check",
             {{"path", ArgType::Text}, {"expectedRemoteUrl", ArgType::OptionalText}},
             Placement::Pool, plim::UnfinishedFamily::Git, echo({"path", "expectedRemoteUrl"})});
  table.add({"git_commit",
             {{"path", ArgType::Text}, {"message", ArgType::Text}, {"paths", ArgType::TextList}},
             Placement::Pool, plim::UnfinishedFamily::Git, echo({"path", "message", "paths"})});
  table.add({"qa_status", {{"runId", ArgType::Text}}, Placement::Task,
             plim::UnfinishedFamily::Generic, echo({"runId"})});
  table.add({"export_brief_pack",
             {{"destDir", ArgType::Text}, {"files", ArgType::ExportFiles}}, Placement::Task,
             plim::UnfinishedFamily::Generic, echo({"destDir", "files"})});
  table.add({"git_env_check", {}, Placement::Pool, plim::UnfinishedFamily::Git,
             [](const plim::Args&, plim::CommandContext&) -> plim::Outcome {
               throw std::runtime_error("worker lost");
             }});
  return table;
}

std::pair<bool, Json> call(const std::string& name, const Json& args) {
  plim::test::FakeShell shell;
  return plim::test::invoke_and_wait(echo_table(), shell, name, args);
}

TEST(Dispatcher, DecodingRefusalsArePlainTextBeforeTheBody) {
  struct Case {
    const char* command;
    Json args;
    std::string refusal;
  };
  const Case cases[] = {
      {"qa_status", Json::object(),
       "invalid args `runId` for command `qa_status`: command qa_status missing required key "
       "runId"},
      {"git_diff", Json{{"path", "/r"}, {"file", "a"}, {"staged", "yes"}},
       "invalid args `staged` for command `git_diff`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"git_status", Json{{"path", 5}},
       "invalid args `path` for command `git_status`: invalid type: integer `5`, expected a "
       "string"},
      {"git_status", Json{{"path", nullptr}},
       "invalid args `path` for command `git_status`: invalid type: null, expected a string"},
      {"git_commit", Json{{"path", "/r"}, {"message", "m"}, {"paths", {"a", 1}}},
       "invalid args `paths` for command `git_commit`: invalid type: integer `1`, expected a "
       "string"},
      // The first bad key in table order is the one reported.
      {"git_diff", Json{{"staged", 1}},
       "invalid args `path` for command `git_diff`: command git_diff missing required key path"},
      {"export_brief_pack",
       Json{{"destDir", "/d"}, {"files", {{{"relPath", "a"}, {"contents", {{"kind", "zip"}}}}}}},
       "invalid args `files` for command `export_brief_pack`: unknown variant `zip`, expected "
       "`text` or `base64`"},
      {"export_brief_pack",
       Json{{"destDir", "/d"}, {"files", {{{"relPath", "a"}, {"contents", {{"kind", "text"}}}}}}},
       "invalid args `files` for command `export_brief_pack`: missing field `text`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    auto [ok, value] = call(c.command, c.args);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(value.is_string());
    EXPECT_EQ(value.get<std::string>(), c.refusal);
  }
}

TEST(Dispatcher, DecodesEveryArgumentKindAndIgnoresUnknownKeys) {
  auto [ok, value] = call("git_commit", Json{{"path", "/r"},
                                             {"message", "m"},
                                             {"paths", {"a", "b"}},
                                             {"surplus", true}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(value, (Json{{"path", "/r"}, {"message", "m"}, {"paths", {"a", "b"}}}));

  auto files = call("export_brief_pack",
                    Json{{"destDir", "/d"},
                         {"files",
                          {{{"relPath", "BRIEF.md"}, {"contents", {{"kind", "text"}, {"text", "x"}}}},
                           {{"relPath", "a.png"},
                            {"contents", {{"kind", "base64"}, {"base64", "AA=="}}}}}}});
  ASSERT_TRUE(files.first);
  EXPECT_EQ(files.second["files"], 2);
}

TEST(Dispatcher, OptionalArgumentMayBeMissingOrNull) {
  for (const Json& args : {Json{{"path", "/r"}}, Json{{"path", "/r"}, {"expectedRemoteUrl", nullptr}}}) {
    auto [ok, value] = call("git_bind_check", args);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(value["expectedRemoteUrl"].is_null());
  }
  auto [ok, value] = call("git_bind_check", Json{{"path", "/r"}, {"expectedRemoteUrl", "u"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(value["expectedRemoteUrl"], "u");
}

TEST(Dispatcher, NamesMatchExactly) {
  plim::test::FakeShell shell;
  plim::Executor executor;
  auto table = echo_table();
  plim::Dispatcher dispatcher(table, shell, executor);
  for (const char* name : {"Git_status", "git_status ", " git_status", "git_stat", "GIT_STATUS", ""}) {
    auto responder = std::make_shared<WaitingResponder>();
    EXPECT_FALSE(dispatcher.invoke_handler(name, Json{{"path", "/r"}}, responder)) << name;
    EXPECT_EQ(responder->answers(), 0);
  }
  EXPECT_EQ(plim::command_not_found("Git_status"), "Command Git_status not found");
  auto responder = std::make_shared<WaitingResponder>();
  EXPECT_TRUE(dispatcher.invoke_handler("git_status", Json{{"path", "/r"}}, responder));
  ASSERT_TRUE(responder->wait());
}

TEST(Dispatcher, AnEscapedFailureBecomesTheFamilysRecord) {
  auto [ok, value] = call("git_env_check", Json::object());
  EXPECT_FALSE(ok);
  EXPECT_EQ(value, (Json{{"code", "INTERNAL"},
                         {"message", "The git step did not finish (worker lost)."}}));
}

TEST(Dispatcher, SlowBlockingBodyDoesNotHoldUpQuickCalls) {
  constexpr int kQuick = 20;
  std::atomic<bool> release{false};
  std::atomic<int> inside{0};
  plim::CommandTable table;
  table.add({"qa_start", {}, Placement::Pool, plim::UnfinishedFamily::Generic,
             [&](const plim::Args&, plim::CommandContext&) {
               while (!release) std::this_thread::sleep_for(5ms);
               return plim::Outcome::success("slow");
             }});
  // Each quick body stays until all of them are inside at once: run one
  // after another, the first would wait out the ceiling and none would pass.
  table.add({"git_status", {{"path", ArgType::Text}}, Placement::Pool,
             plim::UnfinishedFamily::Git,
             [&](const plim::Args& a, plim::CommandContext&) {
               ++inside;
               bool together = plim::test::eventually([&] { return inside >= kQuick; });
               return together ? plim::Outcome::success(a.text("path"))
                               : plim::Outcome::success("ran alone");
             }});
  plim::test::FakeShell shell;
  plim::Executor executor;
  plim::Dispatcher dispatcher(table, shell, executor);

  auto slow = std::make_shared<WaitingResponder>();
  ASSERT_TRUE(dispatcher.invoke_handler("qa_start", Json::object(), slow));
  std::vector<std::shared_ptr<WaitingResponder>> quick;
  for (int i = 0; i < kQuick; ++i) {
    quick.push_back(std::make_shared<WaitingResponder>());
    ASSERT_TRUE(dispatcher.invoke_handler("git_status", Json{{"path", std::to_string(i)}},
                                          quick.back()));
  }
  for (int i = 0; i < kQuick; ++i) {
    auto answer = quick[i]->wait();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->second, std::to_string(i));
  }
  EXPECT_EQ(slow->answers(), 0);
  release = true;
  ASSERT_TRUE(slow->wait());
}

// Each pool at its cap with no room in its line: the call that finds no
// worker is answered at once with its family's record, and the pool takes
// calls again once one frees.
TEST(Dispatcher, ACallPastThePoolsCapAnswersThatItDidNotFinish) {
  struct Case {
    const char* name;
    Placement placement;
    plim::UnfinishedFamily family;
    std::size_t task_cap, blocking_cap;
    Json refusal;
  };
  const Case cases[] = {
      {"git_status", Placement::Pool, plim::UnfinishedFamily::Git, 8, 1,
       Json{{"code", "INTERNAL"},
            {"message", "The git step did not finish (all 1 blocking workers are busy)."}}},
      {"fetch_fx_rates", Placement::Pool, plim::UnfinishedFamily::Fx, 8, 1,
       Json{{"code", "INTERNAL"},
            {"message", "The rate refresh did not finish (all 1 blocking workers are busy)."}}},
      {"qa_status", Placement::Task, plim::UnfinishedFamily::Generic, 1, 8,
       Json{{"code", "INTERNAL"},
            {"message", "The command did not finish (all 1 task workers are busy)."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    plim::CommandTable table;
    table.add({c.name, {}, c.placement, c.family,
               [&](const plim::Args&, plim::CommandContext&) {
                 started = true;
                 while (!release) std::this_thread::sleep_for(2ms);
                 return plim::Outcome::success("done");
               }});
    plim::test::FakeShell shell;
    plim::Executor executor(c.task_cap, c.blocking_cap, /*waiting_cap=*/0);
    plim::Dispatcher dispatcher(table, shell, executor);

    auto busy = std::make_shared<WaitingResponder>();
    ASSERT_TRUE(dispatcher.invoke_handler(c.name, Json::object(), busy));
    // The first call holds the only worker once its body has started.
    ASSERT_TRUE(plim::test::eventually([&] { return started.load(); }));
    auto refused = std::make_shared<WaitingResponder>();
    ASSERT_TRUE(dispatcher.invoke_handler(c.name, Json::object(), refused));
    auto answer = refused->wait();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second, c.refusal);
    EXPECT_EQ(refused->answers(), 1);

    release = true;
    ASSERT_TRUE(busy->wait());
    EXPECT_EQ(busy->wait()->second, "done");
    // Once the worker is back among the idle, a call is taken again (until
    // then it is refused at once, as above).
    EXPECT_TRUE(plim::test::eventually([&] {
      auto again = std::make_shared<WaitingResponder>();
      if (!dispatcher.invoke_handler(c.name, Json::object(), again)) return false;
      auto answer = again->wait();
      return answer && answer->first;
    }));
  }
}

// At the cap, jobs wait in a bounded line and run as workers free; only a
// job that finds the line full is refused, and no extra thread is started.
TEST(TaskPool, JobsPastTheCapWaitInABoundedLine) {
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  plim::TaskPool pool("probe", 2, 3);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(pool.spawn([&] {
      while (!release) std::this_thread::sleep_for(2ms);
      ++ran;
    })) << i;
  auto refused = pool.spawn([&] { ++ran; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "all 2 probe workers are busy");
  EXPECT_EQ(pool.worker_count(), 2u);
  release = true;
  plim::test::eventually([&] { return ran >= 5; });
  EXPECT_EQ(ran, 5);
  EXPECT_LE(pool.worker_count(), 2u);
}

TEST(TaskPool, NeverGrowsPastItsCap) {
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  plim::TaskPool pool("probe", 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(pool.spawn([&] {
      while (!release) std::this_thread::sleep_for(2ms);
      ++ran;
    }));
  auto refused = pool.spawn([&] { ++ran; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "all 3 probe workers are busy");
  EXPECT_EQ(pool.worker_count(), 3u);
  release = true;
  plim::test::eventually([&] { return ran >= 3; });
  EXPECT_EQ(ran, 3);
  // Idle workers take new jobs without starting more threads. A job that
  // comes before a worker is back among the idle is refused and dropped.
  EXPECT_TRUE(plim::test::eventually([&] { return !pool.spawn([&] { ++ran; }); }));
  plim::test::eventually([&] { return ran >= 4; });
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(pool.worker_count(), 3u);
}

TEST(Dispatcher, MessageDepthIsFoundWithoutBuildingTheValue) {
  auto nested = [](std::size_t levels, char open, char close) {
    return std::string(levels, open) + std::string(levels, close);
  };
  struct Case {
    std::string text;
    bool too_deep;
  };
  const Case cases[] = {
      {nested(512, '[', ']'), false},
      {nested(513, '[', ']'), true},
      {nested(100000, '[', ']'), true},
      {"{\"a\":" + nested(600, '[', ']') + "}", true},
      // Brackets inside strings, escaped quotes included, do not count.
      {"{\"t\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", false},
      {"[\"\\\\\"" + nested(600, '[', ']') + "]", true},
      {"{\"k\":\"ready\"}", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plim::json_nested_deeper_than(c.text, plim::MESSAGE_DEPTH_MAX), c.too_deep)
        << c.text.substr(0, 40);
  EXPECT_EQ(plim::message_too_deep(), "The bridge refused a message nested deeper than 512 levels.");
}

}  // namespace
