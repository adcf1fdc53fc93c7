// What a phone's browser brings, tried in Debian's chromium, headless: a sharp canvas at
// the screen's pixel ratio, rotation, a browser without WebGL 2, the intro film on the
// page's video element, an offline start, sound after the first touch, and a damaged
// store in the browser's storage.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  dump, elementOnPage, launch, newProfile, open, removeProfile, startServer, waitForExit, waitForLine,
} from "./browser.mjs";

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server.close());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function withBrowser(options, body) {
  const profile = options.profile || newProfile();
  const browser = await launch({ ...options, profile });
  try {
    return await body(browser, profile);
  } finally {
    await browser.close();
    if (!options.profile) removeProfile(profile);
  }
}

async function tapElement(page, path, options) {
  const { centre } = await elementOnPage(page, path, options);
  await page.touchscreen.tap(centre.x, centre.y);
}

// Waits until the game has laid its screen out on a canvas of the page's size times
// its pixel ratio; returns [canvas width, height, the dump's screen].
async function waitForScreen(page, width, height, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const d = await dump(page);
    const c = await page.evaluate(() => [canvas.width, canvas.height]);
    if (c[0] === width && c[1] === height && d.screen.width === width && d.screen.height === height) return d.screen;
    if (Date.now() - start > timeout)
      throw new Error(`canvas ${c} and screen ${d.screen.width}x${d.screen.height}, not ${width}x${height}`);
    await sleep(200);
  }
}

