#pragma once
// Every command family registers its rows here; this is the one list of them.
#include "dispatcher.hpp"

namespace plim {

CommandTable build_command_table();

}  // namespace plim
