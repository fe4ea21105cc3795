/* libzrv: reading .ZRV archives from C.
 *
 * Opaque handles, an error record filled by the call that failed, and nothing thrown: every
 * function that can fail returns a null handle or -1 and, given a zrv_error, says why there.
 *
 * Threads: one zrv_archive serves any number of threads at once, for every call but
 * zrv_close, which must come after all of them (and after every stream of it is closed). Each
 * zrv_stream has its own coder and its own reading position in the file, and belongs to one
 * thread at a time. The error record is the caller's own: give each thread its own.
 *
 * A member of a packed method is decoded whole when its stream opens, into memory up to
 * ZRV_STREAM_MEMORY_BOUND bytes and beyond that into an unnamed scratch file in $TMPDIR (or
 * /tmp); a stored member is read from the archive piece by piece.
 */
#ifndef ZRV_H
#define ZRV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZRV_VERSION_MAJOR 1
#define ZRV_VERSION_MINOR 14
#define ZRV_STREAM_MEMORY_BOUND (16u << 20)

/* What went wrong. */
typedef enum zrv_code {
    ZRV_OK = 0,
    ZRV_ERR_OPEN = 1,        /* the file could not be opened or is no regular file (errno) */
    ZRV_ERR_READ = 2,        /* a read of the archive, or of a scratch file, failed (errno) */
    ZRV_ERR_NOT_ARCHIVE = 3, /* no member header in the first 2048 bytes (empty files too) */
    ZRV_ERR_DAMAGED = 4,     /* bytes that are no header where a header should stand */
    ZRV_ERR_TRUNCATED = 5,   /* the archive ends inside a header or inside a member's data */
    ZRV_ERR_CRC = 6,         /* a member's bytes do not give the CRC its header holds */
    ZRV_ERR_METHOD = 7,      /* a member of a method that cannot be decoded here */
    ZRV_ERR_NO_MEMBER = 8,   /* no member of that index or name */
    ZRV_ERR_ARGUMENT = 9,    /* a null handle or pointer where one is needed */
    ZRV_ERR_MEMORY = 10,     /* no memory, or no scratch file, for decoding */
    ZRV_ERR_INTERNAL = 11,   /* anything else: a fault of the library */
    ZRV_ERR_WRITE = 12,      /* a file could not be written: a write error or a full disk */
    ZRV_ERR_FAILED = 13      /* the operation failed as a run of zrv would: see fatal_error */
} zrv_code;

/* The error record. subject is the archive's path ("" when opened by descriptor) or the
 * member's name as UTF-8; message is one line in English. */
typedef struct zrv_error {
    int code;          /* a zrv_code */
    int sys_errno;     /* the host's errno for ZRV_ERR_OPEN and ZRV_ERR_READ, else 0 */
    int fatal_error;   /* the zrv program's FatalError number for the same failure, else 0 */
    int64_t offset;    /* where in the archive, or -1 */
    char subject[1024];
    char message[256];
} zrv_error;

typedef struct zrv_archive zrv_archive;
typedef struct zrv_stream zrv_stream;

/* Open flags. */
#define ZRV_OPEN_SALVAGE 1u /* past damage, search on for the next header, as --salvage does */

/* The library's version, e.g. "1.14". */
const char* zrv_version(void);
/* The English name of a code, e.g. "CRC mismatch". */
const char* zrv_code_text(int code);

/* An archive, or a self-extracting file: its first header is looked for in its first 2048
 * bytes, as the program looks for it. The open walks all headers; damage does not fail it
 * (see zrv_damage). zrv_open_fd takes a copy of fd: the caller keeps and closes its own. */
zrv_archive* zrv_open(const char* path, unsigned flags, zrv_error* error);
zrv_archive* zrv_open_fd(int fd, unsigned flags, zrv_error* error);
void zrv_close(zrv_archive* archive);

/* Where the walk met damage: ZRV_OK for a sound archive, else ZRV_ERR_DAMAGED,
 * ZRV_ERR_TRUNCATED or ZRV_ERR_READ, with its offset. Without ZRV_OPEN_SALVAGE the walk
 * stopped there; with it, this is the first place it searched on from. */
int zrv_damage(const zrv_archive* archive, int64_t* offset);

/* A member's facts as its header holds them; the pointers stay valid until zrv_close. */
typedef struct zrv_member {
    const unsigned char* raw_name; /* the stored name, code page 866 with "\" separators */
    size_t raw_name_length;
    const char* name;              /* the same as UTF-8 with "/" separators, NUL-terminated */
    uint32_t original_size;
    uint32_t packed_size;
    char method[6];                /* e.g. "-zv1-", NUL-terminated */
    int has_crc;                   /* headers of the older form carry no CRC */
    uint16_t crc;                  /* CRC-16 of the original bytes, when has_crc */
    uint16_t dos_date;
    uint16_t dos_time;
    uint16_t attributes;           /* the DOS attribute word */
    int64_t header_offset;
    int64_t data_offset;
} zrv_member;

size_t zrv_member_count(const zrv_archive* archive);
int zrv_member_info(const zrv_archive* archive, size_t index, zrv_member* member, zrv_error* error);
/* The index of the first member whose UTF-8 name (with "/") is name. */
int zrv_find(const zrv_archive* archive, const char* name, size_t* index, zrv_error* error);

