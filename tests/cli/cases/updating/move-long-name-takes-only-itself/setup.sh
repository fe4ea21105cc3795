printf 'january\n' > report_january.txt; printf 'july\n' > report_july.txt
