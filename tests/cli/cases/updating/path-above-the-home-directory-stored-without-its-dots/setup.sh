# A project beside the home directory, reached through "..", and a file below it.
mkdir -p home/sub w/proj/docs
printf 'read me\n' > w/proj/README.md
printf 'guide\n' > w/proj/docs/GUIDE.TXT
printf 'x\n' > home/sub/X.TXT
