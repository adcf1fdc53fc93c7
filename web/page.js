// Starts the game in the page: checks for WebGL 2, shows the download's progress,
// passes the query parameters as the command line, sends the game's standard output
// and error to the console, and gives the game what the browser has for a phone
// (video element, back gesture, full screen, persistent storage, offline start).
import { gameArguments, pageFlag } from "./args.js";

const $ = (id) => document.getElementById(id);
const canvas = $("canvas");
const search = location.search;
const headless = pageFlag(search, "headless");

// withPlayAgain: a button under the text that starts the game afresh.
function showMessage(text, withPlayAgain = false) {
  $("loading").style.display = "none";
  const m = $("message");
  m.textContent = "";
  const p = document.createElement("p");
  p.textContent = text;
  m.appendChild(p);
  if (withPlayAgain) {
    const again = document.createElement("button");
    again.id = "again";
    again.type = "button";
    again.textContent = "Play again";
    again.addEventListener("click", () => location.reload());
    m.appendChild(again);
  }
  m.style.display = "flex";
}

function hasWebGL2() {
  try {
    return !!document.createElement("canvas").getContext("webgl2");
  } catch (e) {
    return false;
  }
}

// Download progress over the code and the data, with their sizes from the build.
const progress = { wasm: 0, data: 0, wasmTotal: 1, dataTotal: 1 };
function showProgress() {
  const done = progress.wasm + progress.data, total = progress.wasmTotal + progress.dataTotal;
  const share = Math.max(0, Math.min(1, done / total));
  $("fill").style.width = (share * 100).toFixed(1) + "%";
  $("status").textContent = share < 1 ? `Loading ${Math.floor(share * 100)} %` : "Starting";
}

async function fetchWithProgress(url, key) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const reader = response.body.getReader();
  const parts = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    progress[key] += value.length;
    showProgress();
  }
  return new Blob(parts).arrayBuffer();
}

// The intro film on the page's video element; resolves 1 when skipped, 0 at its end.
function playVideo(blob) {
  const video = $("video");
  return new Promise((resolve) => {
    const url = URL.createObjectURL(blob);
    let settled = false;
    const finish = (skipped) => {
      if (settled) return;
      settled = true;
      video.pause();
      video.style.display = "none";
      video.removeAttribute("src");
      video.load();
      URL.revokeObjectURL(url);
      for (const [type, fn] of listeners) window.removeEventListener(type, fn, true);
      resolve(skipped);
    };
    const skip = (e) => {
      e.preventDefault();
      finish(1);
    };
    const listeners = [["pointerdown", skip], ["touchstart", skip], ["keydown", skip]];
    for (const [type, fn] of listeners) window.addEventListener(type, fn, { capture: true, passive: false });
    video.onended = () => finish(0);
    video.onerror = () => finish(-1);
    video.src = url;
    video.style.display = "block";
    video.play().catch(() => finish(-1));
  });
}

// The phone's back gesture (or the browser's back button) is the game's back key:
// an entry of our own is kept on the history so that going back stays on the page.
function keepBackEntry() {
  if (!history.state || !history.state.transportCadet) history.pushState({ transportCadet: true }, "");
}
window.addEventListener("popstate", () => {
  if (Module._tc_web_back_key) {
    Module._tc_web_back_key(1);
    setTimeout(() => Module._tc_web_back_key(0), 80);
  }
  keepBackEntry();
});

// Full screen from the first touch (unless ?windowed) or from the button; landscape
// where the browser lets the page lock it. Neither is the player's concern when the
// browser says no: the game plays on as it is.
async function enterFullScreen() {
  try {
    if (!document.fullscreenElement) await document.documentElement.requestFullscreen({ navigationUI: "hide" });
  } catch (e) {
    console.log("full screen refused: " + e.message);
    return;
  }
  if (screen.orientation && screen.orientation.lock) {
    try {
      await screen.orientation.lock("landscape");
    } catch (e) {
      console.log("landscape lock refused: " + e.message);
    }
  }
}
// The Full screen button shows whenever the page is not full screen (a headless run
// aside), in a strip of its own along the top: the game lays its screens out below it
// (the strip is added to the top safe-area inset the game reads, index.html).
function showFullButton(show) {
  $("full").style.display = show ? "block" : "none";
  document.documentElement.style.setProperty("--tc-page-strip", show ? "34px" : "0px");
}
window.addEventListener("pointerdown", () => keepBackEntry(), { once: true, capture: true });
// A touch lets the page go full screen only when the finger is lifted (browsers count
// the touch's end as the player's gesture, not its start).
function firstTouchEnd(e) {
  if (e.pointerType !== "touch") return;
  window.removeEventListener("pointerup", firstTouchEnd, true);
  if (!pageFlag(search, "windowed")) enterFullScreen();
}
window.addEventListener("pointerup", firstTouchEnd, true);
window.addEventListener("keydown", () => keepBackEntry(), { once: true, capture: true });
$("full").addEventListener("click", enterFullScreen);
document.addEventListener("fullscreenchange", () => showFullButton(!document.fullscreenElement && !headless));

