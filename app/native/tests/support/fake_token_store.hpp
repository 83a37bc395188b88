/*
 * Keeps tokens in a map by login and counts a call before looking at `failure`, so a call told to
 * fail still shows in `calls()`. One mutex covers the map, the failure and the counters within
 * these methods; a test that touches the public fields while another thread uses the store must
 * lock `mu` itself.
 */
#pragma once
// A token store in memory that counts its calls and can be told to fail.
#include "commands/github/token_store.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace plim::test {

class FakeTokenStore : public TokenStore {
 public:
  Expected<std::optional<std::string>, TokenStoreFailure> find(const std::string& login) override {
    std::lock_guard lock(mu);
    ++finds;
    if (failure) return *failure;
    auto it = tokens.find(login);
    // An unknown login is a success that holds no token, unlike the failure above.
    if (it == tokens.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  std::optional<TokenStoreFailure> store(const std::string& login, const std::string& token) override {
    std::lock_guard lock(mu);
    ++stores;
    if (failure) return failure;
    tokens[login] = token;
    return std::nullopt;
  }
  std::optional<TokenStoreFailure> remove(const std::string& login) override {
    std::lock_guard lock(mu);
    ++removes;
    if (failure) return failure;
    tokens.erase(login);
    return std::nullopt;
  }
  int calls() {
    std::lock_guard lock(mu);
    return finds + stores + removes;
  }

  std::mutex mu;
  std::map<std::string, std::string> tokens;
  std::optional<TokenStoreFailure> failure;
  int finds = 0, stores = 0, removes = 0;
};

}  // namespace plim::test
