// The processes the program can name by Finder type and signature: itself
// ('APPL', 'qVoR') and the desktop's file manager ('FNDR', 'MACS'), the
// process that owns org.freedesktop.FileManager1 on the session bus.
#pragma once

#include <cstdint>
#include <string>

#include "Toolbox/MacTypes.h"

namespace tb {

enum : OSErr { procNotFound = -600 };

// How many worker threads of this layer's own (reading folders ahead,
// listing archives ahead) suit the machine: one per processor the process
// may run on, beside the thread that waits for their work, at least 1 and
// at most `most`.
unsigned WorkerThreadsForThisMachine(unsigned most);

// A process: its place in the list (from 1) and its process id; {0, 0}
// (kNoProcess) stands before the first.
struct ProcessSerialNumber {
    uint32_t highLongOfPSN = 0;
    uint32_t lowLongOfPSN = 0;
};

struct ProcessInfoRec {
    uint32_t processInfoLength = 0;  // set by the caller
    unsigned char* processName = nullptr;  // a Str255 of the caller's, or none
    ProcessSerialNumber processNumber;
    OSType processType = 0;
    OSType processSignature = 0;
    std::string busName;  // the well-known bus name the process was found by, if any
};

// The process after `psn` in the list; procNotFound after the last.
OSErr GetNextProcess(ProcessSerialNumber& psn);
// What the list knows of `psn`; procNotFound when it is not in the list.
OSErr GetProcessInformation(const ProcessSerialNumber& psn, ProcessInfoRec& info);

// For tests: takes `name` on the session bus for this process, on a
// connection of its own (true when this process owns it now), and gives it up.
bool OwnBusNameForTests(const char* name);
void ReleaseBusNameForTests();

}  // namespace tb
