// Saves what the display shows as a PNG: screenshot FILE.png (uses $DISPLAY).
#include <cstdio>

#include "Toolbox/Windows.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot FILE.png\n");
        return 2;
    }
    return tb::SaveScreenToPNG(argv[1]) ? 0 : 1;
}
