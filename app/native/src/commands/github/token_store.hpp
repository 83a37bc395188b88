#pragma once
// Where the GitHub token lives on this machine: one secret per GitHub login
// in the desktop's Secret Service (over libsecret). There is no file
// fallback: without a Secret Service nothing is stored at all.
#include "commands/proc/proc.hpp"

#include <memory>
#include <optional>
#include <string>

namespace plim {

inline constexpr const char* KEYCHAIN_SERVICE = "com.tolvaran.plim";

struct TokenStoreFailure {
  bool opened = false;  // false: the Secret Service itself could not be reached
  std::string reason;   // the service's own text
};

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The login's token, or nothing when no secret is stored for it.
  virtual Expected<std::optional<std::string>, TokenStoreFailure> find(const std::string& login) = 0;
  // Creates the secret or replaces its value.
  virtual std::optional<TokenStoreFailure> store(const std::string& login, const std::string& token) = 0;
  // Removes the secret; one that is missing counts as removed.
  virtual std::optional<TokenStoreFailure> remove(const std::string& login) = 0;
};

enum class SecretCollection {
  Default,  // the user's default keyring: what the application writes
  Session,  // in memory until logout: what tests write (a fresh headless keyring has no other)
};

std::unique_ptr<TokenStore> make_secret_service_store(SecretCollection collection);

// The application's store (default collection), made on first use.
TokenStore& app_token_store();

}  // namespace plim
