// The look's two tiers in a real browser (WebGL 2 is OpenGL ES 3.0, its shaders GLSL ES
// 3.00): the full tier, what the page picks by itself on a phone's graphics chip (asked
// for here with ?look=full: the test's WebGL is SwiftShader's), compiles and links every
// program variant there and draws; the fast tier, what the page picks on a software
// rasteriser, does too. Each plays mission 4 by autoplay in the drawn page, which
// starts on the open sea (the water's waves, glint and the soft patches over the
// textured quay all in view).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { dump, launch, newProfile, open, removeProfile, startServer, waitForLine } from "./browser.mjs";

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server.close());

// Shares of the page's own pixels: the sea's blue, and the number of distinct colours
// (in steps of 16 per channel).
async function colours(page) {
  const png = await page.screenshot({ encoding: "base64" });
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
    const seen = new Set();
    let sea = 0;
    for (let i = 0; i < px.length; i += 4) {
      seen.add((px[i] >> 4) * 256 + (px[i + 1] >> 4) * 16 + (px[i + 2] >> 4));
      if (px[i + 2] > px[i] + 40 && px[i + 2] >= px[i + 1]) sea++;
    }
    return { distinct: seen.size, sea: sea / (px.length / 4) };
  }, png);
}

describe("the look's tiers in a real browser", () => {
  for (const tier of ["full", "fast"]) {
    test(`the ${tier} tier builds its shaders on WebGL 2 and draws mission 4 at sea`, async () => {
      const profile = newProfile();
      const browser = await launch({ profile });
      try {
        const r = await open(browser, url + `?autoplay=4&look=${tier}&no-ads&no-offline&windowed&seed=7`);
        // A program that fails to compile or link stops the renderer, and the game.
        const look = await waitForLine(r, /^look: |renderer cannot start/);
        assert.match(look, new RegExp(`^look: ${tier} tier`), r.lines.join("\n"));
        await waitForLine(r, /^scene Level1 on screen/, 180000);
        assert.equal((await dump(r.page)).scene, "Level1");
        let seen = { distinct: 0, sea: 0 };
        const start = Date.now();
        while (Date.now() - start < 90000) {
          seen = await colours(r.page);
          if (seen.distinct > 60 && seen.sea > 0.15) break;
          await new Promise((res) => setTimeout(res, 1000));
        }
        assert.ok(seen.sea > 0.15, `the sea covers ${Math.round(seen.sea * 100)} % of the page`);
        assert.ok(seen.distinct > 60, `only ${seen.distinct} colours on the page`);
        assert.deepEqual(r.errors, []);
      } finally {
        await browser.close();
        removeProfile(profile);
      }
    });
  }
});
