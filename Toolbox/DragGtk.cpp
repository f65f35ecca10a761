// Drags on GTK 3: windows as drop targets, the drag a press starts, the
// private rows target, the direct save of X11 file managers, and other
// applications' text/uri-list.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Toolbox/DragInternal.h"
#include "Toolbox/Volumes.h"

namespace tb {

namespace drag {

std::vector<std::string> MountedVolumeRoots() {
    std::vector<std::string> roots;
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    for (int n = 1; FSGetVolumeInfoByIndex(n, volume, info) == noErr; ++n)
        if (info.root.IsValid()) roots.push_back(info.root.path);
    return roots;
}

void ReleasePlatform(DragRef drag) {
    if (drag->image) cairo_surface_destroy(static_cast<cairo_surface_t*>(drag->image));
    drag->image = nullptr;
}

void MakeWindowDropTarget(WindowRef) {}
void EndWindowDropTarget(WindowRef) {}

}  // namespace drag

std::vector<FSRef> DragPathsFromURIList(const std::string& uriList) {
    std::vector<FSRef> out;
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    for (gchar** u = uris; u && *u; ++u) {
        gchar* scheme = g_uri_parse_scheme(*u);
        const bool isFile = scheme && g_ascii_strcasecmp(scheme, "file") == 0;
        g_free(scheme);
        if (!isFile) continue;
        GError* error = nullptr;
        gchar* hostname = nullptr;
        gchar* path = g_filename_from_uri(*u, &hostname, &error);
        // Another machine's path names nothing here.
        const bool local = !hostname || !*hostname || g_strcmp0(hostname, "localhost") == 0 ||
                           g_strcmp0(hostname, g_get_host_name()) == 0;
        struct stat st;
        FSRef ref;
        if (path && local && lstat(path, &st) == 0 && FSPathMakeRef(path, ref) == noErr) out.push_back(ref);
        if (error) g_error_free(error);
        g_free(hostname);
        g_free(path);
    }
    g_strfreev(uris);
    return out;
}

}  // namespace tb
