python3 "$(dirname "$0")/../../../reading/zrvfix.py" CUT.ZRV cut-stored
