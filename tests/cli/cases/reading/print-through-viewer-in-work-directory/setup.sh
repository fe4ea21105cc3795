python3 "$(dirname "$0")/../../../reading/zrvfix.py" M.ZRV methods
mkdir TMPDIR
printf 'echo "$1" > SEEN.TXT\n' > view.sh
