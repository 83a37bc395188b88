#pragma once
// Ties every child's whole process group to the application. A parent-death
// signal ends only the child itself; what the child started lives on under
// init once the application is killed, and a killed application runs no
// code of its own. So a small supervisor, forked before any thread exists,
// keeps the list of live groups the application tells it about over a pipe,
// and when the pipe closes (the application is gone, however it ended) it
// kills every group still on the list.
#include <sys/types.h>

namespace plim {

// Forks the supervisor; called first thing in the desktop application's
// start, while the process has one thread. Without it (a test executable,
// or a fork that failed) the calls below do nothing.
void start_group_supervisor();

// A child's group started, and its child reaped.
void supervisor_watch(pid_t group);
void supervisor_forget(pid_t group);

}  // namespace plim
