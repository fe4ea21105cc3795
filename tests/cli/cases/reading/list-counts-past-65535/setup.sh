python3 "$(dirname "$0")/../../../reading/zrvfix.py" MANY.ZRV many
