python3 "$(dirname "$0")/../../../reading/zrvfix.py" M.ZRV methods
