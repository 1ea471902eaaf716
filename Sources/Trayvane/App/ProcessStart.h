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

// An address space smaller than this and the program cannot start: the
// libraries it maps, a stack for each of its threads and its heap take some
// 220 MiB, and threads and windows it opens later take more. Within a bound
// at least this large its threads share the allocator's arena, whose own
// reservations would otherwise fill the space.
inline constexpr rlim_t workableAddressSpace = rlim_t{512} * 1024 * 1024;

// Other processes reach the program, so it can run short of descriptors, and
// its output may go into a pipe that closes (`pellacor 2>&1 | head`): neither
// may end it. Before any thread; the programs it starts get both back. Says
// on standard error what could not be set up, and goes on; false, once said
// on standard error and in the log, when the descriptor limit, less the
// descriptors the process started with, or the address space is too small
// for the program to work, and it should end. From then on, memory that
// cannot be had (an allocation refused, a thread that cannot be started)
// ends the process with status 1 and a line saying so, wherever it is met.
bool setUpProcess();

} // namespace pellacor::app
