"""Reading .ZRV archives, in the manner of zipfile.

    with zrv.ZrvFile("NOTES.ZRV") as archive:
        for info in archive.infolist():
            print(info.filename, info.file_size)
        text = archive.read("NOTES/TODO.TXT")
        archive.extractall("out", overwrite="if_older")

    with zrv.ZrvFile("NOTES.ZRV", "a") as archive:
        archive.write("notes/todo.txt")
        archive.writestr("NOTES/DONE.TXT", b"all of it\r\n")

Extraction is the zrv program's own, with its safety rules: nothing is written outside the
target directory, no symbolic link below it is followed, a file takes its name only when it is
complete, and a damaged member never replaces a file that stands there.

Writing is the program's own update: what the modes "w", "x" and "a" stage is committed when the
archive is closed, all at once (the archive holds the old or the new members at every instant),
and discarded when the with-block raises. The archive holds the bytes that `zrv a -x` writes for
the same files.
"""
import concurrent.futures
import ctypes
import errno
import io
import time
import os
import threading
from typing import IO, BinaryIO, Dict, Iterable, List, NamedTuple, Optional, Tuple, Union

from . import _native

__all__ = ["BadZrvFile", "ExtractedMember", "ZrvError", "ZrvFile", "ZrvInfo", "is_zrvfile"]

_Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, BinaryIO, IO[bytes]]

# The codes that say the archive's bytes are not sound.
_DAMAGE_CODES = {_native.ERR_NOT_ARCHIVE, _native.ERR_DAMAGED, _native.ERR_TRUNCATED, _native.ERR_CRC,
                 _native.ERR_METHOD}


class ZrvError(Exception):
    """Every error of this module that is not an OSError."""


class BadZrvFile(ZrvError):
    """Not an archive, a damaged header, an archive or member cut short, a CRC mismatch."""


def _raise(error: _native.Error) -> None:
    message = error.message.decode("utf-8", "replace")
    if error.code in _DAMAGE_CODES:
        raise BadZrvFile(message)
    if error.sys_errno:
        subject = error.subject.decode("utf-8", "surrogateescape") or None
        raise OSError(error.sys_errno, os.strerror(error.sys_errno), subject)
    if error.code in (_native.ERR_READ, _native.ERR_WRITE):
        # A file that the program's own update could not read or write, as it reports one.
        raise OSError(errno.EIO, message, error.subject.decode("utf-8", "surrogateescape") or None)
    if error.code == _native.ERR_MEMORY:
        raise MemoryError(message)
    if error.code == _native.ERR_NO_MEMBER:
        raise KeyError(f"There is no item named {error.subject.decode('utf-8', 'replace')!r} in the archive")
    raise ZrvError(message)


class ExtractedMember(NamedTuple):
    """What extractall did with a member: outcome is "extracted", "damaged" (its bytes are
    kept beside a file it must not replace, or in its place where there was none), or
    "skipped_" and why: "unsafe_name", "method", "cannot_create", "read_only", "existing"."""
    filename: str
    path: str
    outcome: str


class ZrvInfo:
    """One member's facts, as its header holds them."""

    __slots__ = ("filename", "raw_name", "file_size", "compress_size", "method", "CRC", "has_crc", "date_time",
                 "attributes", "header_offset", "data_offset", "_index")

    def __init__(self, member: _native.Member, index: int) -> None:
        self.filename: str = member.name.decode("utf-8")
        self.raw_name: bytes = ctypes.string_at(member.raw_name, member.raw_name_length)
        self.file_size: int = member.original_size
        self.compress_size: int = member.packed_size
        self.method: str = member.method.decode("ascii", "replace")
        # Headers of the older form carry no CRC: None then.
        self.CRC: Optional[int] = member.crc if member.has_crc else None
        self.has_crc: bool = bool(member.has_crc)
        date, time = member.dos_date, member.dos_time
        self.date_time: Tuple[int, int, int, int, int, int] = (
            1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2)
        self.attributes: int = member.attributes
        self.header_offset: int = member.header_offset
        self.data_offset: int = member.data_offset
        self._index = index

    def __repr__(self) -> str:
        return f"<ZrvInfo filename={self.filename!r} method={self.method} file_size={self.file_size}>"


