#pragma once

namespace pellacor::app {

// Other processes reach the program, so it can run short of descriptors, and
// its output may go into a pipe that closes (`pellacor 2>&1 | head`): neither
// may end it. Before any thread; the programs it starts get both back. Says
// on standard error what could not be set up, and goes on.
void setUpProcess();

} // namespace pellacor::app
