#!/bin/sh
# Two scripts/run started at once after a source change: one builds while the other waits for
# it, and both hosts start. The fixture tree holds scripts/run as it is, a set-up that does
# nothing, and a release preset whose one build step fails when a second build runs it at the
# same time; the host it builds prints its arguments.
set -u
run=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
cp "$run" "$tree/scripts/run"
printf '#!/bin/sh\n' > "$tree/scripts/setup"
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
sleep 1
printf '#!/bin/sh\necho "host $*"\n' > "$1"
chmod +x "$1"
rmdir "$1.busy"
STEP
cat > "$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(fixture NONE)
set(host ${CMAKE_BINARY_DIR}/host/gamecore-host)
add_custom_command(OUTPUT ${host} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND sh ${CMAKE_SOURCE_DIR}/step.sh ${host} DEPENDS ${CMAKE_SOURCE_DIR}/source.txt)
add_custom_target(gamecore-host ALL DEPENDS ${host})
add_custom_target(gamecore)
CMAKE
echo 1 > "$tree/source.txt"
JOBS=1 "$tree/scripts/run" --first >/dev/null 2>"$tree/err0" || { cat "$tree/err0"; echo "the first build failed"; exit 1; }

echo 2 > "$tree/source.txt"
JOBS=1 "$tree/scripts/run" --listen 1 >"$tree/out1" 2>"$tree/err1" &
one=$!
JOBS=1 "$tree/scripts/run" --listen 2 >"$tree/out2" 2>"$tree/err2" &
two=$!
failed=0
wait $one || failed=1
wait $two || failed=1
cat "$tree/err1" "$tree/err2"
[ $failed -eq 0 ] || { echo "a run failed"; exit 1; }
grep -qx "host --scenario $tree/scenarios/sprint.json --listen 1" "$tree/out1" &&
  grep -qx "host --scenario $tree/scenarios/sprint.json --listen 2" "$tree/out2" || { echo "a host did not start"; exit 1; }
cat "$tree/err1" "$tree/err2" | grep -q "scripts/run: waiting for another build of build/release" ||
  { echo "neither run waited for the other"; exit 1; }
