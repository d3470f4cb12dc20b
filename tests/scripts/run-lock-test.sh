#!/bin/sh
# Two scripts/run started at once (the linked hosts of the README). On a tree already built
# neither sets up, configures or builds again, neither waits for the other, and both hosts
# start; after a source change one builds while the other waits for it, and both hosts start;
# once the presets change, a run configures again. A scenario given as --scenario=FILE stands
# for the default one. The fixture tree holds scripts/run as it is, a set-up and a configuration
# that each leave a mark when they run, and a release preset whose one build step leaves its
# mark and fails when a second build runs it at the same time; the host it builds prints its
# arguments. While both run, ninja takes a second to find whether there is work, so that the two
# runs' checks meet.
set -u
run=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
cp "$run" "$tree/scripts/run"
printf '#!/bin/sh\necho setup >> "%s/marks"\n' "$tree" > "$tree/scripts/setup"
chmod +x "$tree/scripts/run" "$tree/scripts/setup"
cat > "$tree/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [ { "name": "release", "generator": "Ninja", "binaryDir": "${sourceDir}/build/release" } ],
  "buildPresets": [ { "name": "release", "configurePreset": "release" } ]
}
JSON
cat > "$tree/step.sh" <<'STEP'
# The build step: refuses to run beside itself, and takes long enough for two builds to meet.
mkdir "$1.busy" 2>/dev/null || { echo "two builds ran the step at once" >&2; exit 1; }
echo build >> "$2"
sleep 1
printf '#!/bin/sh\necho "host $*"\n' > "$1"
chmod +x "$1"
rmdir "$1.busy"
STEP
cat > "$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(fixture NONE)
file(APPEND ${CMAKE_SOURCE_DIR}/marks "configure\n")
set(host ${CMAKE_BINARY_DIR}/host/gamecore-host)
add_custom_command(OUTPUT ${host} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND sh ${CMAKE_SOURCE_DIR}/step.sh ${host} ${CMAKE_SOURCE_DIR}/marks DEPENDS ${CMAKE_SOURCE_DIR}/source.txt)
add_custom_target(gamecore-host ALL DEPENDS ${host})
add_custom_target(gamecore)
CMAKE
echo 1 > "$tree/source.txt"
JOBS=1 "$tree/scripts/run" --first >/dev/null 2>"$tree/err0" || { cat "$tree/err0"; echo "the first build failed"; exit 1; }
grep -qx build "$tree/marks" || { echo "the first run built nothing"; exit 1; }

mkdir "$tree/bin"
printf '#!/bin/sh\nfor a in "$@"; do [ "$a" != -n ] || sleep 1; done\nexec "%s" "$@"\n' "$(command -v ninja)" > "$tree/bin/ninja"
chmod +x "$tree/bin/ninja"

# Both runs at once, each host started with its own arguments.
together() {
  rm -f "$tree/marks"
  PATH="$tree/bin:$PATH" JOBS=1 "$tree/scripts/run" --listen 1 >"$tree/out1" 2>"$tree/err1" &
  one=$!
  PATH="$tree/bin:$PATH" JOBS=1 "$tree/scripts/run" --listen 2 >"$tree/out2" 2>"$tree/err2" &
  two=$!
  failed=0
  wait $one || failed=1
  wait $two || failed=1
  cat "$tree/err1" "$tree/err2"
  [ $failed -eq 0 ] || { echo "a run failed"; exit 1; }
  grep -qx "host --scenario $tree/scenarios/sprint.json --listen 1" "$tree/out1" &&
    grep -qx "host --scenario $tree/scenarios/sprint.json --listen 2" "$tree/out2" || { echo "a host did not start"; exit 1; }
}

together
[ ! -e "$tree/marks" ] || { echo "a run on the built tree did more than start its host:"; cat "$tree/marks"; exit 1; }
! grep -q "waiting" "$tree/err1" "$tree/err2" || { echo "a run on the built tree said it waited for a build, with nothing to build"; exit 1; }

JOBS=1 "$tree/scripts/run" --scenario="$tree/other.json" --json >"$tree/out0" 2>"$tree/err0" || { cat "$tree/err0"; exit 1; }
grep -qx "host --scenario=$tree/other.json --json" "$tree/out0" || { echo "--scenario=FILE did not stand for the default scenario:"; cat "$tree/out0"; exit 1; }

echo 2 > "$tree/source.txt"
together
[ "$(grep -cx build "$tree/marks")" -eq 1 ] || { echo "the change was not built once"; exit 1; }
cat "$tree/err1" "$tree/err2" | grep -q "scripts/run: waiting for another build of build/release" ||
  { echo "neither run waited for the other"; exit 1; }

# The presets changed since the tree was configured: it is set up and configured again.
sleep 1
touch "$tree/CMakePresets.json"
rm -f "$tree/marks"
JOBS=1 "$tree/scripts/run" --again >/dev/null 2>"$tree/err3" || { cat "$tree/err3"; echo "the run after the presets changed failed"; exit 1; }
grep -qx setup "$tree/marks" && grep -qx configure "$tree/marks" || { echo "the presets changed, and the run did not configure again"; exit 1; }
