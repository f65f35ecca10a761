// The program's entry point: the first start runs the application, a later
// one hands its command line to it.
#include "Sources/Initialization/initialization.h"
#include "Toolbox/AppleEvents.h"

int main(int argc, char** argv) { return tb::AERunApplication(argc, argv, RunApplication); }
