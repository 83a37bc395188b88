/*
 * Plays both a proxy and the TLS server behind it. One thread accepts connections and gives each a
 * handler thread, which reads the CONNECT head, grants it without contacting any other host, and
 * completes TLS with the certificate made at construction. Decrypted requests are then answered in
 * a loop, by git's CGI program when a repositories folder was given and by fixed 401 and 403
 * answers otherwise. The handlers share the record of heads under `mu_`, and the descriptors stay
 * open until the destructor has joined the handlers.
 */
#include "intercepting_proxy.hpp"
#include "child_process.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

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

// A fresh P-256 key and a one-day certificate for github.com, signed by itself.
SSL_CTX* self_signed_context(std::string& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("could not make a test certificate");
  // The field counts from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour back, so a clock slightly behind does not find it not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("github.com"), -1,
                             -1, 0);
  // The issuer is the subject itself, which together with signing by its own key makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  // Its own authority too, so a client can be told to trust it.
  const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "DNS:github.com"},
                                                    {NID_basic_constraints, "critical,CA:TRUE"},
                                                    {NID_key_usage, "critical,digitalSignature,keyCertSign"}};
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, nid, const_cast<char*>(value));
    if (!ext || X509_add_ext(cert, ext, -1) != 1) throw std::runtime_error("could not extend the test certificate");
    // The certificate took a copy of the extension, so this one is still ours to free.
    X509_EXTENSION_free(ext);
  }
  // The signature covers the fields and extensions, so it comes after they are all set.
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("could not sign a test certificate");
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
    throw std::runtime_error("could not set up the test TLS server");
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  // `data` points into the BIO's own buffer, so the text is copied out before the BIO is freed.
  pem.assign(data, static_cast<std::size_t>(size));
  BIO_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ctx;
}

// Reads up to the end of a request head; the head, empty at the end of the stream.
template <typename Read>
std::string read_head(Read read) {
  std::string head;
  char c;
  // Reads a byte at a time so as not to take anything past the blank line: after CONNECT the next
  // bytes are the TLS handshake, and after a request they are its body. A stream that ends midway
  // gives an empty head, and the size limit stops a head that never ends.
  while (head.size() < 65536 && head.find("\r\n\r\n") == std::string::npos) {
    if (read(&c, 1) != 1) return {};
    head.push_back(c);
  }
  return head;
}

bool has_authorization(std::string head) {
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  // The line break in front ties the match to the start of a header line, so
  // "Proxy-Authorization:" does not count.
  return head.find("\r\nauthorization:") != std::string::npos;
}

// The value of the header `name` (lower case) in a request head, or "".
std::string header_value(const std::string& head, const std::string& name) {
  std::string lowered = head;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto at = lowered.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // The 3 stands for the line break's two characters and the colon: for "host" the value starts 7
  // past `at`. It is cut from the original head, which keeps its case.
  auto start = at + 3 + name.size();
  const auto end = head.find("\r\n", start);
  while (start < end && head[start] == ' ') ++start;
  return head.substr(start, end - start);
}

// A request's body, sized by Content-Length or sent in chunks.
template <typename Read>
std::string read_body(const std::string& head, Read read) {
  // One read may bring fewer bytes than asked for, so it goes on until it has all `n`; a stream
  // that ends early gives an empty string.
  auto exactly = [&](std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t got = 0; got < n;) {
      const int r = read(out.data() + got, static_cast<int>(n - got));
      if (r <= 0) return std::string();
      got += static_cast<std::size_t>(r);
    }
    return out;
  };
  auto line = [&] {
    std::string out;
    char c;
    while (out.find("\r\n") == std::string::npos && read(&c, 1) == 1) out.push_back(c);
    return out;
  };
  if (const std::string length = header_value(head, "content-length"); !length.empty())
    return exactly(std::stoul(length));
  // With neither header there is no body to wait for, as with a GET; reading on would block on a
  // client that waits for its answer.
  if (header_value(head, "transfer-encoding") != "chunked") return {};
  std::string body;
  for (;;) {
    // The size is hexadecimal and parsing stops at the line break: "1a" is 26 bytes.
    const std::size_t size = std::stoul(line(), nullptr, 16);
    if (size == 0) {
      // Takes the blank line that closes a body without trailers, so the next head starts at its
      // first byte.
      line();
      return body;
    }
    body += exactly(size);
    // The line break after a chunk's data is not part of its size.
    line();
  }
}

// git's folder of programs, asked once.
const std::string& git_programs_folder() {
  // A static local is initialized once even when several handler threads get here together; the
  // others wait for it.
  static const std::string path = [] {
    std::string out = run_child({"/usr/bin/git", "--exec-path"}, {{"PATH", "/usr/bin:/bin"}}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }();
  return path;
}

}  // namespace

InterceptingProxy::InterceptingProxy(std::string repositories, std::vector<std::string> private_paths)
    : repositories_(std::move(repositories)), private_paths_(std::move(private_paths)) {
  ssl_ctx_ = self_signed_context(certificate_pem_);
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  // The port stays zero, so the system picks a free one, and `getsockname` below reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("bind failed");
  ::listen(listen_fd_, 16);
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since `serve` uses the listening socket and its handlers use the TLS context.
  thread_ = std::thread([this] { serve(); });
}

InterceptingProxy::~InterceptingProxy() {
  // The order matters. Once the accepting thread is joined, no descriptor or handler is added.
  // Shutting the sockets down wakes handlers blocked in a read, and the lock is released before
  // joining them because they take it to record. Descriptors are closed only after that, so a
  // number cannot be reused under a running handler.
  stopping_ = true;
  thread_.join();
  {
    std::lock_guard lock(mu_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : handlers_) t.join();
  for (int fd : open_fds_) ::close(fd);
  ::close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::string InterceptingProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string InterceptingProxy::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void InterceptingProxy::serve() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The short timeout lets the loop see `stopping_` within about 50 ms when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard lock(mu_);
    open_fds_.push_back(fd);
    handlers_.emplace_back([this, fd] { handle(fd); });
  }
}

