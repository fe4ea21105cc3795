# Beside two files, one of each kind of name that is no file for DOS; a hidden one is not
# met without switch a, and so not told of.
mkdir sub
printf 'a\n' > a.txt
printf 'b\n' > sub/b.txt
mkfifo pipe .pipe
ln -s /dev/null nul
ln -s nowhere sub/dangling
ln -s loop sub/loop
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("sub/sock")'
