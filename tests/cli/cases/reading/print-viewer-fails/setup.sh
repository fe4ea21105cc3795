python3 "$(dirname "$0")/../../../reading/zrvfix.py" M.ZRV methods
printf 'cp "$1" SEEN.TXT\nexit 3\n' > view.sh
