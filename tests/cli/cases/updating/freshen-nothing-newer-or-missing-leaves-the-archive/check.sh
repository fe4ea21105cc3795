test "$(ls -i ARC.ZRV)" = "$(cat keep/inode)"
