python3 "$(dirname "$0")/../../../reading/zrvfix.py" AB.ZRV methods
touch -t 200102030405.06 AB.ZRV
