// What a phone's browser brings, tried in Debian's chromium, headless: a sharp canvas at
// the screen's pixel ratio, rotation (in the menu and in a mission), the download's
// progress bar, full screen and the landscape lock, the page's full-screen button clear
// of the game, a browser without WebGL 2, the intro film on the page's video element,
// an offline start, sound after the first touch and the music's place across a hidden
// page, a damaged store in the browser's storage, several fingers, and gamepads (there
// from the start or plugged in while the game runs).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  dump, elementOnPage, evaluateQuietly, launch, newProfile, open, removeProfile, startServer, waitForExit, waitForLine,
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

// The first object of the dump that `match` accepts, waiting for one.
async function waitForObject(page, match, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const hit = (await dump(page)).objects.find((o) => o.activeInScene && match(o));
    if (hit) return hit;
    if (Date.now() - start > timeout) throw new Error("no such object in " + timeout + " ms");
    await sleep(250);
  }
}

// Through the menu by touch to mission 1, past its objective: the driving controls show.
async function startMission1(browser, options) {
  const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads", options);
  await waitForLine(r, /^sound /);
  await tapElement(r.page, "/UI/MainMenu/Play");
  await waitForLine(r, "sound music_selection");
  await tapElement(r.page, "/UI/LevelSelection/Level1/Number");
  await waitForLine(r, /^scene Level1 on screen/);
  const ok = await waitForObject(r.page, (o) => /\/Objective\/(.*\/)?OK$/.test(o.path) && o.screenRect);
  await tapElement(r.page, ok.path);
  await elementOnPage(r.page, "/UI/Tailcontrol/Accelerator");
  return r;
}

// Every car that can be driven (the traffic has no car controller): where it is and
// its heading, from the dump.
async function carsNow(page) {
  const d = await dump(page);
  const list = d.objects.filter((o) => o.activeInScene && o.components.some((c) => c.type === "CarController"));
  return { d, at: new Map(list.map((o) => [o.path, { position: o.position, heading: o.rotation[1] }])) };
}

