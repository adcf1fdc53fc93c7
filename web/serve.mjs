// A small static server for the built page (scripts/web.sh serves build-web/ with it;
// the browser tests start one of their own): the right types for .wasm and .data,
// gzip when the browser accepts it, nothing cached by the browser's HTTP cache.
import { createServer } from "node:http";
import { createReadStream, existsSync, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { createGzip } from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".mp4": "video/mp4",
};

export function serve(root, { port = 8080, host = "127.0.0.1" } = {}) {
  const base = resolve(root);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, "index.html");
      statSync(file);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" };
    const gzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "") && extname(file) !== ".png";
    if (gzip) headers["Content-Encoding"] = "gzip";
    // The build leaves a compressed copy of its large files beside them.
    const packed = gzip && existsSync(file + ".gz");
    if (packed) headers["Content-Length"] = statSync(file + ".gz").size;
    res.writeHead(200, headers);
    if (req.method === "HEAD") return res.end();
    if (packed) return createReadStream(file + ".gz").pipe(res);
    const body = createReadStream(file);
    (gzip ? body.pipe(createGzip({ level: 6 })) : body).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, host, () => ok(server));
  });
}

// node web/serve.mjs DIR [PORT] [HOST]
if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir = "build-web", port = "8080", host = "127.0.0.1"] = process.argv.slice(2);
  const server = await serve(dir, { port: Number(port), host });
  const { port: p } = server.address();
  console.log(`serving ${dir} on http://${host.includes(":") ? `[${host}]` : host}:${p}/ (Ctrl-C stops)`);
}
