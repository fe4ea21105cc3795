// libzrv for C++: RAII handles over include/zrv.h, and zrv::Error, which carries the error
// record, thrown where a C call failed. Header only; the threading rules are zrv.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zrv.h"

namespace zrv {

class Error : public std::runtime_error {
public:
    explicit Error(const zrv_error& record) : std::runtime_error(record.message), record_(record) {}
    int code() const { return record_.code; }
    const zrv_error& record() const { return record_; }

private:
    zrv_error record_;
};

using Member = zrv_member;

// One member's bytes, read in pieces; the last read fails with Error on a CRC mismatch or a
// member cut short.
class Stream {
public:
    explicit Stream(zrv_stream* stream) : stream_(stream) {}
    // Up to count bytes, 0 at the end.
    std::size_t read(void* buffer, std::size_t count) {
        zrv_error error;
        const long long got = zrv_stream_read(stream_.get(), buffer, count, &error);
        if (got < 0) throw Error(error);
        return static_cast<std::size_t>(got);
    }
    std::vector<uint8_t> readAll() {
        std::vector<uint8_t> bytes;
        uint8_t chunk[1 << 16];
        while (std::size_t got = read(chunk, sizeof chunk)) bytes.insert(bytes.end(), chunk, chunk + got);
        return bytes;
    }

private:
    struct Closer {
        void operator()(zrv_stream* stream) const { zrv_stream_close(stream); }
    };
    std::unique_ptr<zrv_stream, Closer> stream_;
};

class Archive {
public:
    explicit Archive(const std::string& path, unsigned flags = 0) : archive_(check(zrv_open(path.c_str(), flags, &error_))) {}
    // fd stays the caller's.
    explicit Archive(int fd, unsigned flags = 0) : archive_(check(zrv_open_fd(fd, flags, &error_))) {}

    std::size_t size() const { return zrv_member_count(archive_.get()); }
    Member member(std::size_t index) const {
        Member member;
        zrv_error error;
        if (zrv_member_info(archive_.get(), index, &member, &error) != 0) throw Error(error);
        return member;
    }
    std::size_t find(const std::string& name) const {
        std::size_t index = 0;
        zrv_error error;
        if (zrv_find(archive_.get(), name.c_str(), &index, &error) != 0) throw Error(error);
        return index;
    }
    // ZRV_OK, or where the walk met damage (see zrv_damage).
    int damage(int64_t* offset = nullptr) const { return zrv_damage(archive_.get(), offset); }
    Stream open(std::size_t index) const {
        zrv_error error;
        zrv_stream* stream = zrv_stream_open(archive_.get(), index, &error);
        if (!stream) throw Error(error);
        return Stream(stream);
    }
    std::vector<uint8_t> read(std::size_t index) const { return open(index).readAll(); }
    void test(std::size_t index) const {
        zrv_error error;
        if (zrv_test_member(archive_.get(), index, &error) != 0) throw Error(error);
    }

private:
    zrv_archive* check(zrv_archive* archive) {
        if (!archive) throw Error(error_);
        return archive;
    }
    struct Closer {
        void operator()(zrv_archive* archive) const { zrv_close(archive); }
    };
    zrv_error error_{};
    std::unique_ptr<zrv_archive, Closer> archive_;
};

}  // namespace zrv
