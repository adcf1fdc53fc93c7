// The page as a phone's app in Debian's chromium, headless: installable (a manifest with
// its icons, a service worker answering the page's requests), and the game's links open
// in new tabs through the game's own list.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { dump, elementOnPage, launch, newProfile, open, removeProfile, startServer, waitForLine } from "./browser.mjs";

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server.close());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function withBrowser(options, body) {
  const profile = newProfile();
  const browser = await launch({ ...options, profile });
  try {
    return await body(browser);
  } finally {
    await browser.close();
    removeProfile(profile);
  }
}

// Every tab the browser has, with whether it can reach the page that opened it.
async function tabs(browser) {
  const cdp = await browser.target().createCDPSession();
  try {
    const { targetInfos } = await cdp.send("Target.getTargets");
    return targetInfos.filter((t) => t.type === "page");
  } finally {
    await cdp.detach();
  }
}

describe("the page as an app", () => {
  test("the page is installable: its manifest, its icons at their sizes, a service worker answering it", async () => {
    await withBrowser({}, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&windowed&no-ads");
      await waitForLine(r, /^sound /);
      // What the browser itself makes of it, once the worker controls the page.
      await r.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000, polling: 250 });
      const cdp = await r.page.target().createCDPSession();
      const { url: manifestUrl, errors, data } = await cdp.send("Page.getAppManifest");
      assert.deepEqual(errors, []);
      assert.equal(manifestUrl, url + "manifest.webmanifest");
      const manifest = JSON.parse(data);
      assert.equal(manifest.name, "Transport Cadet");
      assert.ok(manifest.short_name && manifest.short_name.length <= 15, manifest.short_name);
      assert.equal(manifest.display, "fullscreen");
      assert.equal(manifest.orientation, "landscape");
      // The start is inside the worker's and the manifest's scope.
      const scope = new URL(manifest.scope, manifestUrl).href, start = new URL(manifest.start_url, manifestUrl).href;
      assert.ok(start.startsWith(scope), `${start} is outside ${scope}`);
      const registration = await r.page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        return { scope: reg.scope, script: reg.active && reg.active.scriptURL };
      });
      assert.ok(start.startsWith(registration.scope), `${start} is outside the worker's scope ${registration.scope}`);
      assert.equal(registration.script, url + "sw.js");

      // Each icon is a PNG of the size the manifest names; 192 and 512 are there.
      const sizes = [];
      for (const icon of manifest.icons) {
        const src = new URL(icon.src, manifestUrl).href;
        const got = await r.page.evaluate(async (src) => {
          const response = await fetch(src);
          const bitmap = await createImageBitmap(await response.blob());
          return { type: response.headers.get("content-type"), width: bitmap.width, height: bitmap.height };
        }, src);
        assert.equal(got.type, icon.type, src);
        assert.equal(`${got.width}x${got.height}`, icon.sizes, src);
        sizes.push(icon.sizes);
      }
      assert.ok(sizes.includes("192x192") && sizes.includes("512x512"), sizes.join(" "));

      // The worker answers the page's own requests (its fetch handler), from its cache.
      const fromWorker = [];
      r.page.on("response", (res) => res.fromServiceWorker() && fromWorker.push(new URL(res.url()).pathname));
      await r.page.evaluate(() => fetch("manifest.webmanifest").then((res) => res.text()));
      for (let i = 0; i < 20 && !fromWorker.includes("/manifest.webmanifest"); ++i) await sleep(100);
      assert.ok(fromWorker.includes("/manifest.webmanifest"), `not answered by the worker: ${fromWorker.join(" ")}`);

      // The page asked the browser to keep its storage (headless chromium says no).
      assert.ok(r.lines.some((l) => /^persistent storage (granted|not granted)$/.test(l)), r.lines.join("\n"));
      const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);
      await cdp.detach();
      assert.deepEqual(r.errors, []);
    });
  });

  test("the game's links open in a new tab with no hold on the game; other addresses are refused as on the desktop", async () => {
    const recordOpens = () => {
      window.tcOpened = [];
      const open = window.open.bind(window);
      window.open = (...args) => {
        window.tcOpened.push(args);
        return open(...args);
      };
    };
    await withBrowser({ touch: true }, async (browser) => {
      const r = await open(browser, url + "?scene=Main_Menu&no-offline&windowed&no-ads", { init: recordOpens });
      await waitForLine(r, /^sound /);
      const policy = "https://transport-cadet.example/privacy";

      // PRIVACY POLICY, touched as a player would.
      const button = await elementOnPage(r.page, "/UI/MainMenu/Privacy");
      await r.page.touchscreen.tap(button.centre.x, button.centre.y);
      await r.page.waitForFunction(() => tcOpened.length > 0, { timeout: 20000 });
      assert.deepEqual(await r.page.evaluate(() => tcOpened), [[policy, "_blank", "noopener"]]);
      let tab;
      for (let i = 0; i < 50 && !tab; ++i, await sleep(100)) tab = (await tabs(browser)).find((t) => t.url === policy);
      assert.ok(tab, "no new tab");
      assert.equal(tab.canAccessOpener, false, "the new tab can reach the game's page");
      const linkCalls = async () => (await dump(r.page)).calls.filter((c) => c.service === "link").map((c) => [c.call, c.args]);
      assert.deepEqual(await linkCalls(), [["open", policy]]);

      // Addresses that are not the game's own: nothing opens, the desktop's log line.
      const refused = [
        "https://evil.example/",
        "http://transport-cadet.example/privacy",
        policy + "?next=https://evil.example",
        "javascript:alert(1)",
        "https://transport-cadet.example/store/game5",
      ];
      for (const address of refused) {
        assert.equal(await r.page.evaluate((a) => Module.tcOpenLink(a), address), false, address);
        await waitForLine(r, "refused to open a link that is not one of the game's own https links: " + address, 5000);
      }
      // One of the game's own the same way does open.
      const youtube = "https://transport-cadet.example/social/youtube";
      assert.equal(await r.page.evaluate((a) => Module.tcOpenLink(a), youtube), true);
      assert.deepEqual((await r.page.evaluate(() => tcOpened)).map((a) => a[0]), [policy, youtube]);
      const others = async () => (await tabs(browser)).map((t) => t.url).filter((u) => !u.startsWith(url)).sort();
      // (A tab's address shows once it has started loading.)
      for (let i = 0; i < 50 && (await others()).join() !== [policy, youtube].join(); ++i) await sleep(100);
      assert.deepEqual(await others(), [policy, youtube]);
      assert.deepEqual(await linkCalls(), [["open", policy], ...refused.map((a) => ["refused", a]), ["open", youtube]]);
      assert.deepEqual(r.errors, []);
    });
  });
});
