#!/usr/bin/env bash
# ./build.sh run   installs what is missing, builds the program with its catalogues and manual, and
#                  starts Tessamond ZUVO
# ./build.sh test  installs what is missing, builds everything (suites and benchmarks too), runs every
#                  test and every benchmark once, then every suite again under the sanitizers (build-asan/)
# Builds run as many jobs as the machine has cores; JOBS=n sets another number.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev gettext qt6-base-dev
          libzip-dev xvfb xauth fonts-liberation fonts-dejavu-core poppler-utils zip unzip unrtf tzdata
          qt6-translations-l10n clang libclang-rt-14-dev llvm-14 libxml2-utils
          python3 openbox xdotool x11-xkb-utils xclip x11-apps x11-utils)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

jobs="${JOBS:-$(nproc)}"

# build [target...]: the whole tree, or only the targets named.
build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build build --parallel "$jobs" "${targets[@]}"
}

# Every suite again, built by clang under AddressSanitizer and UBSan in build-asan/: memory errors,
# undefined behaviour (overflows, casts of huge doubles) and leaks fail the test, in every suite.
sanitized_tests() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DZUVO_SANITIZE=ON >/dev/null
  cmake --build build-asan --parallel "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

# Every benchmark once, each measure a single iteration: a benchmark that aborts, throws or reports an
# error fails the run. Timings mean nothing here. The benchmarks keep their files and
# settings in a temporary home of their own.
benchmark_smoke() {
  local home bench
  home=$(mktemp -d)
  for bench in build/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $bench"
    if ! HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
         QT_QPA_PLATFORM=offscreen "$bench" --benchmark_min_time=0 >"$home/out" 2>&1 \
       || grep -q 'ERROR OCCURRED' "$home/out"; then
      cat "$home/out"
      rm -rf "$home"
      echo "benchmark failed: $bench" >&2
      return 1
    fi
  done
  rm -rf "$home"
}

case "${1:-}" in
  run)
    install_missing
    # What the program needs, not the suites and benchmarks.
    build tessamond-zuvo zuvo_catalogues zuvo_manuals
    exec build/bin/tessamond-zuvo
    ;;
  test)
    install_missing
    build
    # Tests draw offscreen and keep their files in temporary folders of their own; the desktop tier
    # (label desktop) starts X displays of its own for the program as built.
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
    benchmark_smoke
    sanitized_tests
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
