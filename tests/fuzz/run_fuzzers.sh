#!/bin/sh
# Builds the fuzz targets with clang for libFuzzer, AddressSanitizer and UBSan, and runs them
# side by side, one process each, for the given number of seconds. Each starts from its
# checked-in corpus (tests/fuzz/corpus/<target>/) and keeps what it finds in the run folder:
#
#   tests/fuzz/run_fuzzers.sh [seconds] [target...]     (default: 600 s, every target)
#
# Run folder: $ZRV_FUZZ_BUILD/run (build-fuzz-clang/run): <target>/corpus/ new inputs,
# <target>/crash-* and the like, <target>/log (and <target>/fuzz-N.log under -jobs). ZRV_FUZZ_FLAGS adds libFuzzer flags (such as
# -use_value_profile=1). Needs clang with libFuzzer (Debian: clang, libclang-rt-14-dev).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZRV_FUZZ_BUILD:-$root/build-fuzz-clang}
seconds=${1:-600}
if [ $# -gt 0 ]; then shift; fi
targets=${*:-header decoders reading arguments names freeze_melt updating}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DZRV_ASSERTS=ON \
    -DZRV_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
executables=""
for target in $targets; do executables="$executables zrv-fuzz-$target"; done
cmake --build "$build" -j"$(nproc)" --target $executables >/dev/null

run=$build/run
for target in $targets; do
    case $target in
        freeze_melt | decoders) max_len=40000 ;;
        reading) max_len=8192 ;;
        header | updating) max_len=4096 ;;
        *) max_len=1024 ;;
    esac
    folder=$run/$target
    mkdir -p "$folder/corpus" "$folder/tmp"
    # The targets' scratch folders go under the run folder; the program's output is dropped.
    # Each runs in its folder, where libFuzzer's -jobs puts its fuzz-N.log files.
    (cd "$folder" && TMPDIR=$folder/tmp exec "$build/tests/fuzz/zrv-fuzz-$target" -max_total_time="$seconds" -max_len=$max_len \
        -timeout=20 -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$folder/" ${ZRV_FUZZ_FLAGS:-} \
        "$folder/corpus" "$root/tests/fuzz/corpus/$target" >"$folder/log" 2>&1) &
done
status=0
wait || status=$?

for target in $targets; do
    folder=$run/$target
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -n 1)
    found=$(find "$folder" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
    echo "$target: ${runs:-?} runs, $found findings (log: $folder/log)"
    [ "$found" -eq 0 ] || status=1
done
exit $status
