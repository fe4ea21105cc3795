python3 "$(dirname "$0")/../../../reading/zrvfix.py" F.ZRV frozen
