# Standard output holds the members' data alone, one after the other, bytes as they are
# under a UTF-8 locale too; the viewer of switch v is not run.
"$ZRV" p -vfalse --raw S 2>/dev/null >got
printf 'read me\n\000\001\377 binaryodd name\nmixed\nno crc' >want
cmp got want
