// zrv_update: the changes to an archive staged until the commit, which is the program's own a
// (ops/update.cpp over the rewrite of ops/rewrite.cpp) of them: the archive's name holds the
// old or the new archive at every instant, with the update's lock and its leftover rules.
//
// Each file to add stands in a private staging directory under its stored name, a symbolic
// link to the caller's file or a file of the caller's bytes, so that the program collects it
// there as it would collect the caller's own file under that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/reporter.h"
#include "plan/collect.h"
#include "platform/file.h"

class UpdateSession {
public:
    // The archive at hostPath, read for its members when it exists; with replacing, every one
    // of them is left out. Throws ApiError.
    UpdateSession(std::string hostPath, bool replacing);
    ~UpdateSession();  // the staging directory goes
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // name: the member's name (UTF-8, "/" or "\"), for a file by default its path as given.
    void addFile(const std::string& hostPath, const char* name);
    void addBytes(const std::string& name, const void* data, std::size_t size, platform::DosStamp stamp);
    // A member staged or in the archive: ZRV_ERR_NO_MEMBER when there is none of that name.
    void remove(const std::string& name);
    // The update, with threads as ZRV_THREADS (0 for its default); nothing staged leaves the
    // archive as it is.
    void commit(unsigned threads);

private:
    struct Staged {
        platform::DosStamp stamp;
        uint64_t size = 0;
        std::string source;  // the caller's file, or empty for bytes
    };
    struct OldMember {
        std::string name;    // UTF-8 with "/"
        std::string stored;  // as the header holds it
    };

    std::string storedNameOf(const std::string& name, uint64_t size) const;
    std::filesystem::path stagedPath(const std::string& stored) const;
    std::filesystem::path stage(const std::string& stored);
    void runCommit(Reporter& reporter, unsigned threads, CollectionRecord& collection);

    const std::string archivePath_;
    std::vector<OldMember> oldMembers_;
    std::filesystem::path staging_;
    std::map<std::string, Staged> added_;  // by stored name
    std::set<std::string> dropped_;        // old members' stored names
};
