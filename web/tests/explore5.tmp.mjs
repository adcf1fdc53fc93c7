import { launch, newProfile, open, startServer, waitForLine, waitForExit, dump } from "./browser.mjs";
const { server, url } = await startServer();
const browser = await launch({ profile: newProfile() });
let r = await open(browser, url + "?headless=1&autoplay=1&no-offline");
console.log("exit", await waitForExit(r));
const idb = () => r.page.evaluate(async () => {
  const names = (await indexedDB.databases()).map(d => d.name);
  const out = {};
  for (const name of names) {
    const db = await new Promise((res, rej) => { const q = indexedDB.open(name); q.onsuccess = () => res(q.result); q.onerror = rej; });
    const keys = await new Promise((res) => { const q = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys(); q.onsuccess = () => res(q.result); });
    out[name] = keys; db.close();
  }
  return out;
});
console.log(await idb());
r.lines.length = 0;
await r.page.goto(url + "?scene=Main_Menu&no-offline&windowed&no-ads");
await waitForLine(r, /^sound music_menu/);
console.log(await r.page.evaluate(() => FS.readdir(Module.tcPersistentFolder)));
await browser.close(); server.close();
