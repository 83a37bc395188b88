/*
 * Runs the settings store on real files in a temporary folder and checks both what the store
 * answers and what is left on disk. The tests follow a value from memory through an explicit or
 * delayed save to the file, and back through a new open or a reload. Others feed in broken
 * content, kill a writer process in mid-save, or ask for bad store names, to show that a store
 * opens whole, opens empty or is refused. Calls such as save and reload return something that is
 * false on success, so EXPECT_FALSE around them means it worked.
 */
#include "settings_file_store.hpp"
#include "temp_dir.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <thread>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Passing 0 as the rfind position makes it a starts-with test. Directory order is unspecified, so
// callers must check the count before relying on an index.
std::vector<fs::path> set_aside_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) out.push_back(e.path());
  return out;
}

TEST(SettingsStore, SavesPrettyJsonWholeAndPrivate) {
  TempDir dir;
  std::string error;
  auto store = FileSettingsStore::open(dir / "settings.json", &error);
  ASSERT_TRUE(store) << error;
  store->set("theme", "dark");
  // Alphabetical order would put this key before "theme", so the exact text expected below also
  // pins that keys are written in the order they were set.
  store->set("github_identity", Json{{"login", "ana"}});
  ASSERT_FALSE(store->save());
  EXPECT_EQ(read_file(dir / "settings.json"),
            "{\n  \"theme\": \"dark\",\n  \"github_identity\": {\n    \"login\": \"ana\"\n  }\n}\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "settings.json").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(SettingsStore, ReopenReadsWhatWasSaved) {
  TempDir dir;
  std::string error;
  {
    // The inner scope destroys this store before the second open, so the values checked afterwards
    // have to come from the file.
    auto store = FileSettingsStore::open(dir / "settings.json", &error);
    store->set("plim_repo_path", "/srv/plim");
    store->set("drop", 1);
    EXPECT_TRUE(store->remove("drop"));
    // The key went with the first call; remove reports whether there was something to remove.
    EXPECT_FALSE(store->remove("drop"));
    store->save();
  }
  auto again = FileSettingsStore::open(dir / "settings.json", &error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get("plim_repo_path"), Json("/srv/plim"));
  EXPECT_FALSE(again->get("drop"));
  EXPECT_TRUE(again->set_aside().empty());
}

TEST(SettingsStore, UnusableFileIsSetAsideAndStoreStartsEmpty) {
  // One case is cut off before its closing brace, two are valid JSON but not objects, and the last
  // is a file that exists with zero bytes. Each must be treated alike.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{\"theme\": \"dark\""},
      {"a JSON array", "[1, 2]"},
      {"a JSON string", "\"dark\""},
      {"empty", ""},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    write_file(dir / "settings.json", content);
    std::string error;
    auto store = FileSettingsStore::open(dir / "settings.json", &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->entries(), Json::object());
    auto aside = set_aside_files(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), content) << "the unreadable file is kept as it was";
    EXPECT_EQ(store->set_aside(), aside[0]);
    // Setting aside moves the file rather than copying it, so the original name is free for the
    // next save.
    EXPECT_FALSE(fs::exists(dir / "settings.json"));
  }
}

TEST(SettingsStore, AutosavesShortlyAfterAChange) {
  TempDir dir;
  std::string error;
  auto store = FileSettingsStore::open(dir / "settings.json", &error);
  store->set("theme", "light");
  // This holds only while the autosave delay is longer than the time between set and this check.
  EXPECT_FALSE(fs::exists(dir / "settings.json")) << "not written at once";
  ASSERT_TRUE(plim::test::eventually([&] { return fs::exists(dir / "settings.json"); }));
  // The file is read as soon as its name appears, so it must already be complete then; a save
  // writing in place could be caught half done here.
  EXPECT_EQ(Json::parse(read_file(dir / "settings.json")), (Json{{"theme", "light"}}));
}

TEST(SettingsStore, OneSharedInstancePerFile) {
  TempDir dir;
  std::string error;
  auto a = open_settings_store(dir.path(), &error);
  auto b = open_settings_store(dir.path(), &error);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  a->set("theme", "dark");
  EXPECT_EQ(b->get("theme"), Json("dark"));
  // The file name is part of what identifies a shared store: same folder, other name, other
  // instance.
  auto other = open_settings_store(dir.path(), &error, "other.json");
  EXPECT_NE(other.get(), a.get());
}

