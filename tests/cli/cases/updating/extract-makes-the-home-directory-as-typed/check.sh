test "$(ls)" = "ARC.ZRV
NewDir" && test "$(ls NewDir)" = SUB && test "$(cat NewDir/SUB/A.TXT)" = a
