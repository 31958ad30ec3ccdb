#!/bin/sh
# Runs libFuzzer targets with ASan and UBSan (clang build in build-fuzz).
#   tools/fuzz.sh [name...] [seconds] [-libFuzzer-option...]
# A name is the part after "fuzz_" (fuzz/fuzz_<name>.cpp); without names every target runs.
# A plain number is the time per target in seconds (default 60). Arguments starting with "-"
# go to libFuzzer as they are (e.g. -max_len=4096).
# The seeds are fuzz/corpus/<name>/; new inputs found go to a scratch corpus under the build
# folder, not into the repository; crash inputs are written there too.
# OSTRA_FUZZ_BUILD chooses the build folder (default build-fuzz).
set -eu
cd "$(dirname "$0")/.."
build=${OSTRA_FUZZ_BUILD:-build-fuzz}
seconds=60
names=""
extra=""
for arg in "$@"; do
    case "$arg" in
        -*) extra="$extra $arg" ;;
        *[!0-9]*) names="$names $arg" ;;
        *) seconds=$arg ;;
    esac
done
if [ -z "$names" ]; then
    for f in fuzz/fuzz_*.cpp; do
        n=${f#fuzz/fuzz_}
        names="$names ${n%.cpp}"
    done
fi
for n in $names; do
    if [ ! -f "fuzz/fuzz_$n.cpp" ]; then
        echo "fuzz.sh: no target fuzz/fuzz_$n.cpp" >&2
        exit 2
    fi
done

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOSTRA_FUZZ=ON -DOSTRA_BUILD_BENCH=OFF -DOSTRA_BUILD_TESTS=ON
fi
targets=""
for n in $names; do targets="$targets fuzz_$n"; done
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j2

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
failed=""
for n in $names; do
    scratch="$build/fuzz-corpus/$n"
    artifacts="$build/fuzz-artifacts/$n/"
    mkdir -p "$scratch" "$artifacts" "fuzz/corpus/$n"
    echo "== fuzz_$n for ${seconds}s"
    # shellcheck disable=SC2086
    if ! "$build/fuzz/fuzz_$n" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$artifacts" $extra "$scratch" "fuzz/corpus/$n"; then
        failed="$failed $n"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz.sh: failures in:$failed (inputs in $build/fuzz-artifacts/)" >&2
    exit 1
fi
echo "fuzz.sh: all targets ran clean:$names"
