#pragma once
// Ctrl+C (SIGINT) and SIGTERM ask a running `tanks` or bot host to stop: the main loop ends
// at its next frame and the players leave their rooms cleanly instead of lingering there
// until the service's timeout.

namespace app {

// Installs the handlers (once; later calls do nothing).
void InstallStopSignals();
// True once a stop signal arrived.
bool StopRequested();

}  // namespace app