void InterceptingProxy::handle(int fd) {
  auto record = [this](const std::string& text) {
    std::lock_guard lock(mu_);
    received_ += text;
  };
  const std::string connect = read_head([fd](char* c, int n) { return static_cast<int>(::read(fd, c, n)); });
  record(connect);
  if (!connect.starts_with("CONNECT ")) {
    ::shutdown(fd, SHUT_RDWR);  // a plain request is answered by closing
    return;
  }
  const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (::write(fd, established.data(), established.size()) != static_cast<ssize_t>(established.size())) return;
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
  SSL_set_fd(ssl, fd);
  // A client that rejects the certificate breaks the handshake, so only its CONNECT head gets
  // recorded.
  if (SSL_accept(ssl) == 1) {
    while (true) {
      const std::string head = read_head([ssl](char* c, int n) { return SSL_read(ssl, c, n); });
      if (head.empty()) break;
      record(head);
      const bool credentials = has_authorization(head);
      if (!repositories_.empty()) {
        // The body is read even when the answer will be 401, or its bytes would be taken for the
        // next request's head.
        const std::string body = read_body(head, [ssl](char* c, int n) { return SSL_read(ssl, c, n); });
        const std::string answer = credentials || !asks_for_credentials(head)
                                       ? serve_repository(head, body)
                                       : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"GitHub\"\r\n"
                                         "Content-Length: 0\r\n\r\n";
        if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) <= 0) break;
        continue;
      }
      // The 401 leaves the connection open, so the client can repeat the request with credentials
      // on it; the 403 ends it.
      const std::string answer =
          credentials ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                      : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"GitHub\"\r\n"
                        "Content-Length: 0\r\n\r\n";
      SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      if (credentials) break;
    }
    SSL_shutdown(ssl);
  }
  // This leaves the descriptor open; the destructor closes it.
  SSL_free(ssl);
}

bool InterceptingProxy::asks_for_credentials(const std::string& head) const {
  const auto space = head.find(' ');
  const std::string target = space == std::string::npos ? "" : head.substr(space + 1);
  // The added slash keeps the match to whole path parts: "/acme/site.git" covers
  // "/acme/site.git/info/refs" but not "/acme/site.git2/info/refs".
  return std::any_of(private_paths_.begin(), private_paths_.end(),
                     [&](const std::string& path) { return target.starts_with(path + "/"); });
}

// git http-backend as a CGI program: the request in its environment and on
// its input, the answer's status and headers on the first lines of its output.
// Started as `git http-backend` starts it, with git's folder of programs
// named and first on PATH, without the git process in between.
std::string InterceptingProxy::serve_repository(const std::string& head, const std::string& body) const {
  const std::string request_line = head.substr(0, head.find("\r\n"));
  const auto space = request_line.find(' ');
  const std::string method = request_line.substr(0, space);
  // The target lies between the first and last space: "GET /a.git/info/refs?service=x HTTP/1.1"
  // gives the path "/a.git/info/refs" and the query "service=x".
  const std::string target = request_line.substr(space + 1, request_line.rfind(' ') - space - 1);
  const auto question = target.find('?');
  const std::string& programs = git_programs_folder();
  // A chunked body arrives here already joined, so its length is given as counted, not from the
  // request. Compression is left in place and passed on by name for the program to undo.
  const ChildResult cgi = run_child(
      {programs + "/git-http-backend"},
      {{"PATH", programs + ":/usr/bin:/bin"}, {"GIT_EXEC_PATH", programs}, {"GIT_PROJECT_ROOT", repositories_},
       {"GIT_HTTP_EXPORT_ALL", "1"},
       {"REQUEST_METHOD", method}, {"PATH_INFO", target.substr(0, question)},
       {"QUERY_STRING", question == std::string::npos ? "" : target.substr(question + 1)},
       {"CONTENT_TYPE", header_value(head, "content-type")}, {"CONTENT_LENGTH", std::to_string(body.size())},
       {"HTTP_CONTENT_ENCODING", header_value(head, "content-encoding")},
       {"GIT_PROTOCOL", header_value(head, "git-protocol")}},
      body);
  const auto end = cgi.out.find("\r\n\r\n");
  if (cgi.exit_code != 0 || end == std::string::npos)
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
  std::string status = "200 OK", headers;
  // `end` is the line break that closes the last header, so that header is still handled and the
  // next start, two past `end`, stops the loop.
  for (std::size_t start = 0; start < end;) {
    auto stop = cgi.out.find("\r\n", start);
    const std::string header = cgi.out.substr(start, stop - start);
    // CGI gives the status as a header, which becomes the status line: "Status: 404 Not Found"
    // gives "404 Not Found". Without one it stays 200.
    if (header.starts_with("Status:")) status = header.substr(header.find_first_not_of(' ', 7));
    else headers += header + "\r\n";
    start = stop + 2;
  }
  const std::string content = cgi.out.substr(end + 4);
  // The length tells the client where the answer ends, as the connection stays open for more
  // requests.
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
         content;
}

std::string basic_credentials(const std::string& user, const std::string& password) {
  const std::string plain = user + ":" + password;
  // Base64 turns every 3 bytes, or part of 3, into 4 characters, and the encoder adds a closing
  // NUL: 7 bytes need 12 + 1. The resize below drops the NUL.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  encoded.resize(static_cast<std::size_t>(n));
  return encoded;
}

}  // namespace plim::test
