/*
 * Runs WebKitWebDriver as a child process and exchanges JSON with it over loopback HTTP. The
 * constructor does not wait for the driver, so a test calls ready() before its first real request.
 * webdriver() reports a failed transfer or a reply that is not JSON as an object too, so callers
 * check for the key they expect.
 */
#include "webdriver.hpp"
#include "http_client.hpp"
#include "local_http_server.hpp"
#include "wait.hpp"

#include <chrono>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plim::test {

Json webdriver(const std::string& method, const std::string& url, const Json& body) {
  HttpClientSettings settings = with_user_agent(HttpClientSettings::no_redirects());
  settings.allow_plain_http = true;
  // A new session starts the application and waits for its first page.
  settings.timeout = std::chrono::duration_cast<std::chrono::seconds>(ceiling());
  HttpRequest req;
  req.method = method;
  req.url = url;
  req.headers = {{"Content-Type", "application/json"}};
  if (!body.is_null()) req.body = body.dump();
  HttpResult r = http_send(req, settings);
  if (auto* err = std::get_if<HttpTransportError>(&r)) return Json{{"transport", err->message}};
  auto j = Json::parse(std::get<HttpResponse>(r).body, nullptr, false);
  return j.is_discarded() ? Json{{"body", std::get<HttpResponse>(r).body}} : j;
}

WebDriverProcess::WebDriverProcess(const std::map<std::string, std::string>& env) {
  // Without a display no driver is forked; pid_ stays -1 and ready() returns false at once.
  if (!display_.failure().empty()) return;
  const int port = unused_local_port();
  base_ = "http://127.0.0.1:" + std::to_string(port);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::setenv("DISPLAY", display_.name().c_str(), 1);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string port_arg = "--port=" + std::to_string(port);
    ::execl("/usr/bin/WebKitWebDriver", "WebKitWebDriver", port_arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
}

// The negative pid signals the driver's whole process group. display_ is destroyed after this
// body, so the X server outlives the driver.
WebDriverProcess::~WebDriverProcess() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  int status;
  ::waitpid(pid_, &status, 0);
}

bool WebDriverProcess::ready() const {
  if (pid_ <= 0) return false;
  // Until the driver listens, webdriver() returns a "transport" object without "value", which
  // keeps the polling going.
  return eventually([&] { return webdriver("GET", base_ + "/status").contains("value"); });
}

}  // namespace plim::test
