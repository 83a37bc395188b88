// Seams of the live desktop journey's executable, built only into it: its
// front end talks to a stand-in backend on 127.0.0.1 (PLIM_JOURNEY_BACKEND_URL,
// fixed at build time), and folder dialogs are answered from the environment
// so WebDriver never has to reach a GTK window.
#include "shell/extras.hpp"

#include <cstdlib>

namespace plim::shell {

namespace {

// The policy with `source` added to its connect-src directive.
std::string with_connect_source(std::string csp, const std::string& source) {
  const std::string directive = "connect-src ";
  const std::size_t at = csp.find(directive);
  if (at == std::string::npos) return csp + "; " + directive + source;
  csp.insert(at + directive.size(), source + " ");
  return csp;
}

}  // namespace

void add_journey_hooks(ShellHooks& hooks) {
  hooks.on_app_context = [](AppContext& context) {
    context.csp = with_connect_source(context.csp, PLIM_JOURNEY_BACKEND_URL);
  };
  hooks.answer_dialog = [](const DialogOptions& options) -> std::optional<DialogAnswer> {
    const char* pick = std::getenv("PLIM_JOURNEY_PICK");
    if (!options.directory || pick == nullptr) return std::nullopt;
    return DialogAnswer{std::vector<std::string>{pick}};
  };
}

}  // namespace plim::shell
