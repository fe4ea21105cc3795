python3 - <<'EOF'
old = open("old.bin", "rb").read()[:-1]
new = open("ARC.ZRV", "rb").read()
i = new.index(b"ZZZ.TXT")
head_at = i - 22
size = new[head_at] + 2
member = new[head_at:head_at + size + 4]
assert new.startswith(old), "old members not copied byte for byte in their order"
assert new == old + member + b"\0", "new member not appended after them"
EOF
