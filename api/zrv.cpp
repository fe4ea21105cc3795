// The C interface: every call's failures become the caller's error record here, and nothing
// thrown inside passes this boundary.
#include "include/zrv.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/api_error.h"
#include "api/archive_reader.h"
#include "api/extraction.h"
#include "api/member_reader.h"
#include "api/update_session.h"
#include "platform/file.h"

// The handle behind the C interface's pointer. It is made with new in openArchive and must go back
// through zrv_close, which deletes it.
struct zrv_archive {
    ArchiveReader reader;
};

struct zrv_stream {
    MemberReader reader;
};

struct zrv_update {
    UpdateSession session;
};

namespace {

// Makes a failure that carries nothing but a code, for errors that did not start as an ApiError,
// and gives back recordError's own result.
int recordCode(int code, zrv_error* error) {
    ApiError failure;
    failure.code = code;
    return recordError(failure, error);
}

// Runs body, which gives the call's result; a failure gives failed, recorded in error.
template <typename Result, typename Body>
Result guarded(zrv_error* error, Result failed, Body body) {
    // Cleared before the body runs, so that a call that succeeds leaves no failure of an earlier
    // call in the caller's record.
    clearError(error);
    try {
        return body();
    } catch (const ApiError& failure) {
        recordError(failure, error);
    } catch (const std::bad_alloc&) {
        recordCode(ZRV_ERR_MEMORY, error);
    } catch (...) {
        // Whatever else was thrown, such as a std::filesystem error, ends here as an internal
        // error. Without this an exception would unwind into C code.
        recordCode(ZRV_ERR_INTERNAL, error);
    }
    return failed;
}

// Throws on null, so it may be called only inside a body run by guarded.
void require(const void* pointer) {
    if (!pointer) failWith(ZRV_ERR_ARGUMENT, "");
}

// The checked way to a member for the calls that take an index. With 3 members, index 3 fails and
// the text "3" goes into the failure. The reference points into the archive's own list and is good
// only while the archive is open.
const MemberEntry& memberAt(const zrv_archive* archive, size_t index) {
    require(archive);
    const auto& members = archive->reader.members();
    if (index >= members.size()) failWith(ZRV_ERR_NO_MEMBER, std::to_string(index));
    return members[index];
}

zrv_archive* openArchive(platform::Handle handle, std::string path, unsigned flags) {
    return new zrv_archive{ArchiveReader(handle, std::move(path), (flags & ZRV_OPEN_SALVAGE) != 0)};
}

}  // namespace

extern "C" {

const char* zrv_version(void) { return "1.14"; }

// The texts are literals, which the caller must not free. ZRV_ERR_INTERNAL has no case of its own
// and shares the default with codes unknown here.
const char* zrv_code_text(int code) {
    switch (code) {
    case ZRV_OK: return "no error";
    case ZRV_ERR_OPEN: return "cannot open the archive";
    case ZRV_ERR_READ: return "read error";
    case ZRV_ERR_NOT_ARCHIVE: return "not an archive";
    case ZRV_ERR_DAMAGED: return "damaged header";
    case ZRV_ERR_TRUNCATED: return "archive cut short";
    case ZRV_ERR_CRC: return "CRC mismatch";
    case ZRV_ERR_METHOD: return "unknown method";
    case ZRV_ERR_NO_MEMBER: return "no such member";
    case ZRV_ERR_ARGUMENT: return "invalid argument";
    case ZRV_ERR_MEMORY: return "out of memory";
    case ZRV_ERR_WRITE: return "write error";
    case ZRV_ERR_FAILED: return "operation failed";
    default: return "internal error";
    }
}

zrv_archive* zrv_open(const char* path, unsigned flags, zrv_error* error) {
    return guarded<zrv_archive*>(error, nullptr, [&] {
        require(path);
        const std::string hostPath = path;
        platform::Handle handle = platform::noHandle;
        if (platform::openFile(platform::HostPath{hostPath}, platform::OpenMode::read, handle) != platform::Status::ok)
            failWith(ZRV_ERR_OPEN, hostPath);
        return openArchive(handle, hostPath, flags);
    });
}

zrv_archive* zrv_open_fd(int fd, unsigned flags, zrv_error* error) {
    return guarded<zrv_archive*>(error, nullptr, [&] {
        platform::Handle handle = platform::noHandle;
        // A negative fd is refused before it reaches duplicateHandle. The archive is opened on the
        // duplicate, so fd itself stays the caller's to close.
        if (fd < 0 || platform::duplicateHandle(fd, handle) != platform::Status::ok) failWith(ZRV_ERR_OPEN, "");
        return openArchive(handle, "", flags);
    });
}

// Null is allowed, since delete does nothing with it.
void zrv_close(zrv_archive* archive) { delete archive; }

// There is no error record here, so a null archive is reported through the result, in the place of
// the damage code. A caller that wants only the code may pass a null offset.
int zrv_damage(const zrv_archive* archive, int64_t* offset) {
    if (!archive) return ZRV_ERR_ARGUMENT;
    if (offset) *offset = archive->reader.damageOffset();
    return archive->reader.damageCode();
}

// Null gives 0, the same answer as an archive without members.
size_t zrv_member_count(const zrv_archive* archive) { return archive ? archive->reader.members().size() : 0; }

int zrv_member_info(const zrv_archive* archive, size_t index, zrv_member* member, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(member);
        const MemberEntry& entry = memberAt(archive, index);
        const MemberHeader& header = entry.header;
        const std::string_view stored = storedNameOf(header);
        member->raw_name = reinterpret_cast<const unsigned char*>(stored.data());
        // The length must go with raw_name, because a string_view promises no terminating zero.
        member->raw_name_length = stored.size();
        // A pointer into the archive's own entry, not a copy: it must not be used after zrv_close.
        member->name = entry.name.c_str();
        member->original_size = header.originalSize();
        member->packed_size = header.packedSize();
        // The header's method is five bytes without a terminator, so the zero is added as the
        // sixth to make a C string.
        std::memcpy(member->method, header.method().data(), 5);
        member->method[5] = '\0';
        member->has_crc = header.hasCrc();
        // A missing CRC reads as 0, which can also be a real CRC; has_crc tells the two apart.
        member->crc = header.hasCrc() ? header.crc() : 0;
        member->dos_date = header.date();
        member->dos_time = header.time();
        member->attributes = header.attributes();
        member->header_offset = entry.headerOffset;
        member->data_offset = entry.dataOffset;
        return 0;
    });
}

