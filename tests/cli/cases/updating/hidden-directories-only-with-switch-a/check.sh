# Without switch a, hidden files and directories stay out.
rm ALL.ZRV
shown=$("$ZRV" a -n -r VISIBLE 2>/dev/null) || exit 1
test "$shown" = "$(printf "\nСоздание архива  : 'VISIBLE.ZRV'\nSUB\\\\NOTE.TXT Замерз(100%%)\nTOP.TXT Замерз(100%%)" | iconv -f utf-8 -t cp866)"
