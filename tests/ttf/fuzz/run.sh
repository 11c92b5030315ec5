#!/bin/sh
# Builds the TrueType reader's fuzz target with clang (libFuzzer, ASan, UBSan)
# in a fresh folder and runs it for a fixed number of inputs from the seeds.
# Usage: run.sh SOURCE_DIR WORK_DIR RUNS
set -eu
src=$1
work=$2
runs=$3
mkdir -p "$work"
dir=$(mktemp -d "$work/ttf-fuzz.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cxx=${VARNOKET_FUZZ_CXX:-clang++}
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$src/src" "$src"/src/ttf/*.cpp "$src/src/common/utf8.cpp" "$src/tests/ttf/fuzz/truetype_fuzz.cpp" -o "$dir/truetype_fuzz"
mkdir "$dir/corpus"
cp "$src"/tests/ttf/fuzz/seeds/* "$dir/corpus/"
cd "$dir"
./truetype_fuzz -runs="$runs" -seed=1 -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
  -dict="$src/tests/ttf/fuzz/truetype.dict" corpus
