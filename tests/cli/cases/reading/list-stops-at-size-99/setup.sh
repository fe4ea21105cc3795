python3 "$(dirname "$0")/../../../reading/zrvfix.py" S99.ZRV size-99
touch -t 200102030405.06 S99.ZRV
