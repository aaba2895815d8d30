/*
 * Gives a test a folder of its own for as long as a TScratchFolder lives, and helpers that read
 * and write whole files byte for byte.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>

namespace brelvanto::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "brelvanto-XXXXXX");
        // mkdtemp overwrites the X characters in place, so Pattern holds the real name only after
        // this call.
        if (mkdtemp(Pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a scratch folder under " << Pattern;
        }
        Path_ = Pattern;
    }
    ~TScratchFolder() {
        // The overload with an error code reports failure without throwing, as an exception must
        // not leave a destructor.
        std::error_code Ignored;
        std::filesystem::remove_all(Path_, Ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return Path_; }
    std::string operator/(const std::string& Name) const { return Path_ + "/" + Name; }

private:
    std::string Path_;
};

inline std::string ReadBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

} // namespace brelvanto::test
