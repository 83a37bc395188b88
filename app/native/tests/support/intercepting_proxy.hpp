#pragma once
// An HTTP proxy on 127.0.0.1 that answers CONNECT itself and plays the server
// behind it with a self-signed certificate, the way a hostile proxy would: a
// client that does not check certificates sends it everything in the clear.
// The stand-in server asks for Basic credentials (401) until a request
// carries them, then refuses (403) and closes; or, made with a folder of
// bare repositories, it is GitHub serving them: git's own smart-HTTP server
// answers every request for them, and never asks for credentials except for
// a private repository (a path below one of `private_paths`, such as
// "/acme/site.git"), which it answers only to a request that carries some.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plim::test {

class InterceptingProxy {
 public:
  explicit InterceptingProxy(std::string repositories = "", std::vector<std::string> private_paths = {});
  ~InterceptingProxy();
  InterceptingProxy(const InterceptingProxy&) = delete;
  InterceptingProxy& operator=(const InterceptingProxy&) = delete;

  // "http://127.0.0.1:{port}"
  std::string url() const;
  // The request heads of every connection, CONNECT lines and the decrypted
  // requests behind them, in the order they arrived.
  std::string received() const;
  int connections() const { return connections_.load(); }
  // The stand-in's certificate (for github.com), in PEM form, for a client
  // that is told to trust it.
  const std::string& certificate_pem() const { return certificate_pem_; }

 private:
  void serve();
  void handle(int fd);
  // The request is for a private repository.
  bool asks_for_credentials(const std::string& head) const;
  std::string serve_repository(const std::string& head, const std::string& body) const;

  std::string repositories_;
  std::vector<std::string> private_paths_;
  int listen_fd_ = -1;
  int port_ = 0;
  void* ssl_ctx_ = nullptr;  // SSL_CTX
  std::string certificate_pem_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  mutable std::mutex mu_;
  std::string received_;
  std::vector<int> open_fds_;
  std::vector<std::thread> handlers_;
};

// "user:password" in Basic form, as a client sends it.
std::string basic_credentials(const std::string& user, const std::string& password);

}  // namespace plim::test
