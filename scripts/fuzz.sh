#!/usr/bin/env bash
# The libFuzzer targets of the program's readers (tests/fuzz): built with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own (the JUCE modules included), seeded with files the program writes
# and files of outside tools, then run.
#
#   bash scripts/fuzz.sh            build, make seeds, replay the regression
#                                   inputs, run every target FUZZ_SECONDS (20)
#   bash scripts/fuzz.sh build      build the targets only
#   bash scripts/fuzz.sh seeds      (re)make the seed corpora
#   bash scripts/fuzz.sh run T S    run target T for S seconds (its corpus is
#                                   kept in <build>/corpus/T between runs)
#
# FUZZ_JOBS (default 3): targets run side by side; FUZZ_BUILD_JOBS (default 4):
# build jobs. The build is niced, and so is every run (FUZZ_NICE, default 10;
# scripts/test.sh runs the targets at 0, so that the stages beside them do not
# take their time). A finding is written to <build>/artifacts/ and fails the
# script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${FUZZ_JOBS:-3}"
BUILD_JOBS="${FUZZ_BUILD_JOBS:-4}"
SECONDS_EACH="${FUZZ_SECONDS:-20}"
NICE="${FUZZ_NICE:-10}"
TARGETS=(fuzz_ddp_import fuzz_cdtext fuzz_iso fuzz_audio_wav fuzz_audio_aiff fuzz_audio_flac fuzz_audio_raw
         fuzz_web_reply fuzz_checksum_list fuzz_pq_sheet fuzz_level_meter
         fuzz_virtual_disc)

export CCACHE_BASEDIR="$ROOT"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
unset DISPLAY

build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLINDOR_FUZZ=ON -DPLINDOR_BUILD_TESTS=OFF \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  nice -n 10 cmake --build "$BUILD" -j "$BUILD_JOBS" --target fuzz_targets
}

seeds() {
  local S="$BUILD/seeds" T
  T="$(mktemp -d)"
  rm -rf "$S"
  for t in "${TARGETS[@]}"; do mkdir -p "$S/$t"; done

  # ISO 9660 volumes of outside tools, from sector 16 on (what the ISO target takes).
  mkdir -p "$T/content/sub/deeper"
  echo hello >"$T/content/readme.txt"
  echo inner >"$T/content/sub/deeper/file with blanks.txt"
  for i in $(seq 1 40); do echo "$i" >"$T/content/sub/f$i.txt"; done
  genisoimage -quiet -o "$T/plain.iso" "$T/content/readme.txt"
  genisoimage -quiet -J -R -o "$T/joliet.iso" "$T/content"
  genisoimage -quiet -J -C 0,20000 -o "$T/session.iso" "$T/content" 2>/dev/null
  xorriso -as mkisofs -quiet -o "$T/xorriso.iso" -J -R "$T/content" 2>/dev/null
  for f in plain joliet session xorriso; do
    dd if="$T/$f.iso" of="$S/fuzz_iso/$f" bs=2048 skip=16 count=32 status=none
  done

  # Audio sources of outside tools: a few hundredths of a second each.
  local tone=(synth 0.02 sine 440)
  sox -n -r 44100 -b 16 -c 2 "$S/fuzz_audio_wav/sox16.wav" "${tone[@]}"
  sox -n -r 44100 -b 24 -c 2 "$S/fuzz_audio_wav/sox24.wav" "${tone[@]}"
  sox -n -r 44100 -b 8 -c 1 "$S/fuzz_audio_wav/sox8.wav" "${tone[@]}"
  sox -n -r 44100 -b 32 -e floating-point -c 2 "$S/fuzz_audio_wav/soxfloat.wav" "${tone[@]}"
  sox -n -r 48000 -b 16 -c 6 "$S/fuzz_audio_wav/sox6ch.wav" "${tone[@]}"
  sox -n -r 44100 -b 16 -c 2 "$S/fuzz_audio_aiff/sox16.aiff" "${tone[@]}"
  sox -n -r 44100 -b 24 -c 1 "$S/fuzz_audio_aiff/sox24.aiff" "${tone[@]}"
  sox -n -r 44100 -b 16 -c 2 -t aifc "$S/fuzz_audio_aiff/sox16.aifc" "${tone[@]}"
  sox -n -r 44100 -b 16 -c 2 "$T/tone.wav" "${tone[@]}"
  flac --silent -o "$S/fuzz_audio_flac/flac16.flac" "$T/tone.wav"
  sox -n -r 44100 -b 24 -c 2 "$T/tone24.wav" "${tone[@]}"
  flac --silent --no-seektable -o "$S/fuzz_audio_flac/flac24.flac" "$T/tone24.wav"
  sox -n -r 44100 -b 16 -c 1 "$S/fuzz_audio_flac/sox16mono.flac" "${tone[@]}"
  head -c 9408 "$T/tone.wav" >"$S/fuzz_audio_raw/tone.DAT"
  # Sources that are converted: other rates, floating point.
  sox -n -r 96000 -b 24 -c 2 "$S/fuzz_audio_wav/sox96k.wav" "${tone[@]}"
  sox -n -r 48000 -b 32 -e floating-point -c 1 "$S/fuzz_audio_wav/sox48kfloat.wav" "${tone[@]}"
  sox -n -r 8000 -b 16 -c 2 "$S/fuzz_audio_wav/sox8k.wav" "${tone[@]}"
  sox -n -r 192000 -b 16 -c 1 "$S/fuzz_audio_aiff/sox192k.aiff" "${tone[@]}"
  sox -n -r 48000 -b 32 -e floating-point -c 2 -t aifc "$S/fuzz_audio_aiff/sox48kfloat.aifc" "${tone[@]}"
  sox -n -r 88200 -b 24 -c 2 "$T/tone88.wav" "${tone[@]}"
  flac --silent -o "$S/fuzz_audio_flac/flac88k.flac" "$T/tone88.wav"

  # Files the program writes (DDP sets, CD-TEXT, MD5 lists, WAV).
  "$BUILD/fuzz/make_seeds" "$S" "$T/joliet.iso"

  # Web-service replies as the service sends them.
  local w="$S/fuzz_web_reply"
  printf '<?xml version="1.0" encoding="utf-8"?>\r\n<string xmlns="http://tempuri.org/">%s</string>' \
    '&lt;ProjectInfo&gt;&lt;CustomerID&gt;C-7&lt;/CustomerID&gt;&lt;ProjectID&gt;P-9&lt;/ProjectID&gt;&lt;FTPServer&gt;ftp.example&lt;/FTPServer&gt;&lt;FTPUser&gt;u1&lt;/FTPUser&gt;&lt;FTPPassword&gt;a&amp;amp;b&lt;/FTPPassword&gt;&lt;RemoteDir&gt;proj&lt;/RemoteDir&gt;&lt;isMultiDisc&gt;TRUE&lt;/isMultiDisc&gt;&lt;/ProjectInfo&gt;' >"$w/verify.xml"
  printf '<?xml version="1.0" encoding="utf-8"?>\r\n<string xmlns="http://tempuri.org/">%s</string>' \
    '&lt;?xml version="1.0"?&gt;&lt;ProjectInfo&gt;&lt;Success&gt;Files received&lt;/Success&gt;&lt;/ProjectInfo&gt;&lt;ProjectInfo&gt;&lt;Error&gt;Late&lt;/Error&gt;&lt;/ProjectInfo&gt;' >"$w/activities.xml"
  printf '<string><ProjectInfo><FTPServer>h</FTPServer><FTPUser><![CDATA[u]]></FTPUser><!-- c --><FTPPassword>&#x41;&#66;</FTPPassword></ProjectInfo></string>' >"$w/nested.xml"
  # A reply nested 25,000 levels deep.
  python3 -c 'import sys; sys.stdout.write("<a>" * 25000)' >"$w/deep.xml"

  rm -rf "$T"
}

