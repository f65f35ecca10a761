#include "tests/support/SessionBus.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "Toolbox/Finder.h"
#include "Toolbox/Processes.h"

namespace qvtest {

namespace {

// One daemon for the whole test program, ended when the program ends: a bus
// that went away under a connection the desktop libraries keep to it would
// end the program at the next turn of the event loop.
struct Daemon {
    pid_t pid = 0;
    std::string address;
};

void EndDaemon();

const Daemon& TheDaemon() {
    static Daemon daemon = [] {
        Daemon d;
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {0};
        long pid = 0;
        if (out && std::fgets(address, sizeof address, out) && std::fscanf(out, "%ld", &pid) == 1) d.pid = pid_t(pid);
        if (out) pclose(out);
        d.address = address;
        if (!d.address.empty() && d.address.back() == '\n') d.address.pop_back();
        if (d.pid > 0) std::atexit(EndDaemon);
        return d;
    }();
    return daemon;
}

void EndDaemon() {
    if (TheDaemon().pid > 0) kill(TheDaemon().pid, SIGTERM);
}

}  // namespace

void PrivateSessionBus::SetUp() {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = old != nullptr;
    if (old) savedAddress_ = old;
    const Daemon& daemon = TheDaemon();
    if (daemon.pid <= 0) GTEST_SKIP() << "no dbus-daemon to run a session bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address.c_str(), 1);
}

void PrivateSessionBus::TearDown() {
    tb::StopFileManagerRecorderForTests();
    tb::ReleaseBusNameForTests();
    if (hadAddress_) setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace qvtest
