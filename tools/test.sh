#!/bin/sh
# Builds and runs every test: an optimized build with g++ runs them all, and a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, which
# stops at the first report, runs again what a sanitizer can change (the
# tests labelled unit, e2e, robustness and fuzz), the fuzz targets among them,
# briefly. Between them, every program and test is linked once more by g++
# with link-time optimization, which stops on two types of one name (an ODR
# violation): unoptimized, since only the link's comparison of types counts.
# The web player is built first, by emscripten, so that the optimized build's
# tests play every example in it in headless Chromium (the page must show what
# the native build prints) and install it.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

emcmake cmake -S . -B build-wasm -DTHICKET_WERROR=ON
cmake --build build-wasm -j "$jobs"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTHICKET_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-odr -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DTHICKET_WERROR=ON -DTHICKET_ODR_CHECK=ON
cmake --build build-odr -j "$jobs"

# Nothing is inlined in the sanitized build: a fault that inlining hides (a
# copy made through the wrong one of two types of one name, say) is reported.
# Line tables are all the debug information a report needs.
cmake -S . -B build-clang-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHICKET_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fno-inline \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DTHICKET_SANITIZE=ON -DTHICKET_FUZZ=ON
cmake --build build-clang-asan -j "$jobs"

# What no sanitizer can change was tested once, above: the documents, the
# package, the editors' set-ups and the web player.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-clang-asan --output-on-failure -j "$jobs" \
    -L "unit|e2e|robustness|fuzz"
