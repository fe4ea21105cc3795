python3 "$(dirname "$0")/../../../reading/zrvfix.py" SFX.ZRV sfx
touch -t 200102030405.06 SFX.ZRV
