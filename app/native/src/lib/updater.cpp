/*
 * Checks the release feed, downloads and verifies a package, and installs it. check files an offer
 * in pending_ under a new handle; download and install take that handle, and install accepts it
 * only after download has marked it verified. The package stays in an unnamed temporary file, so
 * install gets the very descriptor that was verified, not a path. mu_ guards pending_,
 * next_handle_ and installing_, and is not held during network, verification or install work.
 */
#include "updater.hpp"

#include "http_client.hpp"
#include "minisign.hpp"
#include "self_install.hpp"

#include "fd_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace plim {

namespace {

constexpr std::chrono::minutes PACKAGE_TIMEOUT{15};
constexpr int MAX_REDIRECTS = 5;

std::string transport_failure(const std::string& url, const HttpTransportError& e) {
  return "error sending request for url (" + url + "): " + e.message;
}

// Feed and package requests share these settings and differ in the timeout and in the body cap
// that download adds. Plain http is allowed only when the loopback setting is on.
HttpClientSettings client(bool loopback_http, std::chrono::milliseconds timeout) {
  HttpClientSettings s = with_user_agent({});
  s.max_redirects = MAX_REDIRECTS;
  s.timeout = timeout;
  s.allow_plain_http = loopback_http;
  return s;
}


// Gives null for an absent text, so the offer has the same keys each time.
Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// A file in the temporary folder with no name: it holds the download and
// disappears with its last descriptor, however the process ends.
UniqueFd anonymous_temp_file(std::string* error) {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  if (ec || folder.empty()) folder = "/tmp";
  // O_TMPFILE takes the folder, not a file path, and creates a file there without a name.
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.ok()) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string path = folder + "/tolvaran-plim-update-XXXXXX";
  // mkostemp replaces the X's in place, so `path` then holds the real name for unlink.
  fd = UniqueFd(::mkostemp(path.data(), O_CLOEXEC));
  if (fd.ok()) ::unlink(path.c_str());
  else *error = std::strerror(errno);
  return fd;
}

}  // namespace

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

