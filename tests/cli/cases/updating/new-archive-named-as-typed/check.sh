test "$(ls)" = "A.TXT
sub" && test "$(ls sub)" = "Backup.ZRV" && "$ZRV" l SUB/BACKUP 2>/dev/null | grep -q A.TXT