// The car that moved most went forward more than 2 m and turned more than 5 degrees.
function assertDroveRound(start, now) {
  const driven = [...now.at].map(([path, p]) => {
    const was = start.at.get(path) || p;
    const turned = Math.abs(p.heading - was.heading) % 360;
    return { path, moved: Math.hypot(p.position[0] - was.position[0], p.position[2] - was.position[2]),
             turned: Math.min(turned, 360 - turned) };
  }).sort((a, b) => b.moved - a.moved)[0];
  assert.ok(driven && driven.moved > 2, `no car moved: ${JSON.stringify(driven)}`);
  assert.ok(driven.turned > 5, `${driven.path} went straight: ${JSON.stringify(driven)}`);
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

  test("a mission turned upright asks to be turned back, and turned back it drives on", async () => {
    await withBrowser({ width: 800, height: 360, touch: true, scale: 2 }, async (browser) => {
      const r = await startMission1(browser);
      const turnShown = async () => {
        const o = (await dump(r.page)).objects.find((o) => o.path === "/UI/TurnPhone");
        return !!(o && o.activeInScene && o.screenRect);
      };
      assert.equal(await turnShown(), false);
      await r.page.setViewport({ width: 360, height: 800, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
      await waitForScreen(r.page, 720, 1600);
      for (let i = 0; i < 25 && !(await turnShown()); ++i) await sleep(200);
      assert.equal(await turnShown(), true, "held upright, the mission does not ask to be turned");

      await r.page.setViewport({ width: 800, height: 360, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
      await waitForScreen(r.page, 1600, 720);
      for (let i = 0; i < 25 && (await turnShown()); ++i) await sleep(200);
      assert.equal(await turnShown(), false);
      // GAS where the layout now puts it, held for three seconds: the truck moves off.
      const gas = await elementOnPage(r.page, "/UI/Tailcontrol/Accelerator");
      assert.ok(gas.x + gas.width <= 800 && gas.y + gas.height <= 360, JSON.stringify(gas));
      const start = await carsNow(r.page);
      await r.page.touchscreen.touchStart(gas.centre.x, gas.centre.y);
      await sleep(3000);
      const now = await carsNow(r.page);
      await r.page.touchscreen.touchEnd();
      const moved = Math.max(...[...now.at].map(([path, p]) => {
        const was = start.at.get(path) || p;
        return Math.hypot(p.position[0] - was.position[0], p.position[2] - was.position[2]);
      }));
      assert.ok(moved > 2, `the truck did not move off (${moved.toFixed(2)} m)`);
      assert.deepEqual(r.errors, []);
    });
  });

  test("a progress bar fills while the game downloads", async () => {
    await withBrowser({}, async (browser) => {
      const page = (await browser.pages())[0];
      // About 6 MB a second: the download takes a few seconds.
      const cdp = await page.target().createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions",
        { offline: false, latency: 20, downloadThroughput: 6e6, uploadThroughput: 6e6 });
      // The bar's share and the words under it, every 100 ms from the first script on.
      await page.evaluateOnNewDocument(() => {
        window.tcBar = [];
        const look = () => {
          const fill = document.getElementById("fill"), status = document.getElementById("status");
          const loading = document.getElementById("loading");
          if (fill && status && loading && getComputedStyle(loading).display !== "none")
            tcBar.push([parseFloat(fill.style.width) || 0, status.textContent]);
        };
        setInterval(look, 100);
      });
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound /);
      const bar = await r.page.evaluate(() => tcBar);
      const shares = bar.map(([share]) => share);
      const between = bar.filter(([share, text]) => share > 5 && share < 95 && /^Loading \d+ %$/.test(text));
      assert.ok(between.length >= 5, `the bar did not show the download going: ${JSON.stringify(bar.slice(0, 60))}`);
      for (let i = 1; i < shares.length; ++i) assert.ok(shares[i] >= shares[i - 1], `the bar went back: ${shares}`);
      // Gone once the game runs.
      assert.equal(await r.page.$eval("#loading", (l) => getComputedStyle(l).display), "none");
      await cdp.detach();
      assert.deepEqual(r.errors, []);
    });
  });

  test("the first touch takes the page full screen and asks for landscape; a refused lock changes nothing", async () => {
    // What the page asks of the orientation lock, and whether a refusal went unhandled.
    const watchLock = () => {
      window.tcLocks = [];
      window.tcUnhandled = [];
      window.addEventListener("unhandledrejection", (e) => tcUnhandled.push(String(e.reason)));
      const orientation = screen.orientation;
      const lock = orientation.lock.bind(orientation);
      orientation.lock = (kind) => {
        const p = lock(kind);
        p.then(() => tcLocks.push([kind, "locked"]), (e) => tcLocks.push([kind, e.name]));
        return p;
      };
    };
    await withBrowser({ width: 800, height: 360, touch: true, scale: 2 }, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&no-ads", { init: watchLock });
      // Nothing of the test's own may run in the page before the touch: each call would
      // count as a gesture of the player's, and the browser wants the touch's.
      await waitForLine(r, /^sound /);
      const shown = (q) => evaluateQuietly(r.page, `getComputedStyle(document.getElementById("full")).display !== "none"${q}`);
      assert.equal(await evaluateQuietly(r.page, "!!document.fullscreenElement"), false);
      assert.equal(await shown(""), true, "the Full screen button shows until the first touch");
      await r.page.touchscreen.tap(5, 5);
      await r.page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
      // This browser has no lock to give: the page asked for landscape, heard no, and
      // said nothing about it to the player (only the console has a line).
      await r.page.waitForFunction(() => tcLocks.length > 0, { timeout: 5000 });
      assert.deepEqual(await r.page.evaluate(() => tcLocks), [["landscape", "NotSupportedError"]]);
      assert.ok(r.lines.some((l) => l.startsWith("landscape lock refused: ")), r.lines.join("\n"));
      // Full screen, the button is gone (its strip with it).
      await r.page.waitForFunction(() => document.fullscreenElement &&
        getComputedStyle(document.getElementById("full")).display === "none" &&
        getComputedStyle(document.documentElement).getPropertyValue("--tc-page-strip").trim() === "0px", { timeout: 5000 });
      assert.equal(await r.page.evaluate(() => getComputedStyle(document.getElementById("message")).display), "none");
      // The game plays on, full screen: the canvas fills the screen and PLAY answers.
      await waitForScreen(r.page, 1600, 720);
      await tapElement(r.page, "/UI/MainMenu/Play");
      await waitForLine(r, "sound music_selection");

      // Out of full screen (the back gesture on a phone) the button is back, and a touch
      // on it goes full screen again.
      await r.page.evaluate(() => document.exitFullscreen());
      await r.page.waitForFunction(() => !document.fullscreenElement && getComputedStyle(document.getElementById("full")).display !== "none");
      const box = await r.page.$eval("#full", (b) => b.getBoundingClientRect().toJSON());
      await r.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await r.page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
      await r.page.waitForFunction(() => tcLocks.length > 1, { timeout: 5000 });
      assert.deepEqual(await r.page.evaluate(() => tcLocks[1]), ["landscape", "NotSupportedError"]);
      assert.deepEqual(await r.page.evaluate(() => tcUnhandled), []);
      assert.deepEqual(r.errors, []);
    });
  });

  // The shapes of the layout table (tests/game/ScreenLayoutTest.cpp) as a browser gives
  // them: CSS pixels and the pixel ratio; phones with a finger for a pointer.
  const desktops = [[1280, 720], [1920, 1080], [1024, 768], [1280, 548], [800, 1280], [1080, 1920]];
  const phones = [
    [960, 432, 2.5], [1008, 432, 2.5], [1024, 768, 2], [800, 360, 2], // 2400x1080, 2520x1080, 2048x1536, 1600x720
    [432, 960, 2.5], [432, 1008, 2.5], [360, 640, 2],                // upright 1080x2400, 1080x2520, 720x1280
  ];
  for (const [kind, shapes, touch] of [["window", desktops, false], ["phone", phones, true]]) {
    test(`the Full screen button covers nothing of the menu or the mission's HUD on every ${kind} shape`, async () => {
      await withBrowser({ width: shapes[0][0], height: shapes[0][1], scale: shapes[0][2] || 1, touch }, async (browser) => {
        // With the banner ad: its strip moves the driving controls up.
        const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed");
        await waitForLine(r, /^sound /);
        // Where the button is against everything the game has drawn, in canvas pixels:
        // every element on screen that is not a backdrop, and what the GUI pass drew.
        // Held upright, a mission shows only its request to be turned, over everything.
        const covered = () => r.page.evaluate(() => {
          const button = document.getElementById("full");
          const shown = getComputedStyle(button).display !== "none";
          const d = Module.tcDump();
          const turn = d.objects.find((o) => o.path === "/UI/TurnPhone");
          if (turn && turn.activeInScene && turn.screenRect) d.objects = [], d.gui = {};
          const box = canvas.getBoundingClientRect(), b = button.getBoundingClientRect();
          const k = d.screen.width / box.width;
          const full = [(b.left - box.left) * k, (b.top - box.top) * k, b.width * k, b.height * k];
          const area = d.screen.width * d.screen.height;
          const drawn = [
            ...d.objects.filter((o) => o.activeInScene && o.screenRect && o.screenRect[2] * o.screenRect[3] < area / 2)
              .map((o) => [o.path, o.screenRect]),
            ...Object.entries(d.gui),
          ];
          const hit = drawn.filter(([, [x, y, w, h]]) =>
            x < full[0] + full[2] && full[0] < x + w && y < full[1] + full[3] && full[1] < y + h);
          const inside = full[0] >= 0 && full[1] >= 0 && full[0] + full[2] <= d.screen.width && full[1] + full[3] <= d.screen.height;
          return { screen: [d.screen.width, d.screen.height], scene: d.scene, full: full.map(Math.round), inside, shown,
                   hit: hit.map(([p, rect]) => `${p} ${rect.map(Math.round)}`), gui: Object.keys(d.gui) };
        });
        const everyShape = async (what) => {
          const found = [];
          for (const [width, height, scale = 1] of shapes) {
            await r.page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
            await waitForScreen(r.page, Math.round(width * scale), Math.round(height * scale));
            await sleep(600);  // a few frames: the HUD follows the new screen
            const c = await covered();
            if (what === "mission" && width > height)
              assert.ok(c.gui.includes("minimap_frame") && c.gui.includes("radar_bg"), JSON.stringify(c));
            if (c.hit.length || !c.inside || !c.shown) found.push(`${what} ${c.screen.join("x")}: button ${c.full}${c.shown ? "" : " (not shown)"} ${c.hit.join("; ")}`);
          }
          const [width, height, scale = 1] = shapes[0];
          await r.page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
          // Laid out again before anything is touched where the layout says.
          await waitForScreen(r.page, Math.round(width * scale), Math.round(height * scale));
          await sleep(600);
          return found;
        };
        const problems = await everyShape("menu");
        // Into mission 1 and past its objective: the driving controls, timer, radar and mini-map.
        const press = async (path) => {
          const { centre } = await elementOnPage(r.page, path);
          if (touch) await r.page.touchscreen.tap(centre.x, centre.y);
          else await r.page.mouse.click(centre.x, centre.y);
        };
        await press("/UI/MainMenu/Play");
        await waitForLine(r, "sound music_selection");
        await press("/UI/LevelSelection/Level1/Number");
        await waitForLine(r, /^scene Level1 on screen/);
        await press((await waitForObject(r.page, (o) => /\/Objective\/(.*\/)?OK$/.test(o.path) && o.screenRect)).path);
        await elementOnPage(r.page, "/UI/Tailcontrol/Accelerator");
        problems.push(...(await everyShape("mission")));
        assert.deepEqual(problems, []);
        assert.deepEqual(r.errors, []);
      });
    });
  }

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
  test("the music goes on from its place when sound starts and when the hidden page is shown again", async () => {
    await withBrowser({ touch: true, autoplay: false }, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound music_menu/);
      // The menu music: the longest clip looping on the game's OpenAL context; where it
      // is, in seconds into the clip, by the context's own account.
      const music = () => r.page.evaluate(() => {
        const ctx = AL.currentCtx;
        const loops = Object.values(ctx.sources).filter((s) => s.looping && s.state === 0x1012);
        const src = loops.sort((a, b) => AL.sourceDuration(b) - AL.sourceDuration(a))[0];
        return { state: ctx.audioCtx.state, at: src ? AL.sourceTell(src) : null, length: src ? AL.sourceDuration(src) : 0 };
      });
      const ahead = (from, to) => (to.at - from.at + to.length) % to.length;
      await sleep(2000);
      // Two seconds of the menu before any touch: nothing heard, so nothing played.
      const held = await music();
      assert.equal(held.state, "suspended");
      assert.ok(held.length > 6, `no long music clip: ${JSON.stringify(held)}`);
      assert.ok(held.at < 0.05, `the music moved on while nobody could hear it: ${JSON.stringify(held)}`);
      await r.page.touchscreen.tap(5, 5);
      await r.page.waitForFunction(() => AL.currentCtx.audioCtx.state === "running", { timeout: 5000 });
      const started = await music();
      assert.ok(started.at < 1, `the music did not start from where it was held: ${JSON.stringify(started)}`);

      // Heard for a while, then the page goes behind another tab for three seconds.
      await r.page.waitForFunction(() => {
        const s = Object.values(AL.currentCtx.sources).find((s) => s.looping && AL.sourceDuration(s) > 6);
        return s && AL.sourceTell(s) > 2;
      }, { timeout: 10000, polling: 100 });
      const before = await music();
      const other = await browser.newPage();
      await other.bringToFront();
      await r.page.waitForFunction(() => document.hidden, { timeout: 5000 });
      await sleep(3000);
      const hidden = await music();
      assert.equal(hidden.state, "suspended", "the game stands still in a hidden page, and so does its sound");
      await r.page.bringToFront();
      await r.page.waitForFunction(() => !document.hidden && AL.currentCtx.audioCtx.state === "running", { timeout: 5000 });
      const after = await music();
      // It goes on from where it was: not three seconds on, not back at the start.
      assert.ok(ahead(before, after) < 1, `the music moved ${ahead(before, after).toFixed(2)} s while hidden: ` +
        JSON.stringify({ before, after }));
      assert.ok(after.at >= before.at, `the music went back: ${JSON.stringify({ before, after })}`);
      await sleep(1000);
      assert.ok(ahead(after, await music()) > 0.5, "the music does not play on once shown");
      await other.close();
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
  test("after a first visit the game starts offline from its service worker", async () => {
    // A server of its own, stopped for the second visit.
    const own = await startServer();
    await withBrowser({}, async (browser) => {
      const r = await open(browser, own.url + "?scene=Main_Menu&windowed&no-ads");
      await waitForLine(r, /^sound music_menu/);
      // Every file of the game in the worker's cache.
      await r.page.waitForFunction(async () => {
        if (!navigator.serviceWorker.controller) return false;
        const names = await caches.keys();
        const cache = names.length && (await caches.open(names[0]));
        return !!cache && (await cache.keys()).length >= 11;
      }, { timeout: 60000, polling: 500 });

      own.server.closeAllConnections();
      await new Promise((res) => own.server.close(res));
      await r.page.setOfflineMode(true);
      r.lines.length = 0;
      await r.page.reload({ waitUntil: "load" });
      await waitForLine(r, /^sound music_menu/);
      const d = await dump(r.page);
      assert.equal(d.scene, "Main_Menu");
      assert.deepEqual(r.errors, []);
    });
  });
  test("two fingers at once: GAS held while steering, the truck drives round a bend", async () => {
    await withBrowser({ touch: true }, async (browser) => {
      const r = await startMission1(browser);
      const gas = await elementOnPage(r.page, "/UI/Tailcontrol/Accelerator");
      const left = await elementOnPage(r.page, "/UI/Tailcontrol/Left");
      const cars = () => carsNow(r.page);
      await sleep(500);
      const start = await cars();

      // Both fingers down together (CDP lists every point held), kept down for 4 s.
      const cdp = await r.page.target().createCDPSession();
      const point = (e, id) => ({ x: e.centre.x, y: e.centre.y, id, radiusX: 4, radiusY: 4, force: 1 });
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point(gas, 1)] });
      await sleep(200);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point(gas, 1), point(left, 2)] });
      await sleep(4000);
      const held = await cars();
      const tilt = (d, name) => d.objects.find((o) => o.path === `/UI/Tailcontrol/${name}/Graphic`).localRotation;
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });

      // Both controls show themselves held at the same moment...
      assert.ok(Math.abs(tilt(held.d, "Accelerator")[0]) > 20, `GAS not held: ${tilt(held.d, "Accelerator")}`);
      assert.ok(Math.abs(tilt(held.d, "Left")[1]) > 20, `LEFT not held: ${tilt(held.d, "Left")}`);
      // ...and the car they drive both went forward and turned.
      assertDroveRound(start, held);
      assert.deepEqual(r.errors, []);
    });
  });
  for (const plugged of ["there from the start", "plugged in during the mission"]) {
    test(`a gamepad through the browser drives, ${plugged}: the right trigger and the left stick`, async () => {
      // A standard pad as the browser's Gamepad API would give it.
      const fakePad = (later) => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
        const pad = { id: "Test pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard",
                      timestamp: 1, axes: [0, 0, 0, 0], buttons };
        window.tcPad = pad;
        let present = !later;
        navigator.getGamepads = () => {
          pad.timestamp += 1;
          return [present ? pad : null, null, null, null];
        };
        // Plugged in: the browser lists it and tells the page.
        window.tcPlugIn = () => {
          present = true;
          const e = new Event("gamepadconnected");
          Object.defineProperty(e, "gamepad", { value: pad });
          window.dispatchEvent(e);
        };
      };
      const later = plugged !== "there from the start";
      await withBrowser({ touch: true }, async (browser) => {
        const r = await startMission1(browser, { init: fakePad, initArg: later });
        const connected = () => r.lines.some((l) => l.startsWith("game controller connected: "));
        if (later) {
          assert.equal(connected(), false, r.lines.join("\n"));
          await r.page.evaluate(() => tcPlugIn());
          await waitForLine(r, "game controller connected: ", 10000);
        }
        assert.ok(connected(), r.lines.join("\n"));
        await sleep(500);
        const start = await carsNow(r.page);
        await r.page.evaluate(() => {
          tcPad.buttons[7] = { pressed: true, touched: true, value: 1 }; // right trigger
          // The stick part way to the left, in one move from rest: the browser reports an
          // axis only when it changes, and this first change is the one that must steer.
          tcPad.axes[0] = -0.7;
        });
        await sleep(4000);
        const driven = await carsNow(r.page);
        await r.page.evaluate(() => {
          tcPad.buttons[7] = { pressed: false, touched: false, value: 0 };
          tcPad.axes[0] = 0;
        });
        assertDroveRound(start, driven);
        assert.deepEqual(r.errors, []);
      });
    });
  }
});
