# The same UTF-8 bytes under the C locale; one JSON document whose names are their stored
# bytes read as code page 866, and whose offsets and sizes lead from each header to the next.
LC_ALL=C "$ZRV" v --json S 2>/dev/null >c.json
"$ZRV" v --json S 2>/dev/null >utf8.json
cmp c.json utf8.json || exit 1
python3 - <<'PY'
import json
listing = json.load(open("c.json", encoding="utf-8"))
assert listing["archive"] == "S.ZRV", listing
members = listing["members"]
for m in members:
    assert m["name"] == bytes.fromhex(m["name_hex"]).decode("cp866"), m
for m, following in zip(members, members[1:]):
    assert m["header_offset"] + m["header_size"] + m["packed_size"] == following["header_offset"], m
PY
# No member selected: the object with an empty list.
"$ZRV" l --json S '*.C' 2>/dev/null | python3 -c 'import json, sys; assert json.load(sys.stdin)["members"] == []'
