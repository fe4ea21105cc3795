/*
 * Creates a new file next to a given path, trying numbered names until one is not taken.
 */
#include "ops/temporary_file.h"

#include "core/messages.h"
#include "core/names.h"

platform::Status createTemporaryBeside(const std::string& path, platform::Handle& handle, std::string& temporary) {
    constexpr int attempts = 1000;
    static unsigned serial = 0;
    const std::string directory = path.substr(0, namePartStart(path));
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // The serial runs on across calls, so names already tried come round again only after
        // ZRVFFFFF.$$$ wraps to ZRV00000.$$$.
        temporary = directory + textf("ZRV%05X.$$$", serial++ & 0xFFFFF);
        const platform::Status status = platform::createNewFile(temporary, handle);
        // Only a taken name earns another try; success or any other failure ends the search at
        // once.
        if (status != platform::Status::exists) return status;
    }
    return platform::Status::exists;
}
