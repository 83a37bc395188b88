#include "updater.hpp"

#include "http_client.hpp"
#include "minisign.hpp"
#include "self_install.hpp"

#include <chrono>

namespace plim {

namespace {

constexpr std::chrono::minutes PACKAGE_TIMEOUT{15};
constexpr int MAX_REDIRECTS = 5;

std::string transport_failure(const std::string& url, const HttpTransportError& e) {
  return "error sending request for url (" + url + "): " + e.message;
}

HttpClientSettings client(bool loopback_http, std::chrono::milliseconds timeout) {
  HttpClientSettings s = with_user_agent({});
  s.max_redirects = MAX_REDIRECTS;
  s.timeout = timeout;
  s.allow_plain_http = loopback_http;
  return s;
}


Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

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
  pending_[handle] = Pending{std::move(*release), {}, false, false};
  return offer;
}

std::optional<std::string> Updater::download(long handle, const std::function<void(const Json&)>& emit) {
  ReleaseManifest release;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end()) return "the update handle " + std::to_string(handle) + " is not known";
    if (it->second.downloading) return "the update is already being downloaded";
    it->second.downloading = true;
    it->second.verified = false;
    it->second.bytes.clear();
    release = it->second.release;
  }
  auto finish = [&](std::string bytes, bool verified) {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end()) return;  // closed while downloading
    it->second.downloading = false;
    it->second.verified = verified;
    it->second.bytes = verified ? std::move(bytes) : std::string();
  };

  if (!url_allowed(release.url)) {
    finish({}, false);
    return "the update package's url is not https: " + release.url;
  }
  std::string bytes;
  HttpRequest request;
  request.url = release.url;
  request.on_start = [&](std::optional<std::uint64_t> length) {
    bytes.clear();
    Json data = Json::object();
    if (length) data["contentLength"] = *length;
    emit({{"event", "Started"}, {"data", data}});
  };
  request.on_chunk = [&](std::string_view chunk) {
    bytes.append(chunk);
    emit({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
  };
  HttpResult r = http_send(request, client(settings_.allow_loopback_http, PACKAGE_TIMEOUT));
  if (auto* e = std::get_if<HttpTransportError>(&r)) {
    finish({}, false);
    return transport_failure(release.url, *e);
  }
  const long status = std::get<HttpResponse>(r).status;
  if (status < 200 || status >= 300) {
    finish({}, false);
    if (status == 404) return "the update package was not found: status 404 for url (" + release.url + ")";
    return "the update package could not be downloaded: status " + std::to_string(status) + " for url (" +
           release.url + ")";
  }
  if (auto refused = minisign_verify(bytes, release.signature, settings_.pubkey)) {
    finish({}, false);
    return refused;
  }
  finish(std::move(bytes), true);
  emit({{"event", "Finished"}});
  return std::nullopt;
}

std::optional<std::string> Updater::install(long handle, const std::string& target) {
  std::string bytes;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(handle);
    if (it == pending_.end() || !it->second.verified || it->second.downloading)
      return std::string("install failed: this update has not been downloaded and checked");
    bytes = it->second.bytes;
  }
  return install_executable(target, bytes);
}

void Updater::close(long handle) {
  std::lock_guard lock(mu_);
  pending_.erase(handle);
}

}  // namespace plim
