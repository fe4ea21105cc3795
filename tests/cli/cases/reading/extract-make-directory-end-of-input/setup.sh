python3 "$(dirname "$0")/../../../reading/zrvfix.py" NESTED.ZRV nested
