python3 "$(dirname "$0")/../../../reading/zrvfix.py" BIG.ZRV big
