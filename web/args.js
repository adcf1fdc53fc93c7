// The page's query parameters as the game's command line: ?scene=Main_Menu&seed=3&no-ads
// becomes --scene Main_Menu --seed 3 --no-ads. Flags take no value (headless=1 or a
// bare name switches one on; 0, false, off or no leaves it off). Parameters that only
// the page reads are left out.
export const FLAGS = new Set([
  "headless", "no-ads", "autoplay-idle", "autoplay-next", "autoplay-from-menu", "autoplay-trace",
  "no-vsync", "log", "fullscreen",
]);
export const PAGE_ONLY = new Set(["windowed", "no-offline"]);

const OFF = new Set(["0", "false", "off", "no"]);

export function gameArguments(search) {
  const args = [];
  for (const [key, value] of new URLSearchParams(search)) {
    if (PAGE_ONLY.has(key)) continue;
    if (FLAGS.has(key)) {
      if (!OFF.has(value.toLowerCase())) args.push("--" + key);
      continue;
    }
    args.push("--" + key);
    // A bare unknown name is passed as it is: the game's own parser answers it.
    if (value !== "") args.push(value);
  }
  return args;
}

export function pageFlag(search, name) {
  const p = new URLSearchParams(search);
  return p.has(name) && !OFF.has(p.get(name).toLowerCase());
}
