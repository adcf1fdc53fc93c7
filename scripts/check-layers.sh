#!/usr/bin/env bash
# Checks the include layering (docs/architecture.md) beyond what the build enforces by
# itself. Run after a build: scripts/check-layers.sh [BUILD_DIR]
#
# 1. Probes: a scratch source placed in a layer, compiled with that layer's own flags
#    (from BUILD_DIR/compile_commands.json), must build with a header its layer uses
#    and must fail with one of a layer it may not use. This shows the include views
#    hold, whatever a later change to the CMake files does to them.
# 2. Library headers live in the system include folder, which every file sees, so the
#    include paths cannot keep `#include <sqlite3.h>` out of the game: each library's
#    headers may be included only by the files of the backend that wraps it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
failed=0

python3 - "$BUILD_DIR" <<'EOF' || failed=1
import json, os, shlex, subprocess, sys, tempfile

build = sys.argv[1]
commands = {os.path.relpath(c["file"], os.getcwd()): c for c in json.load(open(os.path.join(build, "compile_commands.json")))}

# (a source file of the layer, a header the layer uses, a header it may not use)
probes = [
    ("engine/core/Scene.cpp", "engine/core/Log.h", "engine/ui/Gui.h"),
    ("engine/core/Scene.cpp", "engine/core/Registry.h", "engine/runtime/Engine.h"),
    ("engine/core/Scene.cpp", "engine/routines/Routine.h", "engine/scene/SceneManager.h"),
    ("engine/core/Scene.cpp", "engine/core/Math.h", "engine/platform/Platform.h"),
    ("engine/core/Scene.cpp", "engine/core/Math.h", "engine/render/Material.h"),
    ("engine/core/Scene.cpp", "engine/core/Assets.h", "engine/scene/SceneLoader.h"),
    ("engine/physics/Collider.cpp", "engine/physics/Rigidbody.h", "engine/ui/Gui.h"),
    # A mesh collider's triangles are the core's mesh data, not the renderer's.
    ("engine/physics/Collider.cpp", "engine/core/Mesh.h", "engine/render/MeshRenderer.h"),
    # The file store tells its problems through Prefs' sink, which the game points at
    # its notices; it sees no UI.
    ("engine/prefs/SqlitePrefStore.cpp", "engine/prefs/Prefs.h", "engine/ui/Notice.h"),
    # Analytics go through the engine's store, never a store backend of their own.
    ("packages/ads/AdsService.cpp", "engine/prefs/Prefs.h", "engine/prefs/SqlitePrefStore.h"),
    ("engine/ui/UiSystem.cpp", "engine/ui/UiLayout.h", "engine/ui/UiBackend.h"),
    ("engine/ui/UiSystem.cpp", "engine/platform/Platform.h", "engine/platform/SdlInput.h"),
    ("engine/prefs/Prefs.cpp", "engine/prefs/Prefs.h", "engine/prefs/SqlitePrefStore.h"),
    ("engine/render/RenderQueue.cpp", "engine/render/Material.h", "engine/render/GlApi.h"),
    ("engine/scene/SceneLoader.cpp", "engine/scene/SceneManager.h", "engine/scripting/StateDump.h"),
    # Scene files read materials through the sections the render layer registers.
    ("engine/scene/SceneLoader.cpp", "engine/core/AssetSections.h", "engine/render/Material.h"),
    ("packages/paths/PathFollower.cpp", "engine/core/Scene.h", "game/gameplay/GameConstants.h"),
    ("packages/tween/Tween.cpp", "engine/core/Scene.h", "packages/paths/PathFollower.h"),
    ("game/hud/RadarSystem.cpp", "packages/minimap/MiniMap.h", "engine/platform/SdlInput.h"),
    ("game/hud/RadarSystem.cpp", "engine/physics/PhysicsWorld.h", "engine/physics/PhysicsRecords.h"),
    ("game/hud/RadarSystem.cpp", "engine/runtime/Engine.h", "engine/scripting/ScenarioRunner.h"),
    ("packages/vehicle/CarController.cpp", "engine/physics/PhysicsWorld.h", "engine/physics/PhysicsRecords.h"),
    ("game/hud/RadarSystem.cpp", "engine/render/Material.h", "engine/render/Renderer.h"),
]

def compile_with(entry, header):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write('#include "%s"\n' % header)
        scratch = f.name
    try:
        args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
        # The same compiler and flags, on the scratch file, with no output kept.
        out = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-MD", "-MMD") or a == entry["file"] or a.endswith(os.path.relpath(entry["file"], entry["directory"])) and a.endswith(".cpp"):
                continue
            out.append(a)
        out = [a for a in out if a != "-c"] + ["-fsyntax-only", scratch]
        r = subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True)
        return r.returncode == 0, r.stderr
    finally:
        os.unlink(scratch)

bad = 0
for source, allowed, forbidden in probes:
    entry = commands.get(source)
    if not entry:
        print("check-layers: %s is not in %s/compile_commands.json" % (source, build))
        bad += 1
        continue
    ok, err = compile_with(entry, allowed)
    if not ok:
        print("check-layers: %s's layer cannot include %s, which it uses:\n%s" % (source, allowed, err))
        bad += 1
    ok, err = compile_with(entry, forbidden)
    if ok:
        print("check-layers: %s's layer can include %s, which it may not use" % (source, forbidden))
        bad += 1
    elif "No such file or directory" not in err:
        print("check-layers: %s with %s failed for another reason:\n%s" % (source, forbidden, err))
        bad += 1
print("check-layers: %d probes, %d wrong" % (len(probes), bad))
sys.exit(1 if bad else 0)
EOF

# Library headers: the pattern, then the files that may include them.
check_library() {
  local what="$1" pattern="$2"
  shift 2
  local allowed="$*"
  local hits
  hits=$(grep -rlE "#include [<\"]($pattern)" engine packages game app tools --include='*.cpp' --include='*.h' || true)
  for f in $hits; do
    local ok=0
    for a in $allowed; do
      # shellcheck disable=SC2053
      [[ $f == $a ]] && ok=1
    done
    if [ $ok = 0 ]; then
      echo "check-layers: $f includes $what headers, which only its backend may"
      failed=1
    fi
  done
}
check_library SDL 'SDL' engine/platform/DesktopPlatform.cpp engine/platform/SdlInput.cpp engine/platform/Controls.cpp engine/platform/Window.cpp \
  engine/platform/GraphicsMemory.cpp engine/platform/VideoPlayer.cpp engine/platform/WebPlatform.cpp engine/ui/UiBackend.cpp \
  app/WindowMode.cpp
check_library OpenGL 'epoxy/|GL/|GLES' engine/render/GlApi.h engine/platform/DesktopPlatform.cpp engine/platform/Window.cpp \
  engine/ui/UiBackend.cpp
check_library 'Dear ImGui' 'imgui|backends/imgui' engine/ui/UiBackend.cpp
check_library OpenAL 'AL/|al\.h|alc\.h' engine/audio/AudioDevice.cpp
check_library FFmpeg 'libav|libsw' engine/platform/VideoPlayer.cpp
check_library SQLite 'sqlite3' engine/prefs/SqlitePrefStore.cpp
check_library stb 'stb' engine/platform/Screenshot.cpp
check_library Bullet 'bt[A-Z]|Bullet|bullet/' 'engine/physics/*'

if [ $failed = 0 ]; then echo "check-layers: ok"; fi
exit $failed
