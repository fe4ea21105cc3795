# One line: the program's version and the build's own.
test "$("$ZRV" --version 2>&1 | wc -l)" = 1 && "$ZRV" --version | grep -q '^zrv 1\.14 (build [^ ]*)$'
