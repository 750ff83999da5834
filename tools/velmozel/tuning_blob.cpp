/*
 * Reads a whole tuning blob into memory and turns down one whose byte count does not fit in 32
 * bits.
 */
#include "tuning_blob.h"

#include <limits>

#include "file_io.h"

namespace velmozel_tool {

bool LoadTuningBlob(const std::string& path, std::string& bytes, std::string& error) {
    if (!ReadFile(path, bytes, error)) return false;
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = path + ": a tuning blob holds at most 4 GiB";
        return false;
    }
    return true;
}

}  // namespace velmozel_tool
