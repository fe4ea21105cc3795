python3 "$(dirname "$0")/../../../reading/zrvfix.py" S.ZRV scripts
