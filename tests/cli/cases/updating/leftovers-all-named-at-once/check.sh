tag=$(cat keep/tag)
cmp ARC.ZRV keep/before && cmp ARC.ZRV 'ARC.ZRV.)1(' && test "$(cat 'ARC.ZRV.)2(')" = half &&
    test -L "WORK/ARC.ZRV.$tag.)2(" && test "$(ls WORK)" = "ARC.ZRV.$tag.)2(" && test "$(cat A.TXT)" = a
