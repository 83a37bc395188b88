#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: one handler answers every
// request; requests are recorded. A handler may ask to hang (never answer).
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plim::test {

struct RecordedRequest {
  std::string method;
  std::string target;                          // path and query
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct CannedResponse {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool hang = false;     // keep the connection open and never answer
  bool chunked = false;  // send the body in chunks, without announcing its length
};

class LocalHttpServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;
  explicit LocalHttpServer(Handler handler);
  ~LocalHttpServer();

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  std::vector<RecordedRequest> requests() const;

 private:
  void serve();
  void handle(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> hung_;
};

// A loopback port that was free a moment ago: nothing listens on it.
int unused_local_port();

}  // namespace plim::test