bool Updater::url_allowed(const std::string& url) const {
  if (url.starts_with("https://")) return true;
  return settings_.allow_loopback_http &&
         (url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/"));
}

std::variant<Json, std::string> Updater::check() {
  std::optional<std::string> body;
  std::optional<std::string> last_transport;
  bool any_answer = false;
  // Endpoints are tried in order and the first 2xx answer wins. A transport error or another
  // status moves on to the next one. Once a body is taken, a fault in its manifest is returned
  // without trying further endpoints.
  for (const std::string& endpoint : settings_.endpoints) {
    if (!url_allowed(endpoint)) continue;
    HttpRequest request;
    request.url = endpoint;
    HttpResult r = http_send(request, client(settings_.allow_loopback_http, HTTP_TIMEOUT));
    if (auto* e = std::get_if<HttpTransportError>(&r)) {
      last_transport = transport_failure(endpoint, *e);
      continue;
    }
    any_answer = true;
    auto& response = std::get<HttpResponse>(r);
    if (response.status >= 200 && response.status < 300) {
      body = std::move(response.body);
      break;
    }
  }
  if (!body) {
    // A feed that could not be reached at all is offline, not empty.
    if (!any_answer && last_transport) return *last_transport;
    return std::string(NO_RELEASE_SENTENCE);
  }
  ManifestResult read = read_manifest(*body, settings_.current_version);
  if (auto* fault = std::get_if<std::string>(&read)) return *fault;
  auto& release = std::get<std::optional<ReleaseManifest>>(read);
  if (!release) return Json(nullptr);

  std::lock_guard lock(mu_);
  const long handle = next_handle_++;
  Json offer = {{"handle", handle},
                {"version", release->version},
                {"currentVersion", settings_.current_version},
                {"notes", optional_text(release->notes)},
                {"date", optional_text(release->pub_date)}};
  // The offer is built before this line because the move empties `release`.
  pending_[handle] = Pending{std::move(*release), {}, false, false};
  return offer;
}

// Works on a copy of the release with the lock dropped, so other handles stay usable and close can
// remove this entry during the transfer. The package becomes visible to install only through
// finish.
std::optional<std::string> Updater::download(long handle, const std::function<void(const Json&)>& emit) {
  ReleaseManifest release;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end()) return "the update handle " + std::to_string(handle) + " is not known";
    if (it->second.downloading) return "the update is already being downloaded";
    // Set under the same lock as the test above, so two calls cannot both start. Clearing the
    // earlier package means that a failed retry leaves nothing to install.
    it->second.downloading = true;
    it->second.verified = false;
    it->second.package.reset();
    release = it->second.release;
  }
  // Each return below must call finish first, with null on failure; otherwise `downloading` stays
  // set, and both download and install keep refusing this handle.
  auto finish = [&](std::shared_ptr<UniqueFd> package) {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end()) return;  // closed while downloading
    it->second.downloading = false;
    it->second.verified = package != nullptr;
    it->second.package = std::move(package);
  };

  if (!url_allowed(release.url)) {
    finish(nullptr);
    return "the update package's url is not https: " + release.url;
  }
  std::string error;
  auto file = std::make_shared<UniqueFd>(anonymous_temp_file(&error));
  if (!file->ok()) {
    finish(nullptr);
    return "install failed: no temporary file could hold the download: " + error;
  }
  const std::uint64_t cap = settings_.max_package_bytes;
  int write_error = 0;
  HttpRequest request;
  request.url = release.url;
  request.on_start = [&](std::optional<std::uint64_t> length) {
    // Empties and rewinds the file, so a body that starts over does not follow older bytes.
    if (::ftruncate(file->get(), 0) != 0 || ::lseek(file->get(), 0, SEEK_SET) != 0) write_error = errno;
    Json data = Json::object();
    if (length) data["contentLength"] = *length;
    emit({{"event", "Started"}, {"data", data}});
  };
  request.on_chunk = [&](std::string_view chunk) {
    // After the first failed write, later chunks are dropped and no longer reported as progress;
    // the error is returned once http_send is done.
    if (write_error) return;
    if (!write_all(file->get(), chunk)) {
      // EIO stands in for an errno of 0, which would otherwise read as no error.
      write_error = errno ? errno : EIO;
      return;
    }
    emit({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
  };
  HttpClientSettings http = client(settings_.allow_loopback_http, PACKAGE_TIMEOUT);
  // The cap holds for the announced length and for what actually arrives.
  http.max_body_bytes = static_cast<std::size_t>(cap);
  HttpResult r = http_send(request, http);
  if (auto* e = std::get_if<HttpTransportError>(&r)) {
    finish(nullptr);
    return transport_failure(release.url, *e);
  }
  if (std::holds_alternative<HttpBodyTooLarge>(r)) {
    finish(nullptr);
    return "the update package is invalid: it is larger than the " + std::to_string(cap) +
           " bytes an update may be (url " + release.url + ")";
  }
  const long status = std::get<HttpResponse>(r).status;
  if (status < 200 || status >= 300) {
    finish(nullptr);
    if (status == 404) return "the update package was not found: status 404 for url (" + release.url + ")";
    return "the update package could not be downloaded: status " + std::to_string(status) + " for url (" +
           release.url + ")";
  }
  if (write_error) {
    finish(nullptr);
    return "install failed: the download could not be written to a temporary file: " +
           std::string(std::strerror(write_error));
  }
  std::string trusted;
  // The signature is checked first because the identity check below relies on `trusted`, the
  // comment this call hands back.
  if (auto refused = minisign_verify_file(file->get(), release.signature, settings_.pubkey, &trusted)) {
    finish(nullptr);
    return refused;
  }
  if (auto refused = release_identity_refusal(trusted, settings_.product, UPDATER_TARGET, release.version,
                                              settings_.current_version)) {
    finish(nullptr);
    return refused;
  }
  // The entry is marked verified before "Finished" goes out, so a listener that calls install at
  // once finds it ready.
  finish(std::move(file));
  emit({{"event", "Finished"}});
  return std::nullopt;
}

std::optional<std::string> Updater::install(long handle, const std::string& target) {
  // A shared copy keeps the descriptor open until install returns, even if close erases the entry
  // meanwhile.
  std::shared_ptr<UniqueFd> package;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end() || !it->second.verified || it->second.downloading)
      return std::string("install failed: this update has not been downloaded and checked");
    // Two writers of one executable would leave whichever rename came last,
    // and both would report success.
    if (installing_)
      return std::string("install failed: an update is already being installed, so this second install was "
                         "refused and changed nothing");
    installing_ = true;
    package = it->second.package;
  }
  // Clears installing_ on each way out, an exception included. It is declared after the locked
  // block has ended, so its destructor can take mu_ again without deadlock.
  struct Done {
    Updater* self;
    ~Done() {
      std::lock_guard lock(self->mu_);
      self->installing_ = false;
    }
  } done{this};
  return settings_.write_executable(target, package->get());
}

// An unknown handle is ignored. A download in progress is not stopped; its finish finds no entry
// and the package is dropped.
void Updater::close(long handle) {
  std::lock_guard lock(mu_);
  pending_.erase(handle);
}

}  // namespace plim
