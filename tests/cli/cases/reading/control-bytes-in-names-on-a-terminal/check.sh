# On a terminal the control bytes of member names show as "?" in l, v, t and e; into a file or
# a pipe they stay as they are.
for command in "l CTL" "v CTL" "t -n CTL" "e -n -x -m CTL OUT/"; do
    shown=$(script -qc "\"$ZRV\" $command" /dev/null | tr -d '\r')
    printf '%s\n' "$shown" | grep -q 'A?\[2J\.TXT' || { echo "$command: escape not shown as ?"; exit 1; }
    printf '%s\n' "$shown" | grep -q "$(printf '\033')" && { echo "$command: raw escape on the terminal"; exit 1; }
    rm -rf OUT
done
"$ZRV" v CTL 2>/dev/null | grep -q "$(printf 'A\033\\[2J')" || { echo "raw bytes lost in a pipe"; exit 1; }
"$ZRV" v CTL 2>/dev/null | grep -q "$(printf 'B\007\177')"
