python3 "$(dirname "$0")/../../../reading/zrvfix.py" FOO.ZRV methods
touch -t 200102030405.06 FOO.ZRV
