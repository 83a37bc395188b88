#pragma once
// Ties everything a running child started to the application. A killed
// application runs no code of its own, and what a child started lives on
// under init once the child is gone. So a small supervisor, forked before
// any thread exists, keeps the list of live children (each leads its own
// process group) the application tells it about over a pipe, and when the
// pipe closes (the application is gone, however it ended) it ends every
// listed child with all its descendants, also those that left its group.
//
// A descendant can be reached only while it still descends from the child:
// each child is therefore a child subreaper (orphans in its tree re-parent
// to it, not to init), and while a supervisor watches, the child carries no
// parent-death signal, which would end it, and cut its tree loose, before
// the supervisor could walk it. The child is the runner's keeper, which
// starts the program (proc.cpp): after a stop it stays until its whole tree
// has ended, so what forks away after its parent ended is still found.
#include <sys/types.h>

#include <chrono>
#include <set>

namespace plim {

// Forks the supervisor; called first thing in the desktop application's
// start, while the process has one thread. Without it (a test executable,
// or a fork that failed) the calls below do nothing.
void start_group_supervisor();

// A supervisor is running and reading the list.
bool supervisor_watching();

// The application's end of the list while a supervisor reads it, else -1.
// A started child writes its own entry there ("+{pid}\n", one write) before
// it runs anything, so no moment passes in which neither the supervisor nor
// a parent-death signal would end it with the application.
int supervisor_list_fd();

// A child's group started, and its child reaped.
void supervisor_watch(pid_t group);
void supervisor_forget(pid_t group);

// SIGKILL to every process of the groups and every descendant of theirs,
// found through /proc. Each is stopped first and the tree walked again until
// nothing new turns up, so nothing forks its way out between walk and kill.
void kill_process_trees(const std::set<pid_t>& groups);

// Ends a child's group so that what runs in it can clean up after itself
// (git removes its lock files): SIGTERM to the group and up to `grace` for
// it to end, while every descendant, those that left the group too, is
// kept track of; then SIGKILL to whatever is left of the group and every
// descendant. Returns once all of it has ended (up to another `grace` for
// a process the kernel holds).
void end_process_tree(pid_t group, std::chrono::milliseconds grace);

}  // namespace plim
