#pragma once

// Stops and starts the test session's sound server (scripts/test-sound-server.sh), for tests of
// a server that goes away in the middle of a recording. Started again, it has its usual devices;
// anything else a test loaded into it is gone.

namespace TestSoundServer {

// Each waits until the server is down or answering; true when the script succeeded.
bool stop();
bool start();

} // namespace TestSoundServer
