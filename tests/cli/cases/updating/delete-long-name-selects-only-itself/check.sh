"$ZRV" l A > listing.txt 2>&1 || exit 1
! grep -q REPORT_JANUARY.TXT listing.txt && grep -q REPORT_JULY.TXT listing.txt && grep -q REPORT_JUNE.DOC listing.txt
