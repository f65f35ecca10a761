// The hold-back counters of drag and drop and of queued drops. Letting go
// more often than holding back is a fault of the caller and ends the program.
#include "Sources/DragAndDrop/dragAndDrop.h"

#include <cstdio>
#include <cstdlib>

uint16_t g_ddDragAndDropDisabled = 0;
uint16_t g_daDragActionsDisabled = 0;

namespace {

void Release(uint16_t& counter, const char* message) {
    if (counter == 0) {
        std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, message);
        std::abort();
    }
    --counter;
}

}  // namespace

void DDDisableDragAndDrop() { ++g_ddDragAndDropDisabled; }

void DDEnableDragAndDrop() { Release(g_ddDragAndDropDisabled, "Drag and Drop Disabled count less than zero!"); }

void DADisablePendingDragActions() { ++g_daDragActionsDisabled; }

void DAEnablePendingDragActions() { Release(g_daDragActionsDisabled, "Drag Action Disabled count less than zero!"); }

bool DAAreDragActionsEnabled() { return g_daDragActionsDisabled == 0; }
