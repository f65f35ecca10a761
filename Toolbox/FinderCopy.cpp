// Copying and moving real items into a folder, through open folder
// descriptors so that nothing in or below the item is looked up by a path
// another program could swap for a link.
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "Toolbox/Finder.h"

namespace tb {

namespace {

// Owns one descriptor and closes it when the scope ends, so the many early returns below need no
// cleanup of their own. It cannot be copied, because two owners would close the same number twice,
// the second time perhaps after it had been given to another file. A negative number means nothing
// is owned.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A path that reaches `name` through the open folder `dirFD`: the folder is
// the one opened, whatever happens to its path meanwhile.
std::string AtPath(int dirFD, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(dirFD) + "/" + name;
}

// Carries the state of one FinderCopyItem call through the recursion of Copy. It only borrows
// `keepGoing` and `cancellable`, so both must outlive it.
struct Copier {
    const std::function<bool()>& keepGoing;
    GCancellable* cancellable;
    std::string message;
    gint64 lastAsked = 0;

    // Keeps the words of the first failure only: a later one still answers its own code but leaves
    // `message` alone.
    OSErr Fail(int err, const std::string& what) {
        if (message.empty()) message = what + ": " + std::strerror(err);
        return OSErrFromErrno(err);
    }
    // Takes over `error` and frees it, so its text is copied out first. Cancelling leaves
    // `message` empty, and a GIO code not listed here becomes ioErr.
    OSErr FromGError(GError* error) {
        OSErr err = ioErr;
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) err = userCanceledErr;
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS)) err = dupFNErr;
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE)) err = dskFulErr;
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)) err = afpAccessDenied;
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_READ_ONLY)) err = wPrErr;
        if (message.empty() && err != userCanceledErr) message = error->message;
        g_error_free(error);
        return err;
    }
    // Once `keepGoing` has said false the cancellable stays set, and later calls answer false
    // without asking again. An empty `keepGoing` means go on.
    bool Ask() {
        if (g_cancellable_is_cancelled(cancellable)) return false;
        if (keepGoing && !keepGoing()) {
            g_cancellable_cancel(cancellable);
            return false;
        }
        return true;
    }
    static void Progress(goffset, goffset, gpointer data) {
        auto* self = static_cast<Copier*>(data);
        const gint64 now = g_get_monotonic_time();
        // The clock counts microseconds, so 100000 is a tenth of a second: GIO may report far more
        // often, but the caller is asked about ten times a second at most. Progress cannot answer
        // GIO itself; Ask stops the running copy through the cancellable.
        if (now - self->lastAsked < 100000) return;
        self->lastAsked = now;
        self->Ask();
    }

    // A file, link or special node: GIO copies its bytes and metadata
    // without following a link at the end.
    OSErr CopyLeaf(int fromDir, const std::string& from, int toDir, const std::string& to) {
        GFile* source = g_file_new_for_path(AtPath(fromDir, from).c_str());
        GFile* target = g_file_new_for_path(AtPath(toDir, to).c_str());
        GError* error = nullptr;
        // Without G_FILE_COPY_OVERWRITE, GIO refuses a target that exists, and FromGError answers
        // dupFNErr.
        const gboolean ok =
            g_file_copy(source, target, GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS | G_FILE_COPY_ALL_METADATA),
                        cancellable, &Copier::Progress, this, &error);
        g_object_unref(source);
        g_object_unref(target);
        if (!ok) return FromGError(error);
        return noErr;
    }

    OSErr CopyFolderMetadata(int fromDir, const std::string& from, int toDir, const std::string& to) {
        GFile* source = g_file_new_for_path(AtPath(fromDir, from).c_str());
        GFile* target = g_file_new_for_path(AtPath(toDir, to).c_str());
        GError* error = nullptr;
        const gboolean ok = g_file_copy_attributes(
            source, target, GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS | G_FILE_COPY_ALL_METADATA), cancellable,
            &error);
        g_object_unref(source);
        g_object_unref(target);
        // A file system that keeps no owner or attribute is no reason to fail the copy.
        if (!ok) g_error_free(error);
        return noErr;
    }

    // Copies one node and, for a folder, everything below it by calling itself. It stops at the
    // first error and leaves the half-made tree standing; the caller takes it away with
    // RemoveMade.
    OSErr Copy(int fromDir, const std::string& from, int toDir, const std::string& to) {
        if (!Ask()) return userCanceledErr;
        struct stat st;
        if (fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno, from);
        if (!S_ISDIR(st.st_mode)) return CopyLeaf(fromDir, from, toDir, to);

        // The node may have been swapped since fstatat looked at it: O_NOFOLLOW and O_DIRECTORY
        // make the open fail then, instead of leading into a link's target.
        Fd folder(openat(fromDir, from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) return Fail(errno, from);
        // Mode 0700 lets the children be written even when the original folder is read-only, and
        // keeps other users out until the real mode is set at the end.
        if (mkdirat(toDir, to.c_str(), 0700) != 0) return Fail(errno, to);
        Fd made(openat(toDir, to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.get() < 0) return Fail(errno, to);

        // fdopendir takes over its descriptor and closedir closes it, so it gets a duplicate;
        // `folder` is still needed to reach the children.
        const int listFD = dup(folder.get());
        DIR* list = listFD >= 0 ? fdopendir(listFD) : nullptr;
        if (!list) {
            if (listFD >= 0) close(listFD);
            return Fail(errno, from);
        }
        // The names are collected and the stream closed before going down, so each level holds
        // just two descriptors, `folder` and `made`: three nested folders hold six.
        std::vector<std::string> names;
        while (struct dirent* e = readdir(list)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        }
        closedir(list);
        for (const std::string& name : names) {
            const OSErr err = Copy(folder.get(), name, made.get(), name);
            if (err != noErr) return err;
        }
        // This must come last: adding children changes the folder's modification time, and the
        // original's mode may forbid adding them.
        CopyFolderMetadata(fromDir, from, toDir, to);
        return noErr;
    }
};

// The process id separates programs and the atomic counter separates calls and threads within this
// one. Process 1234 gets a name ending in "-1234-1", then "-1234-2".
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".quorvane-copy-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "b" gives ".".
std::string ParentPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes away a half-made copy, never following a link out of it.
void RemoveMade(int dir, const std::string& name) {
    FSRef ref;
    if (FSPathMakeRef(AtPath(dir, name), ref) != noErr) return;
    FSNodeAt node;
    if (FSMakeNodeAt(ref, node) == noErr) FSDeleteTreeAt(node);
}

// Looks at the name itself, so a link that leads nowhere still counts as there.
bool Exists(int dir, const std::string& name) {
    struct stat st;
    return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

OSErr FinderCopyItem(const FSRef& item, const FSRef& folder, bool copy, const std::function<bool()>& keepGoing,
                     FinderCopyOutcome& outcome, const std::function<OSErr()>& makeRoom) {
    outcome = {};
    const std::string name = FSRefName(item);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return bdNamErr;
    // A folder copied into itself would copy its own copy until the disk is full.
    if (FinderFolderLiesIn(folder, item)) return badMovErr;
    Fd from(open(ParentPath(item.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd to(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Copier copier{keepGoing, g_cancellable_new(), {}, 0};
    struct Release {
        GCancellable* c;
        ~Release() { g_object_unref(c); }
    } release{copier.cancellable};
    if (from.get() < 0) {
        copier.Fail(errno, ParentPath(item.path));
        outcome.message = copier.message;
        return fnfErr;
    }
    if (to.get() < 0) {
        const OSErr err = copier.Fail(errno, folder.path);
        outcome.message = copier.message;
        if (err == fnfErr) return dirNFErr;
        return err;
    }
    // This is only an early answer that saves a useless copy. The name can still be taken later,
    // which RENAME_NOREPLACE catches at the moment of renaming.
    const bool taken = Exists(to.get(), name);
    if (taken && !makeRoom) return dupFNErr;
    const std::string sidecar = "._" + name;
    const bool hasSidecar = Exists(from.get(), sidecar);

    // The old item goes only once the new one is whole beside it.
    auto placeOver = [&](const std::string& temporary, bool movedHere) -> OSErr {
        const OSErr err = makeRoom();
        if (err == noErr && renameat2(to.get(), temporary.c_str(), to.get(), name.c_str(), RENAME_NOREPLACE) == 0)
            return noErr;
        const OSErr failed = err != noErr ? err : copier.Fail(errno, name);
        // An item that was moved here is the only one there is, so it goes back under its old
        // name; a copy can simply be deleted.
        if (movedHere) renameat2(to.get(), temporary.c_str(), from.get(), name.c_str(), RENAME_NOREPLACE);
        else RemoveMade(to.get(), temporary);
        return failed;
    };

    // The move goes to a temporary name first, so that a different file system shows up as EXDEV
    // before `makeRoom` has touched the old item. The code then falls through to the copy below
    // with the old item still in place.
    if (!copy && taken) {
        const std::string temporary = TemporaryName();
        if (renameat2(from.get(), name.c_str(), to.get(), temporary.c_str(), RENAME_NOREPLACE) == 0) {
            const OSErr err = placeOver(temporary, true);
            if (err != noErr) {
                outcome.message = copier.message;
                return err;
            }
            if (hasSidecar && !Exists(to.get(), sidecar))
                renameat2(from.get(), sidecar.c_str(), to.get(), sidecar.c_str(), RENAME_NOREPLACE);
            outcome.moved = true;
            outcome.made = FSRefChild(folder, name);
            return noErr;
        }
        if (errno != EXDEV) {
            const OSErr err = copier.Fail(errno, name);
            outcome.message = copier.message;
            return err;
        }
    } else if (!copy) {
        if (renameat2(from.get(), name.c_str(), to.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
            if (hasSidecar && !Exists(to.get(), sidecar))
                renameat2(from.get(), sidecar.c_str(), to.get(), sidecar.c_str(), RENAME_NOREPLACE);
            outcome.moved = true;
            outcome.made = FSRefChild(folder, name);
            return noErr;
        }
        if (errno != EXDEV) {
            const OSErr err = copier.Fail(errno, name);
            outcome.message = copier.message;
            return err;
        }
        // Another file system: copied, and the original stays, as file managers do.
    }

    const std::string temporary = TemporaryName();
    OSErr err = copier.Copy(from.get(), name, to.get(), temporary);
    // placeOver removes the temporary item itself when it fails, hence the return that skips the
    // RemoveMade below.
    if (err == noErr && taken) {
        err = placeOver(temporary, false);
        if (err != noErr) {
            outcome.message = copier.message;
            return err;
        }
    } else if (err == noErr &&
               renameat2(to.get(), temporary.c_str(), to.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
        err = copier.Fail(errno, name);
    }
    if (err != noErr) {
        RemoveMade(to.get(), temporary);
        outcome.message = copier.message;
        return err;
    }
    // The sidecar comes after the item and cannot fail it: if it cannot be copied or its name is
    // taken, the item still counts as done. A sidecar already in `folder` is kept.
    if (hasSidecar && !Exists(to.get(), sidecar)) {
        const std::string sideTemporary = TemporaryName();
        if (copier.Copy(from.get(), sidecar, to.get(), sideTemporary) != noErr ||
            renameat2(to.get(), sideTemporary.c_str(), to.get(), sidecar.c_str(), RENAME_NOREPLACE) != 0)
            RemoveMade(to.get(), sideTemporary);
    }
    outcome.made = FSRefChild(folder, name);
    return noErr;
}

namespace {

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool FinderFolderLiesIn(const FSRef& folder, const FSRef& item) {
    struct stat target;
    if (lstat(item.path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
    Fd at(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return false;
    struct stat here;
    if (fstat(at.get(), &here) != 0) return false;
    // Up through "..", which the file system answers, never through the path.
    for (int steps = 0; steps < 4096; ++steps) {
        // The folder itself is compared before its parents, so an item counts as lying in itself.
        // For the folder /a/b/c and the item /a, the nodes compared are c, b and then a, which
        // matches.
        if (SameNode(here, target)) return true;
        Fd up(openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        // At the root ".." leads back to the root, so meeting the same node twice means the top
        // was reached without finding the item.
        if (up.get() < 0 || fstat(up.get(), &above) != 0 || SameNode(above, here)) return false;
        here = above;
        // `up` closes its descriptor at the end of this round, so `at` needs a duplicate for the
        // next step.
        at.reset(dup(up.get()));
        if (at.get() < 0) return false;
    }
    return false;
}

bool FinderNameTakenBesides(const FSRef& folder, const std::string& name, const FSRef& item) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    Fd at(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return false;
    struct stat there, self;
    if (fstatat(at.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // When the item cannot be looked up there is nothing to match, and the name counts as taken.
    if (lstat(item.path.c_str(), &self) == 0 && SameNode(there, self)) return false;
    return true;
}

}  // namespace tb
