// The web version's figures for bench/run's web group, measured in Debian's chromium
// (headless, SwiftShader's WebGL 2) against the built page served from 127.0.0.1.
// Prints one JSON object on standard output.
//
//   node bench.mjs fps SECONDS SKIP [WxH [QUERY]]  mission 1 driven by the autoplay in
//       the page, drawn, for SECONDS of game time: the frame rate of each second of the
//       real clock from SKIP on (the game's own "frame rate second" lines); QUERY is added
//       to the page's address (e.g. "&render-scale=1")
//   node bench.mjs start                   a first visit (empty profile, no cache):
//       navigation to the menu's first frame shown (and the game's end after it), and
//       every file the page fetched, with its size and its size after gzip -9
//   node bench.mjs heap                    mission 1 by autoplay to its end on the
//       headless clock: the size of the wasm memory at the end (it only grows)
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { buildDir, launch, newProfile, open, removeProfile, startServer, waitForExit, waitForLine } from "./browser.mjs";

const [what, ...rest] = process.argv.slice(2);
const FRAME_RATE = /^frame rate second (\d+): (\d+) frames in ([0-9.]+) s, [0-9.]+ per second, ([0-9.]+) ms/;

// Keeps the time (ms since navigation started) of the page's first line that matches.
const stampLines = () => {
  window.tcLineTimes = [];
  const log = console.log.bind(console);
  console.log = (...a) => {
    window.tcLineTimes.push([performance.now(), String(a[0])]);
    log(...a);
  };
};

// The wasm memory's size, found among the instance's exports (the memory only grows,
// so its size at any time is the peak so far).
const memoryBytes = () => window.transportCadet && window.transportCadet.memoryBytes && window.transportCadet.memoryBytes();

async function withPage(options, body) {
  const { server, url } = await startServer();
  const profile = newProfile();
  const browser = await launch({ profile, ...options });
  try {
    return await body(browser, url);
  } finally {
    await browser.close();
    removeProfile(profile);
    server.close();
  }
}

async function fps(seconds, skip, size = "1280x720", extra = "") {
  const [width, height] = size.split("x").map(Number);
  return withPage({ width, height }, async (browser, url) => {
    const load0 = loadavg()[0];
    const q = `?autoplay=1&no-vsync&no-ads&log&quit-after=${seconds}&no-offline&windowed${extra}`;
    const r = await open(browser, url + q);
    const status = await waitForExit(r, seconds * 60000 + 120000);
    const secs = r.lines.map((l) => FRAME_RATE.exec(l)).filter(Boolean)
      .map((m) => ({ index: Number(m[1]), frames: Number(m[2]), seconds: Number(m[3]), cpuMs: Number(m[4]) }));
    const kept = secs.filter((s) => s.index >= skip);
    const rates = kept.map((s) => s.frames / s.seconds).sort((a, b) => a - b);
    const canvas = await r.page.evaluate(() => [canvas.width, canvas.height]);
    const peak_bytes = await r.page.evaluate(memoryBytes);
    return {
      status, canvas, seconds: kept.length, peak_bytes,
      fps: rates.length ? rates[Math.floor(rates.length / 2)] : null,
      tier: r.lines.filter((l) => /^(sun shadows|look):|^3D view drawn at/.test(l)),
      load: (load0 + loadavg()[0]) / 2,
      errors: r.errors, last: status === 0 ? [] : r.lines.slice(-5),
    };
  });
}

async function start() {
  return withPage({}, async (browser, url) => {
    const page = (await browser.pages())[0];
    await page.evaluateOnNewDocument(stampLines);
    const fetched = new Set();
    page.on("response", (res) => {
      const u = new URL(res.url());
      if (u.origin === new URL(url).origin && res.status() === 200) fetched.add(u.pathname.slice(1) || "index.html");
    });
    const load0 = loadavg()[0];
    // As the native figure: the menu straight away (no film), one frame drawn and shown,
    // then the end; the time is the page's line for the end, so shutdown is counted too.
    const r = await open(browser, url + "?scene=Main_Menu&quit-after=0&no-ads&no-offline");
    const status = await waitForExit(r, 120000);
    const shown = await page.evaluate(() => window.tcLineTimes.find(([, l]) => /^transport-cadet exited/.test(l))[0]);
    // Where the time went: the code and data downloaded and the runtime started.
    const runtime_ms = await page.evaluate(() => window.transportCadet.started);
    const load = (load0 + loadavg()[0]) / 2;
    const files = [...fetched].sort().map((name) => {
      const bytes = readFileSync(join(buildDir, name));
      return { name, bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
    });
    return {
      status, menu_ms: shown, runtime_ms, load, files, lines: process.env.TC_BENCH_LINES ? await page.evaluate(() => window.tcLineTimes.map(([t, l]) => Math.round(t) + " " + l)) : undefined,
      bytes: files.reduce((s, f) => s + f.bytes, 0), gzip: files.reduce((s, f) => s + f.gzip, 0),
      errors: r.errors,
    };
  });
}

async function heap() {
  return withPage({}, async (browser, url) => {
    const r = await open(browser, url + "?headless=1&autoplay=1&no-offline");
    const status = await waitForExit(r, 600000);
    const result = r.lines.find((l) => l.split("|").length === 6 && l.split("|")[0].trim() === "1") || null;
    return { status, peak_bytes: await r.page.evaluate(memoryBytes), result, errors: r.errors };
  });
}

let out;
if (what === "fps") out = await fps(Number(rest[0] || 14), Number(rest[1] || 3), rest[2], rest[3]);
else if (what === "start") out = await start();
else if (what === "heap") out = await heap();
else {
  console.error("usage: node bench.mjs fps SECONDS SKIP [WxH [QUERY]] | start | heap");
  process.exit(2);
}
console.log(JSON.stringify(out));
