#pragma once
// The desktop application's start-up: the shell, its plug-in services, the
// set-up hook and the dispatcher, then the event loop. Does not return.
namespace plim {

[[noreturn]] void run(int argc, char** argv);

}  // namespace plim
