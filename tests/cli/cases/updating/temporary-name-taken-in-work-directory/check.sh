test "$(ls)" = "A.TXT
WORK" && test -L "WORK/ZORVA.)2(" && test "$(cat A.TXT)" = a
