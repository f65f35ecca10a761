// What the Toolbox's GUI areas (Events, Windows, Controls, Menus,
// AppleEvents) share among themselves; nothing outside Toolbox/ includes it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "Toolbox/Events.h"

namespace tb {

struct EventHandler {
    EventHandlerProcPtr proc = nullptr;
    std::vector<EventTypeSpec> types;
    void* userData = nullptr;
    EventTarget* target = nullptr;  // null once removed
};

struct EventTarget : std::enable_shared_from_this<EventTarget> {
    std::vector<std::shared_ptr<EventHandler>> stack;  // oldest first
    StandardHandlerProc standard = nullptr;
    void* owner = nullptr;
    bool dead = false;  // its window is gone: nothing runs on it any more
};

namespace gui {

// GTK is set up once, on first use; false without a display.
bool EnsureGtk();

std::shared_ptr<EventTarget> NewEventTarget(StandardHandlerProc standard, void* owner);
// Drops the target's handlers; events sent to it afterwards are not handled.
void KillEventTarget(EventTarget* target);

// Real or simulated user input happened now (idle timers start counting again).
void NoteUserInput(uint16_t modifiers, bool buttonDown);
// Removes the queued records that name `window` (it is being disposed).
void RemoveQueuedEventsFor(WindowRef window);

uint16_t ModifiersFromGdk(guint state);
// A key pressed and released as the keyboard delivers them to `widget`'s
// window (a GDK key value and modifier state): tests type with it.
void SendKeyToWidget(GtkWidget* widget, uint32_t keyval, GdkModifierType state);
// The Mac Roman character code and key code of a GDK key.
void KeyCodesFromGdk(const GdkEventKey* key, uint32_t& charCode, uint32_t& keyCode);

// UTF-8 from a length-prefixed Mac Roman string, and back (cut to 255).
std::string PToUTF8(const unsigned char* p);
void UTF8ToP(const std::string& s, unsigned char* out);

// Windows: the widgets Controls and Menus place things in.
GtkWidget* ContentWidget(WindowRef window);  // a GtkLayout, content-local coordinates
GtkWidget* ToplevelWidget(WindowRef window);
// The window whose content is being drawn just now, or null.
WindowRef DrawingWindow();

// Controls: releases the controls of a window that is being disposed.
void DisposeControlsOf(WindowRef window);

// Menus: a GtkMenuBar showing the menu model; it follows every change until destroyed.
GtkWidget* NewMenuBarWidget();

}  // namespace gui
}  // namespace tb
