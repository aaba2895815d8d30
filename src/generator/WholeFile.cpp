#include "WholeFile.h"

#include "FileError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelvanto {

namespace {

[[noreturn]] void ThrowCannotCreate(const std::string& Path, int Error) {
    std::string Reason = std::strerror(Error);
    while (!Reason.empty() && (Reason.back() == '.' || Reason.back() == ' ')) {
        Reason.pop_back();
    }
    throw TFileError("Cannot create file \"" + Path + "\". " + Reason);
}

std::string DirectoryOf(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Follows symbolic links at Path so that the file they lead to is the one replaced, and the
// links themselves stay as they are. A dangling link leads to the file it names.
std::string ResolveLinks(const std::string& Path) {
    std::string Current = Path;
    for (int Hops = 0; Hops < 40; ++Hops) {
        struct stat Info {};
        if (lstat(Current.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) {
            return Current;
        }
        char Target[PATH_MAX];
        const ssize_t Length = readlink(Current.c_str(), Target, sizeof Target - 1);
        if (Length < 0) {
            return Current;
        }
        const std::string Next(Target, static_cast<size_t>(Length));
        Current = (!Next.empty() && Next.front() == '/') ? Next : DirectoryOf(Current) + "/" + Next;
    }
    ThrowCannotCreate(Path, ELOOP);
}

mode_t ModeForNewFile() {
    const mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

bool WriteAll(int Fd, const std::string& Bytes) {
    const char* Data = Bytes.data();
    size_t Left = Bytes.size();
    while (Left > 0) {
        const ssize_t Written = write(Fd, Data, Left);
        if (Written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        Data += Written;
        Left -= static_cast<size_t>(Written);
    }
    return true;
}

void WriteIntoDevice(const std::string& Path, const std::string& Bytes) {
    const int Fd = open(Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        ThrowCannotCreate(Path, errno);
    }
    const bool Ok = WriteAll(Fd, Bytes);
    if (!(close(Fd) == 0 && Ok)) {
        throw TFileError(kStreamWriteError);
    }
}

// Mode is the new file's permissions, or -1 for those the umask gives a new file and the old
// file's own when one is replaced.
void WriteWhole(const std::string& Path, const std::string& Bytes, int Mode) {
    if (Path.empty()) {
        ThrowCannotCreate(Path, ENOENT);
    }
    if (Path.back() == '/') {
        ThrowCannotCreate(Path, EISDIR);
    }
    // What is at Path, following links: the checks opening the file itself would make (a
    // folder there, or a file we may not write) refuse the save before anything is touched.
    struct stat Existing {};
    const bool Replacing = stat(Path.c_str(), &Existing) == 0;
    if (Replacing) {
        if (S_ISDIR(Existing.st_mode)) {
            ThrowCannotCreate(Path, EISDIR);
        }
        // A device or pipe (/dev/null, /dev/stdout) is written into as it is: renaming a file
        // over it would replace the device node itself.
        if (!S_ISREG(Existing.st_mode)) {
            WriteIntoDevice(Path, Bytes);
            return;
        }
        if (access(Path.c_str(), W_OK) != 0) {
            ThrowCannotCreate(Path, errno);
        }
    } else if (errno != ENOENT) {
        ThrowCannotCreate(Path, errno);
    }
    const std::string Target = ResolveLinks(Path);

    std::string Temporary = DirectoryOf(Target) + "/.brelvanto-XXXXXX";
    const int Fd = mkstemp(Temporary.data());
    if (Fd < 0) {
        ThrowCannotCreate(Path, errno);
    }
    const mode_t NewMode = Mode >= 0     ? static_cast<mode_t>(Mode)
                           : Replacing ? (Existing.st_mode & 07777)
                                       : ModeForNewFile();
    bool Ok = fchmod(Fd, NewMode) == 0;
    if (Ok && Replacing) {
        // Only root may give the file away; for anyone else this keeps their own ownership.
        (void)!fchown(Fd, Existing.st_uid, Existing.st_gid);
    }
    Ok = Ok && WriteAll(Fd, Bytes) && fsync(Fd) == 0;
    Ok = (close(Fd) == 0) && Ok;
    Ok = Ok && rename(Temporary.c_str(), Target.c_str()) == 0;
    if (!Ok) {
        unlink(Temporary.c_str());
        throw TFileError(kStreamWriteError);
    }
    const int Dir = open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY);
    if (Dir >= 0) {
        fsync(Dir);
        close(Dir);
    }
}

} // namespace

void WriteWholeFile(const std::string& Path, const std::string& Bytes) {
    WriteWhole(Path, Bytes, -1);
}

void WriteWholePrivateFile(const std::string& Path, const std::string& Bytes) {
    WriteWhole(Path, Bytes, 0600);
}

} // namespace brelvanto
