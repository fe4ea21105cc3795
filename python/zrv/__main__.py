"""python -m zrv -l ARCHIVE | -t ARCHIVE | -e ARCHIVE DIR | -c ARCHIVE FILE...: list, test,
extract or create an archive, as python -m zipfile does."""
import argparse
import os
import sys
from typing import List, Optional

from . import ZrvError, ZrvFile


def add(archive: ZrvFile, source: str) -> None:
    """The file, or every file below the directory, under its path as given."""
    if not os.path.isdir(source):
        archive.write(source)
        return
    for directory, subdirectories, names in os.walk(source):
        subdirectories.sort()
        for name in sorted(names):
            archive.write(os.path.join(directory, name))


def main(arguments: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m zrv", description="A simple command-line interface for zrv.")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("-l", "--list", metavar="<archive>", help="Show listing of an archive")
    group.add_argument("-t", "--test", metavar="<archive>", help="Test if an archive is valid")
    group.add_argument("-e", "--extract", nargs=2, metavar=("<archive>", "<output_dir>"),
                       help="Extract an archive into a directory")
    group.add_argument("-c", "--create", nargs="+", metavar=("<archive>", "<source>"),
                       help="Create an archive from sources (directories with all below them)")
    options = parser.parse_args(arguments)
    try:
        if options.list is not None:
            with ZrvFile(options.list) as archive:
                archive.printdir()
            return 0
        if options.extract is not None:
            source, target = options.extract
            with ZrvFile(source) as archive:
                missed = [done for done in archive.extractall(target) if done.outcome != "extracted"]
            for done in missed:
                print(f"{done.filename}: {done.outcome}", file=sys.stderr)
            return 1 if missed else 0
        if options.create is not None:
            target, *sources = options.create
            with ZrvFile(target, "w") as archive:
                for source in sources:
                    add(archive, source)
            return 0
        with ZrvFile(options.test) as archive:
            bad = archive.testzip()
        if bad:
            print(f"The following enclosed file is corrupted: {bad!r}")
            return 1
        print("Done testing")
        return 0
    except (ZrvError, KeyError, OSError) as failure:
        print(f"python -m zrv: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
