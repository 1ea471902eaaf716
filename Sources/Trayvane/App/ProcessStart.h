#pragma once

#include <sys/resource.h>

namespace pellacor::app {

// Fewer descriptors than this and the program cannot even start on the
// desktop: it needs some twenty while idle (the display's connection, the
// event loops' wake-ups, the socket, the lock), and room beyond them for the
// other processes' connections and the files it reads and writes. It is
// what the limit leaves beside the standard streams and the descriptors the
// program started with: those it inherited take numbers it would have.
inline constexpr rlim_t workableDescriptorLimit = 64;

// Other processes reach the program, so it can run short of descriptors, and
// its output may go into a pipe that closes (`pellacor 2>&1 | head`): neither
// may end it. Before any thread; the programs it starts get both back. Says
// on standard error what could not be set up, and goes on; false, once said
// on standard error and in the log, when the descriptor limit, less the
// descriptors the process started with, is too low for the program to work,
// and it should end.
bool setUpProcess();

} // namespace pellacor::app
