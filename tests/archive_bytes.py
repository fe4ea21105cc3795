"""Archive bytes for the tests' hand-made fixtures: the member CRC and a member header."""
import struct


def crc16(data):
    """CRC-16/ARC of member data: reflected polynomial 0xA001, start 0."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def header(name, method, packed, original, crc=0, stamp=(0, 0x1021), attributes=0x20, with_crc=True,
           checksum_delta=0, size=None):
    """The header bytes; with_crc False gives the older form without a CRC field, size and
    checksum_delta make damaged ones."""
    body = method + struct.pack("<IIHHHB", packed, original, stamp[0], stamp[1], attributes, len(name)) + name
    if with_crc:
        body += struct.pack("<H", crc)
    s = len(body) if size is None else size
    return bytes([s, (sum(body) + checksum_delta) & 0xFF]) + body