# Replays the committed regression inputs of a target once each.
replay() {
  local t="$1" dir="$ROOT/tests/fuzz/regressions/$1"
  [ -d "$dir" ] || return 0
  "$BUILD/fuzz/$t" -rss_limit_mb=2048 -timeout=10 "$dir"/* >"$BUILD/logs/$t.replay.log" 2>&1 \
    || { echo "FAILED: $t on a regression input (see $BUILD/logs/$t.replay.log)"; tail -30 "$BUILD/logs/$t.replay.log"; return 1; }
}

run_one() {
  local t="$1" secs="$2" corpus="$BUILD/corpus/$1"
  mkdir -p "$corpus" "$BUILD/artifacts" "$BUILD/logs"
  local extra=()
  [ -d "$ROOT/tests/fuzz/regressions/$t" ] && extra+=("$ROOT/tests/fuzz/regressions/$t")
  [ -d "$BUILD/seeds/$t" ] && extra+=("$BUILD/seeds/$t")
  if nice -n "$NICE" "$BUILD/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
       -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" "$corpus" "${extra[@]}" \
       >"$BUILD/logs/$t.log" 2>&1; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$BUILD/logs/$t.log" | awk '{print $2}') executions in ${secs}s, no finding"
  else
    echo "FAILED: $t (see $BUILD/logs/$t.log and $BUILD/artifacts/)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$BUILD/logs/$t.log" | head -10
    return 1
  fi
}

case "${1:-all}" in
  build) build ;;
  seeds) build; seeds ;;
  run)
    build
    [ -d "$BUILD/seeds" ] || seeds
    run_one "$2" "${3:-60}" ;;
  all)
    build
    seeds
    mkdir -p "$BUILD/logs"
    status=0
    for t in "${TARGETS[@]}"; do replay "$t" || status=1; done
    # Targets side by side, JOBS at a time.
    pids=()
    for t in "${TARGETS[@]}"; do
      run_one "$t" "$SECONDS_EACH" &
      pids+=($!)
      while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
    done
    for p in "${pids[@]}"; do wait "$p" || status=1; done
    exit "$status" ;;
  *) echo "usage: $0 [build|seeds|run TARGET SECONDS]"; exit 2 ;;
esac
