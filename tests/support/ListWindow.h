// A catalog list ready to draw: a window record of a given size with the
// default columns, a catalog built from disk specs, sorted by name, every
// disk open, the row caches built.
#pragma once

#include <vector>

#include "tests/support/CatalogBuilder.h"

namespace qvtest {

class ListWindow {
public:
    ListWindow(int width, int height);
    ~ListWindow();
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    CatalogWindowInfo* info() { return b.info(); }
    VolumeHandle AddOpenDisk(const DiskSpec& disk);
    // Sorts, counts the lines and rebuilds both row caches from line 0.
    void Rebuild();
    // The cached row of the upper pane showing `path` of volume v (1-based), 0 for none.
    int16_t RowOf(VolumeHandle v, const std::string& path);

    CatalogBuilder b;
};

}  // namespace qvtest
