/*
 * Keeps one secret per login in the Secret Service through libsecret's blocking calls. Each
 * operation connects through open, builds an attribute table from the login, makes its call and
 * releases what it holds before it looks at the error. The store object remembers only which
 * collection to write to, so every operation connects afresh and reports its own failure.
 */
#include "token_store.hpp"

#include <libsecret/secret.h>

namespace plim {

namespace {

const SecretSchema* token_schema() {
  // Static because libsecret receives a pointer to it. With SECRET_SCHEMA_NONE the schema name
  // takes part in matching, so renaming it would leave stored secrets unfound. The null entry ends
  // the attribute list.
  static const SecretSchema schema = {
      "com.tolvaran.plim.GithubToken",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes ownership of the error, so a caller must not read or free it afterwards. Null is accepted
// and yields the fallback text.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "no reason given";
  if (error) g_error_free(error);
  return text;
}

// The attributes naming one login's secret; the table owns nothing.
GHashTable* attributes_for(const std::string& login) {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(KEYCHAIN_SERVICE));
  // Borrowed from login, which must outlive the table; callers drop the table before they return.
  g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(login.c_str()));
  return table;
}

class SecretServiceStore : public TokenStore {
 public:
  explicit SecretServiceStore(SecretCollection collection) : collection_(collection) {}

  Expected<std::optional<std::string>, TokenStoreFailure> find(const std::string& login) override {
    SecretService* service = nullptr;
    if (auto failure = open(&service)) return *failure;
    GHashTable* attrs = attributes_for(login);
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(service, token_schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    g_object_unref(service);
    // True here means the service was reached and the lookup itself failed.
    if (error) return TokenStoreFailure{true, take_message(error)};
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The bytes belong to value, so they are copied before the unref. The explicit length keeps
    // any embedded zero byte.
    std::string token(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return std::optional<std::string>(std::move(token));
  }

  std::optional<TokenStoreFailure> store(const std::string& login, const std::string& token) override {
    SecretService* service = nullptr;
    if (auto failure = open(&service)) return failure;
    GHashTable* attrs = attributes_for(login);
    SecretValue* value = secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain");
    const std::string label = "GitHub token for " + login;
    GError* error = nullptr;
    secret_service_store_sync(service, token_schema(), attrs,
                              collection_ == SecretCollection::Session ? SECRET_COLLECTION_SESSION
                                                                       : SECRET_COLLECTION_DEFAULT,
                              label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    g_object_unref(service);
    if (error) return TokenStoreFailure{true, take_message(error)};
    return std::nullopt;
  }

  std::optional<TokenStoreFailure> remove(const std::string& login) override {
    SecretService* service = nullptr;
    if (auto failure = open(&service)) return failure;
    GHashTable* attrs = attributes_for(login);
    GError* error = nullptr;
    // False without an error: nothing matched, which counts as removed.
    secret_service_clear_sync(service, token_schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    g_object_unref(service);
    if (error) return TokenStoreFailure{true, take_message(error)};
    return std::nullopt;
  }

 private:
  // On success the caller owns one reference in *service and must unref it. On failure *service is
  // null and nothing is left to release, which lets callers return at once.
  std::optional<TokenStoreFailure> open(SecretService** service) {
    GError* error = nullptr;
    *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error || !*service) {
      if (*service) g_object_unref(*service);
      *service = nullptr;
      return TokenStoreFailure{false, take_message(error)};
    }
    return std::nullopt;
  }

  // Read only by store; find and remove match by attributes alone.
  SecretCollection collection_;
};

}  // namespace

std::unique_ptr<TokenStore> make_secret_service_store(SecretCollection collection) {
  return std::make_unique<SecretServiceStore>(collection);
}

TokenStore& app_token_store() {
  // Built once, on the first call, without contacting the service; the reference stays valid until
  // static destruction.
  static std::unique_ptr<TokenStore> store = make_secret_service_store(SecretCollection::Default);
  return *store;
}

}  // namespace plim
