#pragma once
// The one JSON type of the native side. Objects keep the order their keys
// were inserted in, so every record goes out with its keys as written.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace plim {

using Json = nlohmann::ordered_json;

// The text, or null when there is none.
inline Json nullable(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace plim
