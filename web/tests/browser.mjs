// Drives Debian's chromium, headless, with SwiftShader's WebGL 2, against the built
// page served from 127.0.0.1. Shared by the browser tests and bench/run's web figures.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { serve } from "../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const buildDir = resolve(process.env.WEB_BUILD_DIR || join(here, "..", "..", "build-web"));

// The browser: $CHROMIUM, else chromium (or chrome) found on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // next
    }
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

export async function startServer() {
  if (!existsSync(join(buildDir, "transport-cadet.wasm")))
    throw new Error(`${buildDir} has no web build: run scripts/web.sh --build-only first`);
  const server = await serve(buildDir, { port: 0, host: "127.0.0.1" });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A fresh profile folder unless one is given (a browser restart reuses it).
export function newProfile() {
  return mkdtempSync(join(tmpdir(), "tc-chromium-"));
}
export function removeProfile(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// autoplay: false leaves the browser's rule that sound starts only after a touch or key.
export async function launch({ profile, width = 1280, height = 720, touch = false, scale = 1, autoplay = true } = {}) {
  const args = [
    "--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--enable-webgl",
    "--ignore-gpu-blocklist", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--no-default-browser-check", "--disable-quic", ...(autoplay ? ["--autoplay-policy=no-user-gesture-required"] : []),
    "--disable-background-timer-throttling", ...(process.env.TC_BROWSER_LOG ? ["--enable-logging=stderr", "--v=0"] : []), "--disable-renderer-backgrounding", `--window-size=${width},${height}`,
  ];
  // Chromium refuses to start as root with its sandbox on; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width, height, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale },
    protocolTimeout: 600000,
    pipe: true,
    dumpio: !!process.env.TC_BROWSER_LOG,
  });
}

// Opens the page; every console line and page error is kept on the returned record.
// init: a function run in the page before its own scripts, at each load.
// files: { path: text } put in the game's file system before the game starts (a
// scenario script for ?script=PATH).
export async function open(browser, url, { log = false, init = null, initArg, files = null } = {}) {
  const page = (await browser.pages())[0] || (await browser.newPage());
  if (init) await page.evaluateOnNewDocument(init, initArg);
  if (files) {
    await page.evaluateOnNewDocument((files) => {
      // The page makes window.Module; the files go in with its first pre-run step.
      let module = null;
      Object.defineProperty(window, "Module", {
        configurable: true,
        get: () => module,
        set(m) {
          if (m === module) return;
          module = m;
          const write = () => {
            for (const [path, text] of Object.entries(files)) m.FS.writeFile(path, text);
          };
          m.preRun = [].concat(m.preRun || [], write);
        },
      });
    }, files);
  }
  const record = { page, lines: [], errors: [] };
  page.on("console", (m) => {
    record.lines.push(m.text());
    if (log) console.log("  page: " + m.text());
  });
  page.on("pageerror", (e) => record.errors.push(String(e.message || e)));
  await page.goto(url, { waitUntil: "load" });
  return record;
}

export async function waitForLine(record, pattern, timeout = 120000) {
  const start = Date.now();
  for (;;) {
    const hit = record.lines.find((l) => (typeof pattern === "string" ? l.includes(pattern) : pattern.test(l)));
    if (hit) return hit;
    if (record.errors.length) throw new Error("page error: " + record.errors.join("; "));
    if (Date.now() - start > timeout)
      throw new Error(`no console line ${pattern} in ${timeout} ms; last lines:\n` + record.lines.slice(-15).join("\n"));
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function waitForExit(record, timeout = 300000) {
  await record.page.waitForFunction("window.transportCadet && window.transportCadet.exitStatus !== null", {
    timeout, polling: 200,
  });
  return record.page.evaluate("window.transportCadet.exitStatus");
}

// The game's state dump read from the running page (Module.tcDump(): the native
// --dump's record), waiting until the engine runs.
export async function dump(page, timeout = 60000) {
  await page.waitForFunction("window.Module && Module.tcDump && Module.tcDump() !== null", { timeout, polling: 200 });
  return page.evaluate(() => Module.tcDump());
}

// Where a user-interface element is on the page, in the page's (CSS) pixels, from the
// screenRect the game's layout gives it: { x, y, width, height, centre: {x, y} }.
// Waits until the element is on screen and active. `at` picks a point inside the
// element other than its centre, as shares of its size (e.g. { x: 0.5, y: 0.3 }).
export async function elementOnPage(page, path, { timeout = 60000, at = { x: 0.5, y: 0.5 } } = {}) {
  const start = Date.now();
  for (;;) {
    const found = await page.evaluate((path) => {
      const d = Module.tcDump && Module.tcDump();
      if (!d) return null;
      const o = d.objects.find((o) => o.path === path);
      if (!o || !o.activeInScene || !o.screenRect) return { scene: d.scene, missing: true };
      const box = canvas.getBoundingClientRect();
      const sx = box.width / d.screen.width, sy = box.height / d.screen.height;
      const [x, y, w, h] = o.screenRect;
      return { x: box.left + x * sx, y: box.top + y * sy, width: w * sx, height: h * sy };
    }, path);
    if (found && !found.missing) {
      found.centre = { x: found.x + found.width * at.x, y: found.y + found.height * at.y };
      return found;
    }
    if (Date.now() - start > timeout)
      throw new Error(`${path} is not on screen after ${timeout} ms (scene ${found && found.scene})`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Where an item the overlays drew (the dump's "overlay": the banner, the ad cards, the
// leave-the-game question) is on the page, in CSS pixels, with its text if it is one;
// null when the last frame did not draw it.
export async function overlayOnPage(page, name) {
  const found = await page.evaluate((name) => {
    const d = Module.tcDump && Module.tcDump();
    const item = d && d.overlay[name];
    if (!item) return null;
    const box = canvas.getBoundingClientRect();
    const sx = box.width / d.screen.width, sy = box.height / d.screen.height;
    const [x, y, w, h] = item.rect;
    return { x: box.left + x * sx, y: box.top + y * sy, width: w * sx, height: h * sy, text: item.text };
  }, name);
  if (found) found.centre = { x: found.x + found.width / 2, y: found.y + found.height / 2 };
  return found;
}

// Runs an expression in the page as a script of its own would, not as the player: unlike
// page.evaluate it does not count as a gesture, so what needs one (full screen, sound)
// is still waiting for a touch afterwards.
export async function evaluateQuietly(page, expression) {
  const cdp = await page.target().createCDPSession();
  try {
    const { result, exceptionDetails } = await cdp.send("Runtime.evaluate", {
      expression, userGesture: false, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(exceptionDetails.text + " " + (exceptionDetails.exception?.description || ""));
    return result.value;
  } finally {
    await cdp.detach();
  }
}
