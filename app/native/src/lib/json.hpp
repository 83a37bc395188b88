#pragma once
// The one JSON type of the native side. Objects keep the order their keys
// were inserted in, so every record goes out with its keys as written.
#include <nlohmann/json.hpp>

namespace plim {

using Json = nlohmann::ordered_json;

}  // namespace plim
