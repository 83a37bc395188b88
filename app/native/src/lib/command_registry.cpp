#include "command_registry.hpp"

namespace plim {

CommandTable build_command_table() {
  CommandTable table;
  // Each family adds its commands as their bodies are built.
  return table;
}

}  // namespace plim
