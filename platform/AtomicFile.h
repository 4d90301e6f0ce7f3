#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qb {

// Replaces the file at `path` with `content` so that a crash at any moment
// leaves either the old or the new file, never a half-written one: the bytes
// go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the target. `mode` applies to a new file; an
// existing file keeps its permission bits unless `forceMode` is set.
// Throws qb::Exception with the system's message on failure.
void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode = 0644,
                         bool forceMode = false);

// Reads a whole file. Returns false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& content);

}  // namespace qb
