python3 -c "import sys; sys.path.insert(0, '$(dirname "$0")/../../../reading'); import zrvfix; open('ARC.ZRV', 'wb').write(zrvfix.stored(b'A.TXT', b'a') + zrvfix.stored(b'B.TXT', b'b') + bytes(200))"
