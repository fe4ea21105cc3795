python3 "$(dirname "$0")/../../../reading/zrvfix.py" ARC.ZRV sfx; mkdir keep; cp ARC.ZRV keep/before
