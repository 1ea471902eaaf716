#pragma once

#include <cstddef>
#include <optional>
#include <sys/resource.h>

namespace pellacor::platform {

// What the process sets for itself as it starts, before any thread, and what
// the programs it starts get back. A program that other processes reach can
// run short of descriptors, and one whose output goes into a pipe can find the
// pipe closed; neither may end it.
struct ProcessSetUp {
    ProcessSetUp() = delete;

    // A write to a pipe or socket nobody reads any more fails (EPIPE) instead
    // of ending the process. 0, or the system's error number.
    static int ignoreBrokenPipes();

    // Raises the soft limit on open descriptors to the hard one and keeps the
    // limit found, which the programs this process starts get back: many
    // expect the usual one, as select() cannot watch a descriptor above 1023.
    // 0, or the system's error number.
    static int raiseDescriptorLimit();

    // How many descriptors numbered from 3 (past standard input, output and
    // error) up to `below` are open: at start, those the process inherited.
    // Only these take numbers a new descriptor could get under a limit of
    // `below`; one numbered above it takes none. Needs no free descriptor.
    static std::size_t descriptorsOpenBelow(rlim_t below);

    // The soft limit on the process's address space; nothing when there is none.
    static std::optional<rlim_t> addressSpaceLimit();

    // Threads allocate from the one arena the process started with, rather
    // than each reserving address space for arenas of their own (64 MiB at a
    // time, with the system's allocator): under a bounded address space
    // those reservations, not what the program holds, run out first. Before
    // any thread. False when the allocator does not take it.
    static bool shareAllocatorArena();

    // In a new process between fork and exec: the soft limit this process
    // started with (nothing when it was never raised). Makes system calls
    // only, so it may run in the child of a process with threads.
    static void restoreDescriptorLimit() noexcept;
};

} // namespace pellacor::platform
