#include "SameFile.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace brelvanto {

namespace {

namespace fs = std::filesystem;

// Where a file written at Path lands: the writer writes through a link at Path into its
// target, whether or not the target exists yet.
fs::path Destination(const std::string& Path) {
    std::error_code Error;
    fs::path Place = fs::absolute(Path, Error);
    if (Error) {
        return fs::path(Path).lexically_normal();
    }
    // Links to links end somewhere; a loop is left as it stands after as many hops as the
    // system itself follows.
    for (int Hop = 0; Hop < 40 && fs::is_symlink(fs::symlink_status(Place, Error)); ++Hop) {
        const fs::path Target = fs::read_symlink(Place, Error);
        if (Error) {
            break;
        }
        Place = Target.is_absolute() ? Target : Place.parent_path() / Target;
    }
    const fs::path Resolved = fs::weakly_canonical(Place, Error);
    return Error ? Place.lexically_normal() : Resolved;
}

} // namespace

bool NameTheSameFile(const std::string& First, const std::string& Second) {
    struct stat FirstInfo {};
    struct stat SecondInfo {};
    if (stat(First.c_str(), &FirstInfo) == 0 && stat(Second.c_str(), &SecondInfo) == 0) {
        return FirstInfo.st_dev == SecondInfo.st_dev && FirstInfo.st_ino == SecondInfo.st_ino;
    }
    return Destination(First) == Destination(Second);
}

} // namespace brelvanto
