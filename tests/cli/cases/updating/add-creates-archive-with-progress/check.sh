mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && for f in E.TXT ONE.TXT T.TXT R.BIN; do cmp ../$f $f || exit 1; done
test "$(date -u -r T.TXT +%Y%m%d%H%M%S)" = 19890715123456
cd .. && test "$(ls)" = "ARC.ZRV
E.TXT
ONE.TXT
R.BIN
T.TXT
out"
