python3 "$(dirname "$0")/../../../reading/zrvfix.py" D.ZRV damaged