describe("the page on a phone's browser", () => {
  test("draws sharp at a pixel ratio of 2, its taps land, and it follows rotation", async () => {
    await withBrowser({ width: 800, height: 360, touch: true, scale: 2 }, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound |^no audio device/);
      // One canvas pixel for each of the screen's pixels.
      const wide = await waitForScreen(r.page, 1600, 720);
      assert.equal(wide.portrait, false);
      await tapElement(r.page, "/UI/MainMenu/Play");
      await waitForLine(r, "sound music_selection");

      // Turned upright, then back: the canvas, the layout and the taps follow.
      await r.page.setViewport({ width: 360, height: 800, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
      const upright = await waitForScreen(r.page, 720, 1600);
      assert.equal(upright.portrait, true);
      const back = await elementOnPage(r.page, "/UI/LevelSelection/Back");
      assert.ok(back.x >= 0 && back.y >= 0 && back.x + back.width <= 360 && back.y + back.height <= 800,
        `BACK is off the upright page: ${JSON.stringify(back)}`);
      await r.page.touchscreen.tap(back.centre.x, back.centre.y);
      await elementOnPage(r.page, "/UI/MainMenu/Play", { timeout: 20000 });
      assert.equal((await dump(r.page)).objects.find((o) => o.path === "/UI/LevelSelection").activeInScene, false);

      await r.page.setViewport({ width: 800, height: 360, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
      assert.equal((await waitForScreen(r.page, 1600, 720)).portrait, false);
      await tapElement(r.page, "/UI/MainMenu/Play");
      await elementOnPage(r.page, "/UI/LevelSelection/Back", { timeout: 20000 });
      assert.deepEqual(r.errors, []);
    });
  });

  test("a browser without WebGL 2 gets a clear message instead of the game", async () => {
    await withBrowser({}, async (browser) => {
      const noWebGL2 = () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
        };
      };
      const r = await open(browser, url + "?scene=Main_Menu&no-offline", { init: noWebGL2 });
      await r.page.waitForFunction(() => getComputedStyle(document.getElementById("message")).display !== "none");
      const text = await r.page.$eval("#message", (m) => m.textContent);
      assert.match(text, /needs WebGL 2/);
      await sleep(1000);
      assert.equal(await r.page.evaluate(() => typeof Module._main), "undefined", "the game was started anyway");
      assert.deepEqual(r.errors, []);
    });
  });
  test("the intro film plays on the page's video element and a touch skips it to the menu", async () => {
    await withBrowser({ touch: true }, async (browser) => {
      const r = await open(browser, url + "?no-offline&windowed&no-ads");
      const video = () => r.page.evaluate(() => {
        const v = document.getElementById("video");
        return { shown: getComputedStyle(v).display !== "none", time: v.currentTime, duration: v.duration };
      });
      await r.page.waitForFunction(() => document.getElementById("video").currentTime > 0.3, { timeout: 60000 });
      const playing = await video();
      assert.ok(playing.shown && playing.time < playing.duration, JSON.stringify(playing));
      assert.equal((await dump(r.page)).scene, "Splash");
      // The touch is the film's: the menu behind it does not get it (it would open
      // the level list if it fell on PLAY, which sits left of the middle).
      await r.page.touchscreen.tap(640, 360);
      await r.page.waitForFunction(() => getComputedStyle(document.getElementById("video")).display === "none",
        { timeout: 5000 });
      await waitForLine(r, /^scene Main_Menu on screen/);
      await sleep(1000);
      const d = await dump(r.page);
      assert.equal(d.scene, "Main_Menu");
      assert.equal(d.objects.find((o) => o.path === "/UI/LevelSelection").activeInScene, false);
      assert.deepEqual(r.errors, []);
    });
  });

  test("sound starts with the first touch and is heard (the OpenAL context's output read back)", async () => {
    // The browser's own rule this time: no sound before a touch or key.
    await withBrowser({ touch: true, autoplay: false }, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound music_menu/);
      await sleep(500);
      // The loudest sample over a second of what the game's context sends to the speakers.
      const heard = () => r.page.evaluate(async () => {
        const ctx = AL.currentCtx;
        if (!window.tcAnalyser) {
          window.tcAnalyser = ctx.audioCtx.createAnalyser();
          ctx.gain.connect(window.tcAnalyser);
        }
        const samples = new Float32Array(window.tcAnalyser.fftSize);
        let peak = 0;
        for (let i = 0; i < 10; ++i) {
          window.tcAnalyser.getFloatTimeDomainData(samples);
          for (const v of samples) peak = Math.max(peak, Math.abs(v));
          await new Promise((res) => setTimeout(res, 100));
        }
        return { state: ctx.audioCtx.state, peak };
      });
      const before = await heard();
      assert.deepEqual(before, { state: "suspended", peak: 0 });
      await r.page.touchscreen.tap(5, 5);
      await r.page.waitForFunction(() => AL.currentCtx.audioCtx.state === "running", { timeout: 5000 });
      const after = await heard();
      assert.ok(after.peak > 0.01, `the menu music is silent after the touch (peak ${after.peak})`);
      assert.deepEqual(r.errors, []);
    });
  });
  test("a damaged store in the browser's storage is set aside with the message, and the game runs", async () => {
    await withBrowser({ touch: true }, async (browser) => {
      let r = await open(browser, url + "?headless=1&autoplay=1&no-offline");
      assert.equal(await waitForExit(r), 0);
      // The store's file as the browser keeps it (IndexedDB, one record per file), overwritten.
      const idb = (garbage) => r.page.evaluate(async (garbage) => {
        const [{ name }] = await indexedDB.databases();
        const db = await new Promise((res, rej) => {
          const q = indexedDB.open(name);
          q.onsuccess = () => res(q.result);
          q.onerror = () => rej(q.error);
        });
        const files = db.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
        const keys = await new Promise((res) => (files.getAllKeys().onsuccess = (e) => res(e.target.result)));
        const store = keys.find((k) => k.endsWith("/prefs.sqlite"));
        if (garbage && store) {
          const entry = await new Promise((res) => (files.get(store).onsuccess = (e) => res(e.target.result)));
          entry.contents = new Uint8Array(8192).map((_, i) => (i * 37 + 11) & 255);
          await new Promise((res, rej) => {
            const q = files.put(entry, store);
            q.onsuccess = res;
            q.onerror = () => rej(q.error);
          });
        }
        db.close();
        return keys.map((k) => k.slice(k.lastIndexOf("/") + 1));
      }, garbage);
      assert.ok((await idb(true)).includes("prefs.sqlite"));

      r.lines.length = 0;
      await r.page.goto(url + "?scene=Main_Menu&no-offline&windowed&no-ads", { waitUntil: "load" });
      const told = await waitForLine(r, /^preferences: /);
      assert.match(told, /damaged|not a database|set aside|moved/i);
      // The game runs on a fresh store: the menu answers a touch.
      await tapElement(r.page, "/UI/MainMenu/Play");
      await waitForLine(r, "sound music_selection");
      const inFolder = await r.page.evaluate(() => FS.readdir(Module.tcPersistentFolder));
      assert.ok(inFolder.some((f) => f.startsWith("prefs.sqlite.damaged-")), inFolder.join(" "));
      // The copy set aside is kept in the browser's storage too, and the new store is good.
      r.lines.length = 0;
      await r.page.goto(url + "?scene=Main_Menu&no-offline&windowed&no-ads", { waitUntil: "load" });
      await waitForLine(r, /^sound music_menu/);
      const kept = await idb(false);
      assert.ok(kept.some((f) => f.startsWith("prefs.sqlite.damaged-")), kept.join(" "));
      assert.ok(!r.lines.some((l) => l.startsWith("preferences: ")), r.lines.join("\n"));
      assert.deepEqual(r.errors, []);
    });
  });
});
