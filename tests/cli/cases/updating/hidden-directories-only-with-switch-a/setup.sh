# A work tree: a repository directory at the top, a cache below, a hidden file, plain files.
mkdir -p .git/objects sub/.cache
printf 'ref\n' > .git/HEAD
printf 'blob\n' > .git/objects/0A1B
printf 'h\n' > .hidden
printf 'c\n' > sub/.cache/DATA
printf 'n\n' > sub/NOTE.TXT
printf 't\n' > TOP.TXT
