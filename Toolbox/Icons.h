// Item kinds and icons: Mac type and creator codes and name extensions mapped
// to desktop content types, their descriptions, and icons from the icon
// theme. Stands in for Launch Services' kind texts and Icon Services.
#pragma once

#include <string>

#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// The content type of an item: its type and creator through a table of
// common Mac types first, else its name extension (UTF-8, without the dot;
// empty for none). Empty when neither says anything.
std::string ContentTypeForTypeInfo(OSType type, OSType creator, const std::string& extension);

// LSCopyKindStringForTypeInfo: the desktop's description of what the type,
// creator and extension stand for, UTF-8; false when nothing is known.
bool CopyKindStringForTypeInfo(OSType type, OSType creator, const std::string& extension, std::string& kind);

// An icon: a shared, reference-counted image of the icon theme, the same
// object for every item of one content type.
struct Icon;
using IconRef = Icon*;

// GetIconRefFromTypeInfo: the icon of a content type found as above; null
// when the type and extension say nothing or the theme has no such icon.
IconRef GetIconRefFromTypeInfo(OSType creator, OSType type, const std::string& extension);
// GetIconRef(kOnSystemDisk, creator, type): the system's icons of creator
// 'macs' ('fldr', 'docu', 'APPL', 'hdsk', 'flpy', 'cddr', 'rmov', 'srvr') and
// 'ddsk' 'rohd' (a disk image), and the buttons' 'goup' (up a level) and
// 'popd' (a popup's triangle); null for any other.
IconRef GetIconRef(OSType creator, OSType type);
// An icon of the program's own images ("lock", "archive", "triangle_open"
// ...), from the bundle; null when the bundle lacks it.
IconRef GetBundleIcon(const char* name);
// A new reference to the same icon; null stays null.
IconRef AcquireIconRef(IconRef icon);
// Gives up one reference; the icon goes with the last.
void ReleaseIconRef(IconRef icon);

// PlotIconRefInContext alignments and transforms.
enum : int16_t {
    kAlignNone = 0,
    kAlignAbsoluteCenter = 5,
};
enum : int16_t {
    kTransformNone = 0,
    kTransformDisabled = 1,
    kTransformSelected = 0x4000,
};
// Draws the icon into the rectangle (y down): scaled to fit, centred when
// aligned, greyed when disabled, darkened when selected, and tinted in
// `labelColour` when one is given. paramErr for a null icon.
OSErr PlotIconRefInContext(CGContextRef c, const CGRect& rect, int16_t alignment, int16_t transform,
                           const RGBColor* labelColour, IconRef icon);

}  // namespace tb
