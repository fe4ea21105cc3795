printf 'january\n' > report_january.txt; printf 'july\n' > report_july.txt; printf 'june\n' > report_june.doc
"$ZRV" a -n A '*.*' >/dev/null 2>&1
