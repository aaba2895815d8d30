#pragma once

#include <string>

namespace brelvanto {

// Writes Bytes to Path whole or not at all: the bytes go to a temporary file in the same
// folder, are flushed to disk and the temporary file is renamed over Path. A new file gets the
// permissions the umask gives; a replaced file keeps its mode (and, where allowed, its owner);
// a symbolic link at Path keeps pointing where it did and its target gets the content. A device
// or pipe at Path (say /dev/stdout) is not replaced but written into directly.
// Throws TFileError with "Cannot create file "<Path>". <reason>" when the file cannot be
// created or replaced, and with "Stream write error" when writing, flushing or renaming fails.
// On failure what was at Path is left as it was and no temporary file remains.
void WriteWholeFile(const std::string& Path, const std::string& Bytes);

// The same for a file that holds a secret: it gets mode 0600 (read and write for its owner
// alone), whether it is new or replaces one, and never exists with more. A device at Path is
// written into as it is.
void WriteWholePrivateFile(const std::string& Path, const std::string& Bytes);

} // namespace brelvanto
