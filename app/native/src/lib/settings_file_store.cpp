/*
 * Keeps a JSON object in memory and writes it back to its file shortly after the last change.
 * Callers reach a store through the registry, which opens each path once. Changes mark a due time
 * under the store's mutex and wake its saver thread, which writes the file when that time passes
 * without a further change. Explicit saves, the exit flush and the destructor take the same write
 * path, so one save at a time runs per store. Each write goes to a temporary file that is then
 * renamed into place.
 */
#include "settings_file_store.hpp"
#include "stale_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace plim {

namespace fs = std::filesystem;

namespace {

std::string errno_text(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// UTC time for a file name, with milliseconds padded to three digits (7 becomes "007") so that
// names sort by time.
std::string utc_stamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03lldZ", buf, static_cast<long long>(ms));
  return out;
}

// Missing is the normal first start and gives an empty store; Unusable means something is there,
// or may be, that must not be overwritten.
enum class ReadState { Missing, Read, Unusable };

ReadState read_object(const fs::path& file, Json& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // An error while testing for existence also counts as Unusable, so a file that can't be
    // examined is not taken for an absent one.
    return fs::exists(file, ec) || ec ? ReadState::Unusable : ReadState::Missing;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return ReadState::Unusable;
  // With exceptions turned off, bad JSON comes back as a discarded value. Valid JSON of another
  // kind, such as an array, is refused too, and `out` changes only on success.
  Json parsed = Json::parse(s.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return ReadState::Unusable;
  out = std::move(parsed);
  return ReadState::Read;
}

// `mu` guards the map and is held while a store is opened, so two callers can't create two stores
// for the same path.
struct Registry {
  std::mutex mu;
  std::map<fs::path, std::shared_ptr<FileSettingsStore>> stores;
};

Registry& registry() {
  static Registry* r = new Registry();  // outlives every static destructor
  return *r;
}

constexpr const char* TEMP_MARK = ".tmp-";

// A temporary file of write_file_atomically beside `file` is stale when the
// process named in it is gone (or is this one, which has not written yet):
// a kill during a save leaves it behind for ever otherwise. Only names of
// exactly that pattern are touched, and never a live process's.
void remove_stale_temporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + TEMP_MARK;
  std::error_code ec;
  // A folder that can't be listed, or an error on the way, ends the loop quietly: this cleanup
  // never stops a store from opening.
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = owner_pid(it->path().filename().string(), prefix, AfterPid::Nothing);
    if (!pid) continue;
    const bool gone = *pid == ::getpid() || process_has_ended(*pid);
    std::error_code kind;
    if (!gone || !it->is_regular_file(kind)) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace

std::optional<std::string> write_file_atomically(const fs::path& file, const std::string& content) {
  fs::path tmp = file;
  // The name, such as "x.json.tmp-4242", must keep the form that remove_stale_temporaries looks
  // for. It is the same for every write of `file` in this process, so such writes must not
  // overlap; the store holds mu_ throughout.
  tmp += TEMP_MARK + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno_text("cannot create " + tmp.string(), errno);
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return errno_text("cannot write " + tmp.string(), err);
    }
    // write may take only part of the data, so the loop goes on from where it stopped.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The contents must be on disk before the rename; otherwise a crash could leave the final name
  // on an empty or partial file.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return errno_text("cannot sync " + tmp.string(), err);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return errno_text("cannot replace " + file.string(), err);
  }
  // The rename itself is durable only once the folder is synced.
  int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a folder that can't be opened or synced is not
  // reported as a failed write.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

// The thread uses the other members at once, so saver_ must remain the last one declared and thus
// the last initialised.
FileSettingsStore::FileSettingsStore(fs::path file) : file_(std::move(file)) {
  saver_ = std::thread([this] { autosave_loop(); });
}

FileSettingsStore::~FileSettingsStore() {
  {
    // Setting the flag under mu_ keeps the saver from missing the wake-up between its test and its
    // wait. The lock must be released before join, since the loop needs it to finish.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (saver_.joinable()) saver_.join();
  std::lock_guard lock(mu_);
  // The loop can stop with a change still waiting for its delay; it is written here.
  if (due_) save_locked();
}

std::shared_ptr<FileSettingsStore> FileSettingsStore::open(const fs::path& file, std::string* error) {
  remove_stale_temporaries(file);
  Json data = Json::object();
  fs::path aside;
  switch (read_object(file, data)) {
    case ReadState::Missing:
    case ReadState::Read:
      break;
    case ReadState::Unusable: {
      aside = file;
      aside += ".corrupt-" + utc_stamp();
      if (::rename(file.c_str(), aside.c_str()) != 0) {
        if (error)
          *error = errno_text("the settings file " + file.string() +
                                  " is unreadable and could not be set aside",
                              errno);
        return nullptr;
      }
      std::cerr << "Tolvaran Plim: " << file.string()
                << " was not a readable JSON object; it was kept as " << aside.string()
                << " and the settings start empty.\n";
      data = Json::object();
      break;
    }
  }
  std::shared_ptr<FileSettingsStore> store(new FileSettingsStore(file));
  // No lock is needed: nobody else has the store yet, and the saver doesn't touch data_ while due_
  // is empty.
  store->data_ = std::move(data);
  store->set_aside_ = aside;
  return store;
}

std::optional<Json> FileSettingsStore::get(const std::string& key) {
  std::lock_guard lock(mu_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

void FileSettingsStore::set(const std::string& key, Json value) {
  std::lock_guard lock(mu_);
  data_[key] = std::move(value);
  changed();
}

bool FileSettingsStore::remove(const std::string& key) {
  std::lock_guard lock(mu_);
  bool had = data_.erase(key) > 0;
  // Removing an absent key schedules no write.
  if (had) changed();
  return had;
}

bool FileSettingsStore::has(const std::string& key) {
  std::lock_guard lock(mu_);
  return data_.contains(key);
}

Json FileSettingsStore::entries() {
  std::lock_guard lock(mu_);
  return data_;
}

void FileSettingsStore::clear() {
  std::lock_guard lock(mu_);
  data_ = Json::object();
  changed();
}

// A missing file counts as an empty object, while an unusable one leaves the current contents
// alone. Clearing due_ cancels the autosave of changes that have just been replaced.
std::optional<std::string> FileSettingsStore::reload() {
  Json data = Json::object();
  ReadState state = read_object(file_, data);
  if (state == ReadState::Unusable) return "the settings file " + file_.string() + " is not a readable JSON object";
  std::lock_guard lock(mu_);
  data_ = std::move(data);
  due_.reset();
  return std::nullopt;
}

void FileSettingsStore::flush_pending() {
  std::lock_guard lock(mu_);
  if (!due_) return;
  if (auto err = save_locked())
    std::cerr << "Tolvaran Plim: the settings could not be saved (" << *err << ").\n";
}

std::optional<std::string> FileSettingsStore::save() {
  std::lock_guard lock(mu_);
  return save_locked();
}

// The caller must hold mu_, which stays locked during the disk write. The replace handler
// substitutes invalid UTF-8 in strings, where the default would throw.
std::optional<std::string> FileSettingsStore::save_locked() {
  due_.reset();  // an explicit save also answers the pending autosave
  return write_file_atomically(file_, data_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// The caller must hold mu_. Each change moves the deadline: changes at 0 and 60 ms lead to one
// write at about 160 ms.
void FileSettingsStore::changed() {
  due_ = std::chrono::steady_clock::now() + STORE_AUTOSAVE_DELAY;
  cv_.notify_all();
}

void FileSettingsStore::autosave_loop() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (!due_) {
      cv_.wait(lock);
      continue;
    }
    auto due = *due_;
    // Waiting releases mu_, so due_ may have been cleared by a save or moved by a change in the
    // meantime. Only a timeout with a deadline still in the past leads to a write; otherwise the
    // loop starts over with the current state.
    if (cv_.wait_until(lock, due) == std::cv_status::timeout && due_ && *due_ <= std::chrono::steady_clock::now()) {
      if (auto err = save_locked())
        std::cerr << "Tolvaran Plim: the settings could not be saved (" << *err << ").\n";
    }
  }
}

std::optional<fs::path> app_data_dir(const std::string& identifier, std::string* error) {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored as if unset, so the folder never depends on the working directory.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
      if (error) *error = "the application's data folder cannot be determined: neither XDG_DATA_HOME nor HOME is set";
      return std::nullopt;
    }
    base = fs::path(home) / ".local" / "share";
  }
  std::error_code ec;
  fs::create_directories(base, ec);
  if (ec) {
    if (error) *error = "cannot create " + base.string() + ": " + ec.message();
    return std::nullopt;
  }
  fs::path dir = base / identifier;
  // mkdir gives the mode at creation, leaving no moment when others could look in. EEXIST is
  // accepted here, but it is also what a plain file of that name gives, hence the stat below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = errno_text("cannot create " + dir.string(), errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = dir.string() + " is not a folder";
    return std::nullopt;
  }
  // It holds the page's session and the settings: owner only.
  if ((st.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
  return dir;
}

std::shared_ptr<FileSettingsStore> open_settings_store(const fs::path& data_dir, std::string* error,
                                                       const std::string& file_name) {
  // These checks keep the joined path directly inside data_dir. A NUL is refused because system
  // calls would end the name there.
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find('/') != std::string::npos || file_name.find('\0') != std::string::npos) {
    if (error) *error = "a store is a plain file name in the application's data folder";
    return nullptr;
  }
  fs::path file = data_dir / file_name;
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.stores.find(file);
  if (it != r.stores.end()) return it->second;
  auto store = FileSettingsStore::open(file, error);
  if (!store) return nullptr;
  // The registry is never destroyed; pending changes are written at exit.
  static const bool flush_at_exit = (std::atexit(flush_settings_stores), true);
  (void)flush_at_exit;
  // Only a successful open is registered, so a failed one is tried again on the next call.
  r.stores.emplace(file, store);
  return store;
}

// The list is copied so that r.mu is free during the disk writes; the shared pointers keep the
// stores alive meanwhile.
void flush_settings_stores() {
  Registry& r = registry();
  std::vector<std::shared_ptr<FileSettingsStore>> stores;
  {
    std::lock_guard lock(r.mu);
    for (auto& [_, s] : r.stores) stores.push_back(s);
  }
  for (auto& s : stores) s->flush_pending();
}

}  // namespace plim