class _Archive:
    """The C archive, closed when the ZrvFile and every stream of it are done with it."""

    def __init__(self, handle: int) -> None:
        self.handle = handle
        self._users = 1
        self._lock = threading.Lock()

    def take(self) -> None:
        with self._lock:
            if self._users == 0:
                raise ValueError("I/O operation on a closed archive")
            self._users += 1

    def release(self) -> None:
        with self._lock:
            self._users -= 1
            if self._users == 0:
                _native.close(self.handle)


class _MemberStream(io.RawIOBase):
    """A member's bytes, read in pieces; the read that reaches the end checks the CRC."""

    def __init__(self, archive: _Archive, index: int, name: str) -> None:
        super().__init__()
        self.name = name
        archive.take()
        error = _native.Error()
        stream = _native.stream_open(archive.handle, index, ctypes.byref(error))
        if not stream:
            archive.release()
            _raise(error)
        self._archive: Optional[_Archive] = archive
        self._stream = stream

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:  # type: ignore[override]
        if self.closed:
            raise ValueError("I/O operation on a closed member stream")
        view = memoryview(buffer).cast("B")
        if len(view) == 0:
            return 0
        target = (ctypes.c_char * len(view)).from_buffer(view)
        error = _native.Error()
        got = _native.stream_read(self._stream, target, len(view), ctypes.byref(error))
        if got < 0:
            _raise(error)
        return got

    def close(self) -> None:
        if self._archive is not None:
            _native.stream_close(self._stream)
            self._archive.release()
            self._archive = None
        super().close()


def _descriptor_of(file) -> int:
    try:
        return file.fileno()
    except (AttributeError, io.UnsupportedOperation):
        raise TypeError("ZrvFile needs a path or a binary file with a fileno()") from None


