// The web build in Debian's chromium, headless, with SwiftShader's WebGL 2: the page
// draws the menu, touches drive it, a mission plays to its end, progress survives a
// reload, a closed tab, a browser restart and a killed browser, the back gesture is the
// back key (the pause in a mission, the leave question on the menu), and nothing throws.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  dump, elementOnPage, launch, newProfile, open, overlayOnPage, removeProfile, startServer, waitForExit, waitForLine,
} from "./browser.mjs";

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server.close());

// What the screen shows, read back from the page's own pixels (the composited canvas):
// how many distinct colours (in steps of 16 per channel) and the largest colour's share.
async function screenColours(page, clip) {
  const png = await page.screenshot({ encoding: "base64", clip });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4) {
      const key = (px[i] >> 4) * 256 + (px[i + 1] >> 4) * 16 + (px[i + 2] >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    return { distinct: counts.size, largestShare: Math.max(...counts.values()) / (px.length / 4) };
  }, png);
}

async function waitForDrawing(page, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const s = await screenColours(page);
    if (s.distinct > 40 && s.largestShare < 0.6) return s;
    if (Date.now() - start > timeout) return s;
    await new Promise((r) => setTimeout(r, 500));
  }
}

// The autoplay table's row of a mission: result, XP and the highest unlocked mission.
function tableRow(lines, mission) {
  const row = lines.map((l) => l.split("|").map((c) => c.trim())).find((c) => c.length === 6 && c[0] === String(mission));
  assert.ok(row, "no table row for mission " + mission + " in:\n" + lines.slice(-10).join("\n"));
  return { result: row[1], xp: Number(row[4]), unlocked: Number(row[5]) };
}

// A touch (not a mouse click) on an element, where the game's own layout puts it.
async function tapElement(page, path, options) {
  const { centre } = await elementOnPage(page, path, options);
  await page.touchscreen.tap(centre.x, centre.y);
}

