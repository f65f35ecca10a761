/*
 * Registers a small shell script as the default application for a fixed list of content types,
 * then reads back what it was launched with. The constructor writes the script, its desktop entry
 * and the defaults file; each launch appends a line to a log, which Launches parses afresh on
 * every call. Launched programs run on their own, so tests use WaitForLaunches to let the log
 * catch up.
 */
#include "tests/support/LaunchRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qvtest {

namespace {

// Accepts only an absolute path. An unset or relative value becomes empty, which leaves the
// recorder not ready.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? v : "";
}

void MakeFolders(const std::string& path) {
    // Makes each parent in turn, for "/a/b" first "/a" and then "/a/b". The search starts at 1 to
    // skip the root slash, and a folder that already exists is no obstacle.
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

}  // namespace

// One list for every test, so that a program running many tests sees one
// desktop entry however often it is written.
const char* const kRecordedTypes[] = {"text/plain", "application/x-shellscript", "application/x-executable",
                                      "application/x-desktop", "application/zip", "application/octet-stream",
                                      "inode/directory"};

LaunchRecorder::LaunchRecorder() {
    const std::vector<std::string> contentTypes(std::begin(kRecordedTypes), std::end(kRecordedTypes));
    const std::string config = Env("XDG_CONFIG_HOME"), data = Env("XDG_DATA_HOME"), runtime = Env("XDG_RUNTIME_DIR");
    // Leaves before anything is written; mimeapps_ is then still empty, so the destructor removes
    // nothing.
    if (config.empty() || data.empty() || runtime.empty()) return;
    log_ = runtime + "/quorvane-tests-launches.log";
    // Empties the log, so launches recorded for an earlier test are not counted.
    std::ofstream(log_, std::ios::trunc).flush();
    const std::string script = data + "/quorvane-tests/recorder.sh";
    MakeFolders(data + "/quorvane-tests");
    MakeFolders(data + "/applications");
    MakeFolders(config);
    // "$*" joins the arguments with spaces into one line, which Launches splits again at white
    // space.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log_ << "'\n";
    chmod(script.c_str(), 0755);
    std::ofstream desktop(data + "/applications/quorvane-test-recorder.desktop");
    // %F hands over all files of a launch at once, so several files still make one line in the
    // log.
    desktop << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script << " %F\nMimeType=";
    for (const std::string& type : contentTypes) desktop << type << ";";
    desktop << "\n";
    desktop.close();
    mimeapps_ = config + "/mimeapps.list";
    std::ofstream apps(mimeapps_);
    apps << "[Default Applications]\n";
    for (const std::string& type : contentTypes) apps << type << "=quorvane-test-recorder.desktop\n";
    ready_ = true;
}

LaunchRecorder::~LaunchRecorder() {
    // Runs before lock_ is released, as members are destroyed after this body. Only the defaults
    // file goes; the script, desktop entry and log stay.
    if (!mimeapps_.empty()) unlink(mimeapps_.c_str());
}

std::vector<std::vector<std::string>> LaunchRecorder::Launches() const {
    std::vector<std::vector<std::string>> launches;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> uris;
        for (std::string uri; words >> uri;) uris.push_back(uri);
        launches.push_back(uris);
    }
    return launches;
}

std::vector<std::vector<std::string>> LaunchRecorder::WaitForLaunches(size_t count) const {
    // At most 3,000 waits of 10 ms, about 30 seconds. After that the result may hold fewer than
    // `count` launches, so callers have to check its size.
    for (int i = 0; i < 3000 && Launches().size() < count; ++i) usleep(10000);
    return Launches();
}

}  // namespace qvtest
