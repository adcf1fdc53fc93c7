// The page as a phone's app in Debian's chromium, headless: the game's links open in new
// tabs through the game's own list.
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
