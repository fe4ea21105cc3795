python3 "$(dirname "$0")/../../../reading/zrvfix.py" ARC.ZRV bad-checksum; printf new > NEW.TXT; mkdir keep; cp ARC.ZRV keep/before
