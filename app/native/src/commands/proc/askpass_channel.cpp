#include "askpass_channel.hpp"
#include "askpass.hpp"
#include "text.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace plim {

namespace {

// Most processes between git's https transport and the run's git (git's
// own, as "git remote-https" and a "git fetch" it starts).
constexpr int MAX_GIT_HOPS = 4;
// Longest a connection may take to send its prompt or take its answer.
constexpr int CONNECTION_WAIT_SECONDS = 2;

// A file's device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// The program file a process runs: the kernel's link leads to the file
// itself, whatever name it was started by.
std::optional<FileIdentity> program_of(pid_t pid) { return identity_of("/proc/" + std::to_string(pid) + "/exe"); }

// The folder a process works in.
std::optional<FileIdentity> folder_of(pid_t pid) { return identity_of("/proc/" + std::to_string(pid) + "/cwd"); }

// The git folder a process of git's works for, as it reports it itself:
// the GIT_DIR git hands every transport it starts, read against the
// process's own working folder. None without one.
std::optional<FileIdentity> git_folder_of(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/environ", std::ios::binary);
  const std::string prefix = "GIT_DIR=";
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (!entry.starts_with(prefix)) continue;
    const std::string value = entry.substr(prefix.size());
    if (value.empty()) return std::nullopt;
    return identity_of(value[0] == '/' ? value : proc + "/cwd/" + value);
  }
  return std::nullopt;
}

std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(name_end + 1));
  char state = 0;
  long ppid = 0;
  if (!(rest >> state >> ppid) || ppid <= 0) return std::nullopt;
  return static_cast<pid_t>(ppid);
}

bool is_among(const std::optional<FileIdentity>& id, const std::vector<FileIdentity>& ids) {
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

std::vector<FileIdentity> identities_of(const std::vector<std::string>& paths) {
  std::vector<FileIdentity> ids;
  for (const auto& path : paths)
    if (auto id = identity_of(path)) ids.push_back(*id);
  return ids;
}

// The folder the socket lives in: the user's temporary folder when its path
// leaves room for the socket's, otherwise /tmp.
std::string temporary_base() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && tmp[0] == '/' && std::strlen(tmp) < 60) return tmp;
  return "/tmp";
}

}  // namespace

struct AskpassChannel::State {
  std::string folder;
  std::string address;
  std::string token;
  std::optional<FileIdentity> helper;
  std::string git_dir;                   // the run's own git folder
  std::vector<FileIdentity> transports;  // git's https transport
  std::vector<FileIdentity> gits;        // git itself, as the run starts it and as git starts itself
  int listen_fd = -1;
  int stop_fd = -1;
  std::thread thread;

  std::mutex mu;
  std::condition_variable cv;
  pid_t run_git = 0;
  bool stopping = false;
  bool answered = false;  // the thread's own; also once closed

  ~State() {
    if (listen_fd >= 0) ::close(listen_fd);
    if (stop_fd >= 0) ::close(stop_fd);
    if (!address.empty()) ::unlink(address.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
  }

  // The helper git's transport started for this run, asking for GitHub's
  // password. The transport works for the run's own git folder, and every
  // process from it up to the run's git works in the folder the run's git
  // works in: a submodule's fetch follows the submodule's own config, which
  // was never judged (a proxy, certificate checks off), so it gets nothing,
  // also when the submodule's git folder is the work tree itself (a
  // `gitdir: ..` file), whose fetch git runs from the run's own folder.
  bool may_receive(pid_t pid, uid_t uid, const std::string& prompt) const {
    if (uid != ::geteuid() || !asks_for_github_password(prompt)) return false;
    const auto program = program_of(pid);
    if (!helper || program != helper) return false;
    const auto run_folder = folder_of(run_git);
    const auto transport = parent_of(pid);
    if (!run_folder || !transport || !is_among(program_of(*transport), transports)) return false;
    const auto own_git_dir = identity_of(git_dir);
    if (!own_git_dir || git_folder_of(*transport) != own_git_dir) return false;
    pid_t at = *transport;
    for (int hops = 0; at != run_git; ++hops) {
      if (folder_of(at) != run_folder) return false;
      const auto up = parent_of(at);
      if (!up || hops == MAX_GIT_HOPS) return false;
      at = *up;
      if (at != run_git && !is_among(program_of(at), gits)) return false;
    }
    return true;
  }

  void answer(int fd) {
    const timeval wait{CONNECTION_WAIT_SECONDS, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
    // Judged while the asker waits for its answer, so it is still the
    // process that connected.
    const auto prompt = receive_on_channel(fd);
    if (!prompt) return;
    if (*prompt == ASKPASS_CLOSE_REQUEST) {
      // Asking for less needs no check of who asks.
      answered = true;
      send_on_channel(fd, ASKPASS_CLOSED);
      return;
    }
    if (answered || !may_receive(peer.pid, peer.uid, *prompt)) return;
    answered = true;
    send_on_channel(fd, token);
  }

  void serve() {
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [this] { return run_git != 0 || stopping; });
      if (stopping) return;
    }
    for (;;) {
      pollfd ready[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (ready[1].revents || !(ready[0].revents & POLLIN)) return;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        return;
      }
      answer(fd);
      ::close(fd);
    }
  }
};

AskpassChannel::AskpassChannel(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<AskpassChannel> AskpassChannel::open(const AskpassCredentials& credentials, const std::string& git,
                                                     std::string& failure) {
  auto state = std::make_unique<State>();
  auto failed = [&](const std::string& step) {
    failure = step + " (" + os_error(errno) + ")";
    return nullptr;
  };
  state->token = credentials.token;
  state->helper = identity_of(credentials.helper);
  state->git_dir = credentials.git_dir;
  const std::string& exec_path = credentials.git_exec_path;
  state->transports = identities_of({exec_path + "/git-remote-https", exec_path + "/git-remote-http"});
  state->gits = identities_of({exec_path + "/git", git});

  std::string folder = temporary_base() + "/tolvaran-askpass-XXXXXX";
  if (!::mkdtemp(folder.data())) return failed("the sign-in channel's folder could not be made");
  state->folder = folder;
  const std::string address = folder + "/socket";
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  std::memcpy(local.sun_path, address.data(), address.size());
  state->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (state->listen_fd < 0 || ::bind(state->listen_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return failed("the sign-in channel could not be opened");
  state->address = address;
  if (::listen(state->listen_fd, 8) != 0) return failed("the sign-in channel could not be opened");
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stop_fd < 0) return failed("the sign-in channel could not be opened");
  try {
    state->thread = std::thread([s = state.get()] { s->serve(); });
  } catch (const std::system_error& e) {
    failure = std::string("the sign-in channel could not be served (") + e.what() + ")";
    return nullptr;
  }
  return std::unique_ptr<AskpassChannel>(new AskpassChannel(std::move(state)));
}

AskpassChannel::~AskpassChannel() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->cv.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(state_->stop_fd, &one, sizeof one);
  state_->thread.join();
}

const std::string& AskpassChannel::address() const { return state_->address; }

void AskpassChannel::serve(pid_t run_git) {
  {
    std::lock_guard lock(state_->mu);
    state_->run_git = run_git;
  }
  state_->cv.notify_all();
}

}  // namespace plim