class ZrvFile:
    """An archive opened for reading: a path, a path-like, or a binary file with a fileno().

    A self-extracting file opens too. A damaged archive raises BadZrvFile, unless salvage is
    true: the members are then looked for past the damage as `zrv --salvage` does, and
    `damage` says where the first damage was. threads is how many members testzip() tests at
    once (the number of processors by default).
    """

    def __init__(self, file: _Source, mode: str = "r", *, threads: Optional[int] = None,
                 salvage: bool = False) -> None:
        self._archive: Optional[_Archive] = None
        self._update: Optional[int] = None
        if mode not in ("r", "w", "x", "a"):
            raise ValueError(f"ZrvFile requires mode 'r', 'w', 'x' or 'a', not {mode!r}")
        if threads is not None and threads < 1:
            raise ValueError("threads must be at least 1")
        self.mode = mode
        self._threads = threads or os.cpu_count() or 1
        if mode != "r":
            self._open_update(file, mode)
            return
        flags = _native.OPEN_SALVAGE if salvage else 0
        error = _native.Error()
        self._source = file
        if isinstance(file, (str, bytes, os.PathLike)):
            self.filename: Optional[str] = os.fsdecode(file)
            handle = _native.open_path(os.fsencode(file), flags, ctypes.byref(error))
        else:
            name = getattr(file, "name", None)
            self.filename = name if isinstance(name, str) else None
            handle = _native.open_fd(_descriptor_of(file), flags, ctypes.byref(error))
        if not handle:
            _raise(error)
        self._archive = _Archive(handle)
        offset = ctypes.c_int64()
        code = _native.damage(handle, ctypes.byref(offset))
        self.damage: Optional[Tuple[str, int]] = None
        if code != _native.OK:
            self.damage = (_native.code_text(code).decode(), offset.value)
            if not salvage:
                self.close()
                raise BadZrvFile(f"{self.damage[0]} at offset {offset.value}")
        self._infos = [self._info(index) for index in range(_native.member_count(handle))]
        self._by_name: Dict[str, ZrvInfo] = {}
        for info in self._infos:
            self._by_name.setdefault(info.filename, info)

    def _open_update(self, file: _Source, mode: str) -> None:
        if not isinstance(file, (str, bytes, os.PathLike)):
            raise TypeError(f"ZrvFile mode {mode!r} needs the archive's path")
        self.filename = os.fsdecode(file)
        self._source = file
        self.damage = None
        self._infos = []
        self._by_name = {}
        if mode == "x" and os.path.lexists(file):
            raise FileExistsError(errno.EEXIST, os.strerror(errno.EEXIST), self.filename)
        error = _native.Error()
        flags = _native.UPDATE_REPLACE if mode == "w" else 0
        handle = _native.update_open(os.fsencode(file), flags, ctypes.byref(error))
        if not handle:
            _raise(error)
        self._update = handle

    def _staging(self) -> int:
        if self._update is None:
            raise ValueError("write() requires mode 'w', 'x' or 'a'" if self.mode == "r" else
                             "Attempt to write to a closed ZrvFile")
        return self._update

    def write(self, filename: Union[str, "os.PathLike[str]"], arcname: Optional[str] = None) -> None:
        """Adds the file as the member arcname (its path as given by default, in upper case and
        without a leading "/"). Its bytes are read when the archive is closed."""
        error = _native.Error()
        name = None if arcname is None else arcname.encode("utf-8")
        if _native.update_add_file(self._staging(), os.fsencode(filename), name, ctypes.byref(error)) != 0:
            _raise(error)

    def writestr(self, arcname: str, data: Union[bytes, str],
                 date_time: Optional[Tuple[int, int, int, int, int, int]] = None) -> None:
        """Adds data (a str as UTF-8) as the member arcname, with date_time (now by default)."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        year, month, day, hour, minute, second = date_time or time.localtime()[:6]
        if not 1980 <= year <= 2107:
            raise ValueError("a member's time is between 1980 and 2107")
        dos_date = (year - 1980) << 9 | month << 5 | day
        dos_time = hour << 11 | minute << 5 | second // 2
        error = _native.Error()
        if _native.update_add_bytes(self._staging(), arcname.encode("utf-8"), data, len(data), dos_date, dos_time,
                                    ctypes.byref(error)) != 0:
            _raise(error)

    def remove(self, name: Union[str, ZrvInfo]) -> None:
        """Leaves the member out of the archive (and a member written before in this session);
        KeyError when there is none of that name."""
        filename = name.filename if isinstance(name, ZrvInfo) else name
        error = _native.Error()
        if _native.update_remove(self._staging(), filename.encode("utf-8"), ctypes.byref(error)) != 0:
            _raise(error)

    def _discard(self) -> None:
        if self._update is not None:
            _native.update_discard(self._update)
            self._update = None

    def _info(self, index: int) -> ZrvInfo:
        member = _native.Member()
        error = _native.Error()
        if _native.member_info(self._handle(), index, ctypes.byref(member), ctypes.byref(error)) != 0:
            _raise(error)
        return ZrvInfo(member, index)

    def _reading(self) -> None:
        if self.mode != "r":
            raise ValueError(f"ZrvFile in mode {self.mode!r} only writes: open it with mode 'r' to read")

    def _handle(self) -> int:
        self._reading()
        if self._archive is None:
            raise ValueError("Attempt to use a closed ZrvFile")
        return self._archive.handle

    def __enter__(self) -> "ZrvFile":
        return self

    def __exit__(self, exception_type, exception, traceback) -> None:
        # What a with-block that raised has written is thrown away: the archive stays as it was.
        if exception_type is not None:
            self._discard()
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self._archive is None and self._update is None else self.mode
        return f"<zrv.ZrvFile filename={self.filename!r} mode={state!r}>"

    def close(self) -> None:
        """Closes the archive; member streams still open keep reading until they are closed. In
        the modes that write, commits what was written: the archive is then updated all at once,
        or, should that fail, stays as it was."""
        if self._update is not None:
            handle, self._update = self._update, None
            error = _native.Error()
            if _native.update_commit(handle, self._threads, ctypes.byref(error)) != 0:
                _raise(error)
        if self._archive is not None:
            self._archive.release()
            self._archive = None

    def namelist(self) -> List[str]:
        self._reading()
        return [info.filename for info in self._infos]

    def infolist(self) -> List[ZrvInfo]:
        self._reading()
        return list(self._infos)

    def getinfo(self, name: str) -> ZrvInfo:
        """The first member of that name (with "/" separators); KeyError when there is none."""
        self._reading()
        try:
            return self._by_name[name]
        except KeyError:
            raise KeyError(f"There is no item named {name!r} in the archive") from None

    def _resolve(self, member: Union[str, ZrvInfo]) -> ZrvInfo:
        return member if isinstance(member, ZrvInfo) else self.getinfo(member)

    def open(self, name: Union[str, ZrvInfo], mode: str = "r") -> io.BufferedReader:
        """A readable binary stream of the member's bytes. The read that reaches its end raises
        BadZrvFile when the member fails its CRC or is cut short."""
        if mode != "r":
            raise ValueError(f"open() requires mode 'r', not {mode!r}: writing members is not supported")
        info = self._resolve(name)
        self._handle()
        return io.BufferedReader(_MemberStream(self._archive, info._index, info.filename))  # type: ignore[arg-type]

    def read(self, name: Union[str, ZrvInfo]) -> bytes:
        with self.open(name) as stream:
            return stream.read()

    def _test(self, info: ZrvInfo) -> bool:
        error = _native.Error()
        if _native.test_member(self._handle(), info._index, ctypes.byref(error)) == 0:
            return True
        if error.code in _DAMAGE_CODES:
            return False
        _raise(error)
        return False

    def testzip(self) -> Optional[str]:
        """Tests every member: the name of the first that fails, or None."""
        self._handle()
        if self._threads == 1 or len(self._infos) < 2:
            results = map(self._test, self._infos)
            return next((info.filename for info, sound in zip(self._infos, results) if not sound), None)
        with concurrent.futures.ThreadPoolExecutor(self._threads) as pool:
            results = pool.map(self._test, self._infos)
            return next((info.filename for info, sound in zip(self._infos, results) if not sound), None)

    def extractall(self, path: Union[str, "os.PathLike[str]", None] = None,
                   members: Optional[Iterable[Union[str, ZrvInfo]]] = None, *,
                   overwrite: str = "never") -> List[ExtractedMember]:
        """Extracts every member, or those named, below path (the current directory by default),
        with their stored directories; missing directories are made. overwrite says what
        becomes of a file that stands where a member goes: "never" replaced, replaced "if_older"
        than the member, or "always". What became of each member, in the archive's order."""
        if overwrite not in _native.OVERWRITE:
            raise ValueError(f"overwrite must be one of {sorted(_native.OVERWRITE)}, not {overwrite!r}")
        self._handle()
        if self.filename is None or not isinstance(self._source, (str, bytes, os.PathLike)):
            raise ValueError("extraction needs an archive opened by its path")
        names = None if members is None else [self._resolve(member).filename for member in members]
        results: List[ExtractedMember] = []

        def told(_context, name, member_path, outcome):
            results.append(ExtractedMember(name.decode("utf-8", "surrogateescape"),
                                           os.fsdecode(member_path), _native.OUTCOMES.get(outcome, str(outcome))))

        callback = _native.MemberCallback(told)
        options = _native.ExtractOptions(_native.OVERWRITE[overwrite], self._threads, callback, None)
        encoded = None if names is None else (ctypes.c_char_p * max(len(names), 1))(
            *[name.encode("utf-8") for name in names])
        error = _native.Error()
        target = os.fsencode(os.getcwd() if path is None else path)
        if _native.extract(self._handle(), target, encoded, 0 if names is None else len(names),
                           ctypes.byref(options), ctypes.byref(error)) < 0:
            _raise(error)
        return results

    def extract(self, member: Union[str, ZrvInfo], path: Union[str, "os.PathLike[str]", None] = None, *,
                overwrite: str = "never") -> str:
        """Extracts one member below path, as extractall does; the path of its file. A member
        not extracted raises: BadZrvFile when damaged, FileExistsError when a file is kept,
        ZrvError for the other reasons."""
        results = self.extractall(path, [member], overwrite=overwrite)
        if not results:
            raise ZrvError(f"{self._resolve(member).filename!r} was not taken")
        done = results[0]
        if done.outcome == "extracted":
            return done.path
        if done.outcome == "damaged":
            raise BadZrvFile(f"{done.filename!r} is damaged")
        if done.outcome == "skipped_existing":
            raise FileExistsError(errno.EEXIST, "a file stands there", done.path)
        raise ZrvError(f"{done.filename!r} was not extracted: {done.outcome}")

    def printdir(self, file: Optional[IO[str]] = None) -> None:
        """A listing like zipfile's: name, time stamp, size."""
        print("%-46s %19s %12s" % ("File Name", "Modified    ", "Size"), file=file)
        for info in self._infos:
            stamp = "%d-%02d-%02d %02d:%02d:%02d" % info.date_time
            print("%-46s %s %12d" % (info.filename, stamp, info.file_size), file=file)


def is_zrvfile(file: _Source) -> bool:
    """True when the file holds an archive's first header where the program looks for one."""
    try:
        with ZrvFile(file, salvage=True):
            return True
    except (ZrvError, OSError):
        return False
