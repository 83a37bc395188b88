#pragma once
// The build settings compiled into this executable. Their source is written
// on every build by cmake/build_settings.cmake from the environment and the
// front end's .env files, and rewritten only when a value changes.
namespace plim::generated {
extern const char* const BACKEND_DOMAIN;    // PLIM_BACKEND_DOMAIN: the backend's parent domain
extern const char* const BACKEND_URL;       // BUILD_SUPABASE_URL; empty: no backend, no update feed
extern const char* const UPDATER_PUBKEY;    // PLIM_UPDATER_PUBKEY; empty: every package is refused
extern const char* const GITHUB_CLIENT_ID;  // TR_GITHUB_CLIENT_ID; empty: GitHub sign-in is off
extern const char* const FX_URL;            // PLIM_FX_URL: the exchange-rate service's origin
}  // namespace plim::generated
