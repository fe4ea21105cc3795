"""The C interface of libzrv (include/zrv.h) through ctypes.

ctypes lets go of the interpreter lock for the length of every call, so threads that read one
archive decode their members at the same time.
"""
import ctypes
import os

_LIBRARY = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)), "libzrv.so"))

OK = 0
ERR_OPEN = 1
ERR_READ = 2
ERR_NOT_ARCHIVE = 3
ERR_DAMAGED = 4
ERR_TRUNCATED = 5
ERR_CRC = 6
ERR_METHOD = 7
ERR_NO_MEMBER = 8
ERR_MEMORY = 10
ERR_WRITE = 12
ERR_FAILED = 13

# zrv_outcome, by the names the module gives them.
OUTCOMES = {0: "extracted", 1: "damaged", 2: "skipped_unsafe_name", 3: "skipped_method",
            4: "skipped_cannot_create", 5: "skipped_read_only", 6: "skipped_existing"}
OVERWRITE = {"never": 0, "if_older": 1, "always": 2}

OPEN_SALVAGE = 1
UPDATE_REPLACE = 1


class Error(ctypes.Structure):
    _fields_ = [
        ("code", ctypes.c_int),
        ("sys_errno", ctypes.c_int),
        ("fatal_error", ctypes.c_int),
        ("offset", ctypes.c_int64),
        ("subject", ctypes.c_char * 1024),
        ("message", ctypes.c_char * 256),
    ]


class Member(ctypes.Structure):
    _fields_ = [
        ("raw_name", ctypes.POINTER(ctypes.c_ubyte)),
        ("raw_name_length", ctypes.c_size_t),
        ("name", ctypes.c_char_p),
        ("original_size", ctypes.c_uint32),
        ("packed_size", ctypes.c_uint32),
        ("method", ctypes.c_char * 6),
        ("has_crc", ctypes.c_int),
        ("crc", ctypes.c_uint16),
        ("dos_date", ctypes.c_uint16),
        ("dos_time", ctypes.c_uint16),
        ("attributes", ctypes.c_uint16),
        ("header_offset", ctypes.c_int64),
        ("data_offset", ctypes.c_int64),
    ]


MemberCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int)


class ExtractOptions(ctypes.Structure):
    _fields_ = [
        ("overwrite", ctypes.c_int),
        ("threads", ctypes.c_uint),
        ("on_member", MemberCallback),
        ("context", ctypes.c_void_p),
    ]


def _declare(name, result, *arguments):
    function = getattr(_LIBRARY, name)
    function.restype = result
    function.argtypes = list(arguments)
    return function


_error = ctypes.POINTER(Error)
open_path = _declare("zrv_open", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint, _error)
open_fd = _declare("zrv_open_fd", ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, _error)
close = _declare("zrv_close", None, ctypes.c_void_p)
damage = _declare("zrv_damage", ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int64))
code_text = _declare("zrv_code_text", ctypes.c_char_p, ctypes.c_int)
member_count = _declare("zrv_member_count", ctypes.c_size_t, ctypes.c_void_p)
member_info = _declare("zrv_member_info", ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(Member),
                       _error)
stream_open = _declare("zrv_stream_open", ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, _error)
stream_read = _declare("zrv_stream_read", ctypes.c_longlong, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                       _error)
stream_close = _declare("zrv_stream_close", None, ctypes.c_void_p)
test_member = _declare("zrv_test_member", ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, _error)
extract = _declare("zrv_extract", ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p),
                   ctypes.c_size_t, ctypes.POINTER(ExtractOptions), _error)
update_open = _declare("zrv_update_open", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint, _error)
update_add_file = _declare("zrv_update_add_file", ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                           _error)
update_add_bytes = _declare("zrv_update_add_bytes", ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                            ctypes.c_size_t, ctypes.c_uint16, ctypes.c_uint16, _error)
update_remove = _declare("zrv_update_remove", ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, _error)
update_commit = _declare("zrv_update_commit", ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, _error)
update_discard = _declare("zrv_update_discard", None, ctypes.c_void_p)
