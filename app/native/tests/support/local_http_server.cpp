/*
 * Answers HTTP requests on a loopback socket from one background thread, one connection at a time.
 * The constructor has the port bound before it starts the thread, so url() is valid as soon as the
 * object exists. serve() passes each accepted socket to handle(), which reads one request, records
 * it, asks the handler for a response and writes it back. mu_ guards the recorded requests, which
 * a test reads from its own thread, and the list of sockets left open.
 */
#include "local_http_server.hpp"

#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace plim::test {

namespace {

std::string reason_for(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
  addr.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("bind failed");
  listen(listen_fd_, 16);
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The thread is joined before any socket is closed, because serve() still polls listen_fd_ and
// handle() may still add to hung_. After the join nothing else touches hung_, so it is read
// without the lock.
LocalHttpServer::~LocalHttpServer() {
  stopping_ = true;
  thread_.join();
  close(listen_fd_);
  for (int fd : hung_) close(fd);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LocalHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void LocalHttpServer::serve() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit bounds how long an idle server takes to notice stopping_.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) handle(fd);
  }
}

void LocalHttpServer::handle(int fd) {
  std::string data;
  char buf[4096];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      close(fd);
      return;
    }
    data.append(buf, static_cast<std::size_t>(n));
    // Searches everything received so far, so a blank line split across two reads is still found.
    header_end = data.find("\r\n\r\n");
  }
  RecordedRequest req;
  std::string head = data.substr(0, header_end);
  std::size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  auto sp1 = request_line.find(' ');
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target six characters
  // from index 4.
  auto sp2 = request_line.find(' ', sp1 + 1);
  req.method = request_line.substr(0, sp1);
  req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  // A request line without headers has no line break in head, so the loop below is skipped.
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Lower-casing makes the content-length lookup below work however the client spells it. The
      // unsigned char parameter matters, as tolower is undefined for negative values.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // A repeated header keeps its last value.
      req.headers[name] = value;
    }
    pos = next + 2;
  }
  std::size_t content_length = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end())
    content_length = std::stoul(it->second);
  // The reads above may have taken in part of the body, or all of it, along with the headers.
  req.body = data.substr(header_end + 4);
  while (req.body.size() < content_length) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mu_);
    requests_.push_back(req);
  }
  // Called without mu_ held, so a handler may itself call requests(), which already includes this
  // request.
  CannedResponse res = handler_(req);
  if (res.hang) {
    std::lock_guard lock(mu_);
    hung_.push_back(fd);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_for(res.status) + "\r\n" +
                    (res.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                                 : "Content-Length: " + std::to_string(res.body.size()) + "\r\n") +
                    "Connection: close\r\n";
  for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
  out += "\r\n";
  if (res.chunked) {
    // A body of 2500 bytes goes out as chunks sized 3e8, 3e8 and 1f4 in hexadecimal, then the zero
    // chunk that ends it. An empty body sends the zero chunk alone.
    constexpr std::size_t PIECE = 1000;
    char size[32];
    for (std::size_t at = 0; at < res.body.size(); at += PIECE) {
      std::string piece = res.body.substr(at, PIECE);
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out += size + piece + "\r\n";
    }
    out += "0\r\n\r\n";
  } else {
    out += res.body;
  }
  // MSG_NOSIGNAL turns a client that has already gone into an error return instead of a SIGPIPE
  // that would end the test process.
  send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  close(fd);
}

// Binds to port 0 without listening, reads the number the kernel chose and closes the socket, so
// the port is not held for the caller.
int unused_local_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("could not bind a loopback port");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

}  // namespace plim::test
