python3 "$(dirname "$0")/../../../reading/zrvfix.py" M.ZRV methods
touch -t 200102030405.06 M.ZRV