// Browsers start sound only after a touch or key: the audio context is resumed on each
// until it runs (the game's music waits where it is until then). While the page is
// hidden the game stands still, and so does its sound: the context is held and goes on
// from the same place when the page is shown again.
const audioContext = () => window.AL && AL.currentCtx && AL.currentCtx.audioCtx;
function resumeAudio() {
  const ctx = audioContext();
  if (ctx && ctx.state !== "running" && !document.hidden) ctx.resume().catch(() => {});
}
for (const type of ["pointerdown", "touchstart", "keydown"]) window.addEventListener(type, resumeAudio, true);
let heldWhileHidden = false;
document.addEventListener("visibilitychange", () => {
  const ctx = audioContext();
  if (!ctx) return;
  if (document.hidden) {
    heldWhileHidden = ctx.state === "running";
    if (heldWhileHidden) ctx.suspend();
  } else if (heldWhileHidden || ctx.state === "interrupted") {
    // Shown again: no gesture is needed for a context that has run before.
    heldWhileHidden = false;
    ctx.resume().catch(() => {});
  }
});

// The game's last lines on standard error: what a game that could not start said.
const lastErrors = [];
const Module = (window.Module = {
  canvas,
  arguments: gameArguments(search),
  print: (line) => console.log(line),
  printErr: (line) => {
    lastErrors.push(line);
    if (lastErrors.length > 2) lastErrors.shift();
    console.log(line);
  },
  tcPlayVideo: playVideo,
  locateFile: (path) => path,
  setStatus: (text) => {
    const m = /\((\d+)\/(\d+)\)/.exec(text || "");
    if (m) {
      progress.data = Number(m[1]);
      progress.dataTotal = Math.max(1, Number(m[2]));
      showProgress();
    }
  },
  instantiateWasm(imports, receive) {
    fetchWithProgress("transport-cadet.wasm", "wasm")
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((r) => {
        // The wasm memory (made by the module or handed to it): its size is what the
        // game has taken so far, as it never gives memory back.
        const all = [...Object.values(r.instance.exports), ...Object.values(imports).flatMap((m) => Object.values(m))];
        const memory = all.find((v) => v instanceof WebAssembly.Memory);
        if (memory) window.transportCadet.memoryBytes = () => memory.buffer.byteLength;
        receive(r.instance, r.module);
      })
      .catch((e) => showMessage("The game could not be loaded: " + e.message));
    return {};
  },
  onRuntimeInitialized() {
    $("loading").style.display = "none";
    showFullButton(!headless && !document.fullscreenElement);
    canvas.focus();
    window.transportCadet.started = performance.now();
  },
  onExit(status) {
    if (window.transportCadet.exitStatus !== null) return;
    window.transportCadet.exitStatus = status;
    console.log(`transport-cadet exited with status ${status}`);
    // In a window the player chose to leave, or the game could not start or go on: the
    // page says so (a game that could not start says why) instead of showing its last
    // frame, and offers a new start. The autoplay's end is no player's.
    if (headless || new URLSearchParams(search).has("autoplay")) return;
    showFullButton(false);
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    showMessage(status === 0 ? "You have left Transport Cadet."
                             : "The game stopped: " + (lastErrors.join(" ") || `status ${status}`), true);
  },

  onAbort(what) {
    window.transportCadet.exitStatus = -1;
    showMessage("The game stopped: " + what);
  },
});
window.transportCadet = { exitStatus: null, started: null };
// The game's state dump (the native --dump's record: the scene, the screen, every
// object and where the layout puts each element, screenRect in canvas pixels), or
// null while the game is not running. For tests and for looking into a running page.
Module.tcDump = () => {
  const text = Module._tc_web_dump && Module._tc_web_dump();
  return text ? JSON.parse(Module.UTF8ToString(text)) : null;
};
// A link opened as the game's own buttons open theirs: only one of the game's own https
// addresses gets a tab (true), anything else is refused with the game's log line.
Module.tcOpenLink = (url) => {
  if (!Module._tc_web_open_link) return false;
  const bytes = new TextEncoder().encode(String(url) + "\0");
  const top = Module.stackSave();
  try {
    const at = Module.stackAlloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    return Module._tc_web_open_link(at) === 1;
  } finally {
    Module.stackRestore(top);
  }
};
// The game's end unwinds its stack by throwing its exit status; once the game has
// waited for the browser on its way, nothing catches that throw but the page.
const isExit = (e) => e && e.name === "ExitStatus";
window.addEventListener("error", (e) => isExit(e.error) && e.preventDefault());
window.addEventListener("unhandledrejection", (e) => isExit(e.reason) && e.preventDefault());

async function start() {
  if (!hasWebGL2()) {
    showMessage(
      "Transport Cadet needs WebGL 2, which this browser does not offer (or has switched off). " +
        "A current Chrome, Firefox, Edge or Safari on a phone or computer has it.",
    );
    return;
  }
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then((kept) => console.log(`persistent storage ${kept ? "granted" : "not granted"}`));
  }
  if ("serviceWorker" in navigator && window.isSecureContext && !pageFlag(search, "no-offline")) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.log("offline start unavailable: " + e.message));
  }
  try {
    const sizes = await (await fetch("sizes.json")).json();
    progress.wasmTotal = sizes.wasm;
    progress.dataTotal = sizes.data;
  } catch (e) {
    // The bar then moves by what arrives.
  }
  showProgress();
  const script = document.createElement("script");
  script.src = "transport-cadet.js";
  script.onerror = () => showMessage("The game could not be loaded (transport-cadet.js is missing).");
  document.body.appendChild(script);
}
start();
