#!/usr/bin/env bash
# ./run.sh installs and builds the viewer alone: its package lists name nothing that only the tests need,
# and its target `viewer` builds the program, its decoding process, its kernel shim and the shipped
# modules and nothing of the tests, the benchmarks or the fuzz targets.
# Usage: check-split.sh SOURCE_FOLDER BUILD_FOLDER "SHIPPED_MODULE;..." (a build configured with the tests)
root=$1
build=$2
IFS=';' read -r -a shipped <<<"$3"
source "$root/scripts/common.sh"
set +e
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
listed() { local wanted=$1; shift; printf '%s\n' "$@" | grep -qx -- "$wanted"; }

# The package lists.
for package in "${TOVASEL_RUN_PACKAGES[@]}"; do
  listed "$package" "${TOVASEL_TEST_PACKAGES[@]}" && fail "$package is in both the run and the test list"
done
for package in libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev imagemagick weston openbox \
               xdotool lintian desktop-file-utils appstream p7zip-full; do
  listed "$package" "${TOVASEL_RUN_PACKAGES[@]}" "${TOVASEL_HEADLESS_PACKAGES[@]}" && fail "./run.sh installs $package"
done
for package in xvfb libgtest-dev; do
  listed "$package" "${TOVASEL_RUN_PACKAGES[@]}" && fail "$package is in the run list"
done

# ./run.sh itself: those lists, a build without the tests, the viewer's target alone.
grep -q 'TOVASEL_TEST_PACKAGES\|TOVASEL_PACKAGES\b' "$root/run.sh" && fail "./run.sh names the test packages"
grep -q -- '-DTOVASEL_TESTS=OFF' "$root/run.sh" || fail "./run.sh configures the tests"
grep -q -- '--target viewer' "$root/run.sh" || fail "./run.sh builds more than the viewer"

# ./run.sh's configuration finds no test framework: it configures with GoogleTest, Google Benchmark
# and Qt Test hidden.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$root" -B "$scratch" -G Ninja -DTOVASEL_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$scratch/configure.log" 2>&1 ||
  fail "./run.sh's configuration needs a test framework: $(tail -20 "$scratch/configure.log")"

# What the target `viewer` builds, read from the build's own rules.
commands=$(ninja -C "$build" -t commands viewer) || { echo "FAIL: no target viewer in $build" >&2; exit 1; }
testing="$root/(tests|bench)/|gtest|gmock|benchmark"
tested=$(grep -E -- "$testing" <<<"$commands" | head -5)
[ -z "$tested" ] || fail "viewer builds what the tests need: $tested"
linked=$(grep -o -- ' -o bin/[^ ]*' <<<"$commands" | sed 's/^ -o //' | sort)
expected=$( { echo bin/Tovasel; echo bin/TovaselDecoder; echo bin/libtvkernel.so; for module in "${shipped[@]}"; do echo "bin/$module.spi"; done; } | sort)
[ "$linked" = "$expected" ] || fail "viewer links
$linked
instead of
$expected"
[ ${#shipped[@]} -ge 11 ] || fail "too few shipped modules: ${shipped[*]}"
exit $status