describe("the page in a real browser", () => {
  test("draws the menu from the game's own pixels, without page errors", async () => {
    const profile = newProfile();
    const browser = await launch({ profile });
    try {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline");
      await waitForLine(r, /^sound |^no audio device/);
      const drawn = await waitForDrawing(r.page);
      assert.ok(drawn.distinct > 40, `the menu shows only ${drawn.distinct} colours`);
      assert.ok(drawn.largestShare < 0.6, `one colour covers ${Math.round(drawn.largestShare * 100)} % of the page`);
      // The drawing buffer follows the page's size and pixel ratio.
      const size = await r.page.evaluate(() => [canvas.width, canvas.height, innerWidth, innerHeight, devicePixelRatio]);
      assert.deepEqual(size.slice(0, 2), [Math.round(size[2] * size[4]), Math.round(size[3] * size[4])]);
      // The game lays its screen out on that buffer.
      const d = await dump(r.page);
      assert.equal(d.scene, "Main_Menu");
      assert.deepEqual([d.screen.width, d.screen.height], size.slice(0, 2));
      // SwiftShader is a software rasteriser: the page picks the tier llvmpipe gets.
      assert.ok(r.lines.includes("sun shadows: fast filter"), r.lines.join("\n"));
      assert.ok(r.lines.includes("look: fast tier, edges as drawn"), r.lines.join("\n"));
      // And its 3D view drawn at three quarters of the canvas's width and height (the UI at full size).
      assert.ok(r.lines.includes("3D view drawn at 75 % of the window's width and height, stretched over it"),
        r.lines.join("\n"));
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("the drawing state the user interface reads back each frame is answered in the page, as the context would", async () => {
    // Each read the context answers itself is a round trip to the browser's GPU process.
    const KEPT = [0x0ba2, 0x0c10, 0x8009, 0x883d, 0x80c8, 0x80c9, 0x80ca, 0x80cb]; // viewport, scissor, blend state
    const countReads = (names) => {
      window.tcContextReads = new Map();
      const get = WebGL2RenderingContext.prototype.getParameter;
      WebGL2RenderingContext.prototype.getParameter = function (name) {
        if (names.includes(name)) window.tcContextReads.set(name, (window.tcContextReads.get(name) || 0) + 1);
        return get.call(this, name);
      };
    };
    const profile = newProfile();
    const browser = await launch({ profile });
    try {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&no-ads&quit-after=3", { init: countReads, initArg: KEPT });
      assert.equal(await waitForExit(r), 0, r.lines.slice(-8).join("\n"));
      const reads = await r.page.evaluate(() => [...window.tcContextReads.entries()]);
      assert.ok(reads.every(([, n]) => n <= 1), "the context was asked again and again: " + JSON.stringify(reads));
      // After the game's frames, and after each call of a table (the last four the
      // context refuses or clamps), every value read is the context's own.
      const mismatches = await r.page.evaluate((names) => {
        const gl = canvas.getContext("webgl2");
        const own = (name) => WebGL2RenderingContext.prototype.getParameter.call(gl, name);
        const text = (v) => (v && v.length !== undefined ? Array.from(v).join(",") : String(v));
        const calls = [
          ["the game's frames"],
          ["viewport", 1, 2, 300, 200], ["scissor", 3, 4, 50, 60], ["blendFunc", gl.ONE, gl.ZERO],
          ["blendFuncSeparate", gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA],
          ["blendEquation", gl.FUNC_SUBTRACT], ["blendEquationSeparate", gl.FUNC_ADD, gl.MAX],
          ["viewport", 0, 0, -5, 10], ["scissor", 0, 0, 10, -1], ["blendFunc", gl.CONSTANT_COLOR, gl.CONSTANT_ALPHA],
          ["blendEquation", 0x1234], ["viewport", 0, 0, 1 << 20, 1 << 20],
        ];
        const found = [];
        for (const [name, ...args] of calls) {
          if (args.length) gl[name](...args);
          for (const n of names)
            if (text(gl.getParameter(n)) !== text(own(n)))
              found.push(`after ${name}(${args}): 0x${n.toString(16)} read ${text(gl.getParameter(n))}, the context has ${text(own(n))}`);
        }
        while (gl.getError() !== gl.NO_ERROR);
        return found;
      }, KEPT);
      assert.deepEqual(mismatches, []);
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("a phone's touches open the level list and start mission 1; the back gesture pauses it", async () => {
    const profile = newProfile();
    const browser = await launch({ profile, width: 1280, height: 720, touch: true });
    try {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound |^no audio device/);
      await waitForDrawing(r.page);
      await tapElement(r.page, "/UI/MainMenu/Play");
      await waitForLine(r, "sound music_selection"); // the level list's music
      await tapElement(r.page, "/UI/LevelSelection/Level1/Number"); // mission 1's tile, above its VIDEO strip
      await waitForLine(r, /^scene Level1 on screen/);
      await new Promise((res) => setTimeout(res, 3000));
      assert.equal((await dump(r.page)).objects.find((o) => o.path === "/UI/Pause").activeInScene, false);
      // The phone's back gesture: the browser goes back in its history.
      await r.page.goBack();
      await elementOnPage(r.page, "/UI/Pause/Panel", { timeout: 20000 });
      assert.ok((await dump(r.page)).timeScale < 0.01, "the game runs on behind the pause dialog");
      assert.ok(r.page.url().includes("scene=Main_Menu"), "the back gesture left the page: " + r.page.url());
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("the back gesture on the menu asks whether to leave: Stay plays on, Leave ends the game with a word on the page", async () => {
    const profile = newProfile();
    const browser = await launch({ profile, width: 800, height: 360, scale: 2, touch: true });
    try {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads");
      await waitForLine(r, /^sound /);
      const question = async (shown) => {
        for (let i = 0; i < 100; ++i, await new Promise((res) => setTimeout(res, 200))) {
          const text = await overlayOnPage(r.page, "ads.exit.text");
          if (!!text === shown) return text;
        }
        throw new Error(`the leave question is ${shown ? "not " : ""}on screen`);
      };
      // A history entry of the page's own comes with the player's first touch.
      await r.page.touchscreen.tap(5, 5);  // on nothing of the game's
      await new Promise((res) => setTimeout(res, 500));
      assert.equal(await overlayOnPage(r.page, "ads.exit.text"), null);
      for (const answer of ["ads.stay", "ads.leave"]) {
        await r.page.goBack();
        assert.equal((await question(true)).text, "Do you want to leave the game?");
        assert.ok(r.page.url().includes("scene=Main_Menu"), "the back gesture left the page: " + r.page.url());
        const button = await overlayOnPage(r.page, answer);
        await r.page.touchscreen.tap(button.centre.x, button.centre.y);
        if (answer === "ads.stay") {
          await question(false);
          // The game plays on: the menu answers.
          await tapElement(r.page, "/UI/MainMenu/Play");
          await waitForLine(r, "sound music_selection");
          await tapElement(r.page, "/UI/LevelSelection/Back");
          await elementOnPage(r.page, "/UI/MainMenu/Play");
        }
      }
      assert.equal(await waitForExit(r, 20000), 0);
      // Not the game's last frame: the page says the game has ended and offers a new start.
      await r.page.waitForFunction(() => getComputedStyle(document.getElementById("message")).display !== "none");
      assert.equal(await r.page.$eval("#message p", (m) => m.textContent), "You have left Transport Cadet.");
      assert.equal(await r.page.$eval("#full", (b) => getComputedStyle(b).display), "none");
      r.lines.length = 0;
      await Promise.all([r.page.waitForNavigation({ waitUntil: "load" }), r.page.tap("#again")]);
      await waitForLine(r, /^sound music_menu/);
      assert.equal((await dump(r.page)).scene, "Main_Menu");
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("mission 1 by autoplay completes, and the progress survives a reload and a browser restart", async () => {
    const profile = newProfile();
    try {
      let browser = await launch({ profile });
      let r = await open(browser, url + "?headless=1&autoplay=1&no-offline");
      assert.equal(await waitForExit(r), 0, r.lines.slice(-8).join("\n"));
      let row = tableRow(r.lines, 1);
      assert.equal(row.result, "completed");
      assert.deepEqual([row.xp, row.unlocked], [500, 2]);
      assert.ok(r.lines.includes("1 of 1 missions completed"));
      assert.deepEqual(r.errors, []);

      // The driver only answers dialogs and gives up after a second: the table then
      // shows what the store held when the page started.
      const readBack = url + "?headless=1&autoplay=1&autoplay-idle&autoplay-limit=1&no-offline";
      r.lines.length = 0;
      await r.page.goto(readBack, { waitUntil: "load" });
      await waitForExit(r);
      row = tableRow(r.lines, 1);
      assert.deepEqual([row.xp, row.unlocked], [500, 2], "after a reload");
      await browser.close();

      browser = await launch({ profile });
      r = await open(browser, readBack);
      await waitForExit(r);
      row = tableRow(r.lines, 1);
      assert.deepEqual([row.xp, row.unlocked], [500, 2], "after a browser restart");
      assert.deepEqual(r.errors, []);
      await browser.close();
    } finally {
      removeProfile(profile);
    }
  });

  test("what a mission's end saved survives the tab closed and the browser killed at that moment", async () => {
    // Each step stops the page as soon as the autoplay has seen the mission end: the
    // store's writes went to the browser's storage before the game went on.
    const profile = newProfile();
    const readBack = url + "?headless=1&autoplay=1&autoplay-idle&autoplay-limit=1&no-offline";
    const stored = async (browser) => {
      const r = await open(browser, readBack);
      await waitForExit(r);
      const row = tableRow(r.lines, 1);
      return [row.xp, row.unlocked];
    };
    try {
      let browser = await launch({ profile });
      let r = await open(browser, url + "?headless=1&autoplay=1&no-offline");
      await waitForLine(r, "autoplay: mission 1 completed");
      await r.page.close({ runBeforeUnload: false });
      assert.deepEqual(await stored(browser), [500, 2], "after the tab was closed");

      r = await open(browser, url + "?headless=1&autoplay=2&no-offline");
      await waitForLine(r, "autoplay: mission 2 completed", 280000);
      browser.process().kill("SIGKILL");
      await new Promise((res) => (browser.process().exitCode !== null ? res() : browser.process().once("exit", res)));
      await browser.close().catch(() => {});
      browser = await launch({ profile });
      assert.deepEqual(await stored(browser), [1000, 3], "after the browser was killed");
      await browser.close();
    } finally {
      removeProfile(profile);
    }
  });

  // Drawn, not headless: the page's platform (the one that reaches navigator.vibrate)
  // belongs to the window.
  const recordVibrations = () => {
    window.tcVibrations = [];
    navigator.vibrate = (pattern) => {
      window.tcVibrations.push(pattern);
      return true;
    };
  };

  test("a mission's end vibrates the phone through the browser", async () => {
    // A fresh profile: the first completion shows no rating dialog. A small page: the
    // whole mission is drawn, and on a busy machine a full-size one outlasts the wait.
    const profile = newProfile();
    const browser = await launch({ profile, width: 480, height: 270 });
    try {
      const r = await open(browser, url + "?autoplay=1&no-vsync&no-ads&no-offline&windowed", { init: recordVibrations });
      assert.equal(await waitForExit(r, 280000), 0, r.lines.slice(-8).join("\n"));
      assert.equal(tableRow(r.lines, 1).result, "completed");
      assert.deepEqual(await r.page.evaluate(() => window.tcVibrations), [400]);
      assert.ok(!r.lines.some((l) => l.startsWith("vibrate (")), r.lines.join("\n"));
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("a mission failed when its countdown runs out vibrates the phone the same way", async () => {
    // Mission 1's objective taken (it shows 6 s in), then its countdown set to two
    // seconds: the scenario script plays on the fixed clock, the rest on the real one.
    const script = "wait 6.2\ntap-bound Gameplay_Script_Handler.Ok_dailoug_pressed\nset /GamePlay TimeScript.TimerVal 2\n";
    const profile = newProfile();
    const browser = await launch({ profile, width: 640, height: 360 });
    try {
      const r = await open(browser, url + "?scene=Level1&script=/tmp/fail.script&no-ads&no-offline&windowed",
        { init: recordVibrations, files: { "/tmp/fail.script": script } });
      await r.page.waitForFunction(() => window.tcVibrations.length > 0, { timeout: 120000, polling: 200 });
      await new Promise((res) => setTimeout(res, 1000));
      const d = await dump(r.page);
      const active = (path) => d.objects.find((o) => o.path === path).activeInScene;
      assert.equal(active("/UI/Fail"), true, "the mission did not fail");
      assert.equal(active("/UI/Complete"), false);
      // The countdown ran out (it counts on below zero behind the dialog, as on the desktop).
      assert.ok(d.objects.find((o) => o.path === "/GamePlay").components.find((c) => c.type === "TimeScript").fields.TimerVal <= 0);
      // Once, as on a completion, with the desktop's 400 ms.
      assert.deepEqual(d.calls.filter((c) => c.service === "vibration").map((c) => c.call), ["vibrate"]);
      assert.deepEqual(await r.page.evaluate(() => window.tcVibrations), [400]);
      assert.ok(!r.lines.some((l) => l.startsWith("vibrate (")), r.lines.join("\n"));
      assert.deepEqual(r.errors, []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });

  test("bad input gets the desktop's answers", async () => {
    const profile = newProfile();
    const browser = await launch({ profile });
    try {
      const r = await open(browser, url + "?headless=1&scene=No_Such_Scene&no-offline");
      assert.notEqual(await waitForExit(r), 0);
      assert.ok(r.lines.some((l) => l.includes("No_Such_Scene")), r.lines.join("\n"));
      const r2 = await open(browser, url + "?headless=1&seed=many&no-offline");
      assert.notEqual(await waitForExit(r2), 0);
      assert.ok(r2.lines.some((l) => l.includes("--seed")), r2.lines.join("\n"));
      // In the drawn page the player reads why on the page itself.
      const r3 = await open(browser, url + "?scene=Main_Menu&look=shiny&no-offline");
      assert.notEqual(await waitForExit(r3), 0);
      const shown = await r3.page.evaluate(() => {
        const m = document.getElementById("message");
        return getComputedStyle(m).display === "none" ? "" : m.textContent;
      });
      assert.match(shown, /^The game stopped: .*--look: shiny not in/);
      assert.deepEqual([...r.errors, ...r2.errors, ...r3.errors], []);
    } finally {
      await browser.close();
      removeProfile(profile);
    }
  });
});
