python3 "$(dirname "$0")/../../../reading/zrvfix.py" NESTED.ZRV nested
touch -t 200102030405.06 NESTED.ZRV