/* A member's original bytes. zrv_stream_read gives up to count bytes, 0 at the end, -1 on
 * failure. The CRC is checked when the last byte has been read: a mismatch fails the read
 * that reaches the end with ZRV_ERR_CRC, after the bytes before it have been given; a
 * member cut short fails so with ZRV_ERR_TRUNCATED. */
zrv_stream* zrv_stream_open(zrv_archive* archive, size_t index, zrv_error* error);
long long zrv_stream_read(zrv_stream* stream, void* buffer, size_t count, zrv_error* error);
void zrv_stream_close(zrv_stream* stream);

/* Decodes a member and checks it, keeping nothing: 0 when it is sound. */
int zrv_test_member(zrv_archive* archive, size_t index, zrv_error* error);
/* Tests every member in order, up to the first that fails (its index in *failed, if given). */
int zrv_test(zrv_archive* archive, size_t* failed, zrv_error* error);

/* Extraction, as zrv e -x does it, by the program's own code and with its safety rules, which
 * nothing turns off: nothing is written outside the target directory, no symbolic link below it
 * is followed, a file is linked in under its name only when it is complete, and a damaged
 * member never replaces a file that stands there (it is kept beside it, under a new name).
 * Missing directories are made; nothing is printed and nothing asked. One extraction or update
 * runs at a time in the process: calls from other threads wait for it. */

/* What became of a member. */
typedef enum zrv_outcome {
    ZRV_EXTRACTED = 0,
    ZRV_DAMAGED = 1,              /* cut short or failed its CRC; a file there was kept */
    ZRV_SKIPPED_UNSAFE_NAME = 2,  /* its name reaches outside the target, or through a link */
    ZRV_SKIPPED_METHOD = 3,       /* a method that cannot be decoded here */
    ZRV_SKIPPED_CANNOT_CREATE = 4,/* its file could not be made (a directory has its name) */
    ZRV_SKIPPED_READ_ONLY = 5,    /* a read-only file of other attributes stands there */
    ZRV_SKIPPED_EXISTING = 6      /* a file stands there that the overwrite policy keeps */
} zrv_outcome;

/* The overwrite policy for a file that stands where a member goes. */
typedef enum zrv_overwrite {
    ZRV_OVERWRITE_NEVER = 0,
    ZRV_OVERWRITE_IF_OLDER = 1,   /* replaced when its time is older than the member's */
    ZRV_OVERWRITE_ALWAYS = 2
} zrv_overwrite;

/* Told of each member taken, in the archive's order: its stored name as UTF-8 with "/", the
 * path of its file ("" when it has none), a zrv_outcome. */
typedef void (*zrv_member_callback)(void* context, const char* name, const char* path, int outcome);

typedef struct zrv_extract_options {
    int overwrite;                  /* a zrv_overwrite */
    unsigned threads;               /* helper threads and all, as ZRV_THREADS; 0: its default */
    zrv_member_callback on_member;  /* or NULL */
    void* context;
} zrv_extract_options;

/* Extracts the members named (UTF-8 names with "/", as zrv_member.name), or every member when
 * names is NULL, into directory, keeping their stored directories. options NULL: never
 * overwrite, the default threads, no callback. 0 when every member taken was extracted, 1 when
 * any was skipped or damaged, -1 on failure (a name not in the archive is ZRV_ERR_NO_MEMBER,
 * before anything is written). The archive must have been opened by path. */
int zrv_extract(zrv_archive* archive, const char* directory, const char* const* names, size_t name_count,
                const zrv_extract_options* options, zrv_error* error);

/* Writing: an update of an archive, new or existing, staged until it is committed. The commit
 * is the program's own a of what was staged: the new archive holds the bytes that zrv a -x
 * writes for the same files, and the archive's name holds the old or the new archive at every
 * instant, a kill included; it waits for another update of the archive, and refuses (leaving
 * the archive as it was) where an interrupted update left its files. A failed commit leaves
 * the archive as it was. Names are UTF-8 with "/" (or "\"), stored as zrv stores them: in
 * upper case, without a drive or a leading "/"; a member of a name staged again is replaced,
 * and an added member replaces an old one of its name. */
typedef struct zrv_update zrv_update;

/* Update flags. */
#define ZRV_UPDATE_REPLACE 1u /* every old member is left out: the archive holds only what is added */

/* An update of the archive at path: an existing file must be a sound archive. */
zrv_update* zrv_update_open(const char* path, unsigned flags, zrv_error* error);
/* The file at path (followed if a link), as the member name, or NULL for its path as given.
 * Its bytes are read at the commit. */
int zrv_update_add_file(zrv_update* update, const char* path, const char* name, zrv_error* error);
/* size bytes as the member name, with the DOS date and time given. */
int zrv_update_add_bytes(zrv_update* update, const char* name, const void* data, size_t size, uint16_t dos_date,
                         uint16_t dos_time, zrv_error* error);
/* Leaves out the old members of that name and drops a staged one: ZRV_ERR_NO_MEMBER when
 * there is neither. */
int zrv_update_remove(zrv_update* update, const char* name, zrv_error* error);
/* Writes the update (threads as in zrv_extract_options) and frees the handle, whatever the
 * result. Nothing staged leaves the archive as it is; every member left out, none added,
 * leaves no archive file. */
int zrv_update_commit(zrv_update* update, unsigned threads, zrv_error* error);
/* Frees the handle; the archive stays as it is. */
void zrv_update_discard(zrv_update* update);

#ifdef __cplusplus
}
#endif

#endif
