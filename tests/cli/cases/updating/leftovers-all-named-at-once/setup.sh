# An interrupted update through the work directory left its backup, a half copy beside the
# archive and, in the work directory, its new archive (here a link, never to be followed).
printf 'a\n' > A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; mkdir keep; cp ARC.ZRV keep/before
ln ARC.ZRV 'ARC.ZRV.)1('; printf half > 'ARC.ZRV.)2('; mkdir WORK
tag=$(python3 -c 'import os
h = 2166136261
for c in (os.path.realpath(".") + "\0" + str(os.geteuid())).encode():
    h = ((h ^ c) * 16777619) & 0xFFFFFFFF
print("%08X" % h)')
ln -s ../A.TXT "WORK/ARC.ZRV.$tag.)2("; echo "$tag" > keep/tag
