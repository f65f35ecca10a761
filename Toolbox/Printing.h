// Page formats and print settings, and their flattened form for documents.
// Stand-in for the printing system's session objects: GtkPageSetup and
// GtkPrintSettings, flattened to key-file text and read back from it.
#pragma once

#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

namespace tb {

struct PMPageFormat;
struct PMPrintSettings;

// Results of the printing calls.
enum : OSStatus {
    kPMNoError = 0,
    kPMGeneralError = -30870,
    kPMInvalidParameter = paramErr,
    kPMOutOfMemory = memFullErr,
};

// A printing session brackets the calls below; nothing needs opening here.
OSStatus PMBegin();
OSStatus PMEnd();

// New objects (empty until given their defaults) and their release; release of null does nothing.
OSStatus PMNewPageFormat(PMPageFormat*& out);
OSStatus PMNewPrintSettings(PMPrintSettings*& out);
void PMRelease(PMPageFormat* format);
void PMRelease(PMPrintSettings* settings);

// The defaults: the locale's default paper in portrait; one copy.
OSStatus PMDefaultPageFormat(PMPageFormat* format);
OSStatus PMDefaultPrintSettings(PMPrintSettings* settings);

// The flattened form: a new Handle of key-file text (the same settings give the same bytes).
OSStatus PMFlattenPageFormat(const PMPageFormat* format, Handle& flat);
OSStatus PMFlattenPrintSettings(const PMPrintSettings* settings, Handle& flat);

// A new object from flattened bytes; kPMInvalidParameter (and null) when the
// bytes are not a flattened object of this kind.
OSStatus PMUnflattenPageFormat(Handle flat, PMPageFormat*& out);
OSStatus PMUnflattenPrintSettings(Handle flat, PMPrintSettings*& out);

// Checks that an object can be used; an error when it cannot (the caller then gives it its defaults).
OSStatus PMValidatePageFormat(PMPageFormat* format, bool* changed);
OSStatus PMValidatePrintSettings(PMPrintSettings* settings, bool* changed);

}  // namespace tb