int zrv_find(const zrv_archive* archive, const char* name, size_t* index, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(archive);
        require(name);
        require(index);
        const auto& members = archive->reader.members();
        for (size_t i = 0; i < members.size(); ++i) {
            // Names are compared byte for byte, case included. Where several members share a name,
            // the first in archive order is found.
            if (members[i].name == name) {
                *index = i;
                return 0;
            }
        }
        // This throws, so the body needs no return after it, and *index is left as the caller had
        // it.
        failWith(ZRV_ERR_NO_MEMBER, name);
    });
}

zrv_stream* zrv_stream_open(zrv_archive* archive, size_t index, zrv_error* error) {
    return guarded<zrv_stream*>(error, nullptr, [&] {
        const MemberEntry& member = memberAt(archive, index);
        return new zrv_stream{MemberReader(archive->reader, member)};
    });
}

long long zrv_stream_read(zrv_stream* stream, void* buffer, size_t count, zrv_error* error) {
    // The failure value also fixes the result type: -1LL makes it long long, while a plain -1
    // would make it int and cut large counts.
    return guarded(error, -1LL, [&] {
        require(stream);
        // A null buffer is allowed when nothing is asked for.
        if (count > 0) require(buffer);
        return static_cast<long long>(stream->reader.read(static_cast<uint8_t*>(buffer), count));
    });
}

void zrv_stream_close(zrv_stream* stream) { delete stream; }

int zrv_test_member(zrv_archive* archive, size_t index, zrv_error* error) {
    return guarded(error, -1, [&] {
        const MemberEntry& member = memberAt(archive, index);
        MemberReader(archive->reader, member, true).readToEnd();
        return 0;
    });
}

// Stops at the first member that fails. With five members and the third bad, *failed becomes 2 and
// the last two are not read. A null archive is refused before the loop and leaves *failed
// untouched.
int zrv_test(zrv_archive* archive, size_t* failed, zrv_error* error) {
    if (!archive) return recordCode(ZRV_ERR_ARGUMENT, error);
    const size_t count = archive->reader.members().size();
    for (size_t i = 0; i < count; ++i) {
        if (zrv_test_member(archive, i, error) != 0) {
            if (failed) *failed = i;
            // The error record is already filled by zrv_test_member, so it must not be cleared or
            // written again on this path.
            return -1;
        }
    }
    // Needed for an archive without members, where the loop makes no call that would clear the
    // record.
    clearError(error);
    return 0;
}

int zrv_extract(zrv_archive* archive, const char* directory, const char* const* names, size_t name_count,
                const zrv_extract_options* options, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(archive);
        const zrv_extract_options defaults{ZRV_OVERWRITE_NEVER, 0, nullptr, nullptr};
        // Null names count as an empty list whatever name_count says, so a stray count is never
        // used to read through the null pointer. Null options mean never overwriting.
        return extractInto(archive->reader, directory, names, names ? name_count : 0, options ? *options : defaults);
    });
}

zrv_update* zrv_update_open(const char* path, unsigned flags, zrv_error* error) {
    return guarded<zrv_update*>(error, nullptr, [&] {
        require(path);
        // UpdateSession can be neither copied nor moved. This compiles because the temporary is
        // built directly in the member, so the session must stay a plain temporary in these
        // braces.
        return new zrv_update{UpdateSession(path, (flags & ZRV_UPDATE_REPLACE) != 0)};
    });
}

int zrv_update_add_file(zrv_update* update, const char* path, const char* name, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(update);
        require(path);
        // name is passed on unchecked because null is a valid value for it: the member is then
        // named by its path.
        update->session.addFile(path, name);
        return 0;
    });
}

int zrv_update_add_bytes(zrv_update* update, const char* name, const void* data, size_t size, uint16_t dos_date,
                         uint16_t dos_time, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(update);
        require(name);
        if (size > 0) require(data);
        // DosStamp takes the time first and the date second, the reverse of this function's
        // parameters. Both are 16 bits wide, so the compiler would not notice a swap.
        update->session.addBytes(name, data, size, platform::DosStamp{dos_time, dos_date});
        return 0;
    });
}

int zrv_update_remove(zrv_update* update, const char* name, zrv_error* error) {
    return guarded(error, -1, [&] {
        require(update);
        require(name);
        update->session.remove(name);
        return 0;
    });
}

int zrv_update_commit(zrv_update* update, unsigned threads, zrv_error* error) {
    // The commit uses up the handle whether it succeeds or fails, so the caller must not pass it
    // to zrv_update_discard afterwards. The owner stands outside the guarded body, so the session
    // lives until the result and the error record are made.
    const std::unique_ptr<zrv_update> owned(update);
    return guarded(error, -1, [&] {
        require(update);
        update->session.commit(threads);
        return 0;
    });
}

// Ends an update without a commit: the session's destructor removes the staging directory. It is
// only for handles not yet given to zrv_update_commit.
void zrv_update_discard(zrv_update* update) { delete update; }

}  // extern "C"