TEST(SettingsStore, StoreNamesArePlainFileNames) {
  TempDir dir;
  // Joining a folder with an absolute path yields the absolute path alone, so "/etc/passwd" would
  // leave the folder just as "../escape.json" does. The empty name and ".." hold no separator and
  // need refusing too.
  for (const char* name : {"../escape.json", "/etc/passwd", "", "..", "a/b.json"}) {
    std::string error;
    EXPECT_FALSE(open_settings_store(dir.path(), &error, name)) << name;
    EXPECT_FALSE(error.empty());
  }
}

TEST(SettingsStore, ReloadTakesTheFileAsItIsNow) {
  TempDir dir;
  std::string error;
  auto store = FileSettingsStore::open(dir / "settings.json", &error);
  // The store was opened before this file existed and starts empty, so "dark" can reach it only
  // through reload.
  write_file(dir / "settings.json", R"({"theme":"dark"})");
  ASSERT_FALSE(store->reload());
  EXPECT_EQ(store->get("theme"), Json("dark"));
  write_file(dir / "settings.json", "garbage");
  EXPECT_TRUE(store->reload());
  EXPECT_EQ(store->get("theme"), Json("dark")) << "a failed reload keeps what was there";
}

// Sorted, because directory iteration has no fixed order and the result is compared with a whole
// list.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SettingsStore, AKillDuringASaveLeavesNothingBehindAtTheNextOpen) {
  TempDir dir;
  const fs::path file = dir / "settings.json";
  const std::string tmp_prefix = "settings.json.tmp-";
  // A writer in its own process saves a large store over and over; it is
  // killed the moment its temporary file is seen, in the middle of a save.
  for (int round = 0; round < 3; ++round) {
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      std::string error;
      auto store = FileSettingsStore::open(file, &error);
      // The child must never return into the test runner. _exit ends it without running the exit
      // handlers or flushing the output buffers it inherited from the parent.
      if (!store) ::_exit(3);
      for (int i = 0;; ++i) {
        // 2 << 20 is 2,097,152 bytes, large enough to keep a save in progress for a while. Each
        // pass uses a single letter, from 'a' to 'z' and round again, so a file mixing two saves
        // would show two letters.
        store->set("plim_repo_path", std::string(2 << 20, static_cast<char>('a' + i % 26)));
        store->save();
      }
    }
    // Killed during a save that follows a finished one, so the store file exists.
    // A loaded machine can take seconds over each 2 MiB save with its fsync.
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + plim::test::ceiling();
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      for (const auto& name : folder_names(dir.path()))
        if (name.rfind(tmp_prefix, 0) == 0 && fs::exists(file)) seen = true;
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(writer, SIGKILL);
    // A killed child keeps its process id until it is waited for, and would still look alive to a
    // lookup by id. Waiting before the assertion also means a failed round leaves no writer
    // running.
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(seen) << "the writer never got as far as a save";
  }

  // Names that are not a dead save's temporary file stay: another store's,
  // a name of another shape, and one of a process that is still running.
  write_file(dir / "other.json.tmp-999999", "x");
  write_file(dir / "settings.json.tmp-12ab", "x");
  // The parent of the test process serves as a live process id that is not the test's own.
  const std::string live = tmp_prefix + std::to_string(::getppid());
  write_file(dir / live, "x");

  std::string error;
  auto store = FileSettingsStore::open(file, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_TRUE(store->set_aside().empty()) << "the store file was whole";
  // A missing value becomes an empty string, so the size check fails instead of the test crashing;
  // the emptiness test below likewise guards front().
  const std::string saved = store->get("plim_repo_path").value_or(Json("")).get<std::string>();
  EXPECT_EQ(saved.size(), 2u << 20);
  EXPECT_TRUE(!saved.empty() && saved.find_first_not_of(saved.front()) == std::string::npos) << "saved whole";
  // folder_names is sorted, and where the live pid sorts depends on its digits.
  std::vector<std::string> kept{"other.json.tmp-999999", "settings.json", "settings.json.tmp-12ab", live};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(folder_names(dir.path()), kept);
}

TEST(AppDataDir, IsCreatedPrivateUnderXdgDataHome) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  fs::create_directories(dir / "io.tolvaran.plim");
  // The folder exists beforehand with access for everyone, so the 0700 expected below shows that
  // an existing folder is tightened, not just that a new one is created private.
  fs::permissions(dir / "io.tolvaran.plim", fs::perms::all);
  std::string error;
  auto data = app_data_dir("io.tolvaran.plim", &error);
  ::unsetenv("XDG_DATA_HOME");
  // Asserted only after the variable is cleared, so a failure here cannot leak it into later
  // tests.
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(*data, dir / "io.tolvaran.plim");
  struct stat st {};
  ASSERT_EQ(::stat(data->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace plim
