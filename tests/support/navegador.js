// The browser for the tests: Debian's chromium, headless, driven by
// puppeteer-core (installed by "scripts/web test BUILD", found on
// NODE_PATH), and reading back a page's canvas.
//
//   const nav = require('../support/navegador.js');
//   const lanca = nav.lancador(pastaDosPerfis);  // null when there is no chromium
//   const browser = await lanca([]);              // more chromium flags in the list
//   await nav.preserva(page);                     // before the page loads
//   const q = await nav.le(page);                 // { w, h, px: RGB bytes }; nav.cor(q, x, y)
//   const srv = await nav.servidor(pasta);        // srv.base, srv.pedidos, await srv.close()
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ESPERA_MS = 60000;  // longest wait for the browser to start

// The chromium to drive: $CHROMIUM or Debian's.
function chromium() {
  for (const c of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (c && fs.existsSync(c)) return c;
  return null;
}

// A function that starts a headless chromium with extra flags, each with a
// profile of its own in dir; null when no chromium is installed. WebGL runs
// on SwiftShader, sound waits for a gesture, pixels are 1:1 in sRGB.
function lancador(dir) {
  const exe = chromium();
  if (!exe) return null;
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', '--no-default-browser-check',
                '--autoplay-policy=user-gesture-required', '--window-size=1024,768',
                '--force-device-scale-factor=1', '--force-color-profile=srgb'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let perfis = 0;
  const lanca = (mais) => puppeteer.launch({
    executablePath: exe, headless: true, defaultViewport: { width: 1024, height: 768 },
    timeout: ESPERA_MS,
    args: args.concat(mais, [`--user-data-dir=${path.join(dir, 'perfil' + perfis++)}`]) });
  lanca.executavel = exe;
  return lanca;
}

// WebGL canvases keep their pixels after presenting, so the page can read
// back the last frame. Only the tests ask for this.
async function preserva(page) {
  await page.evaluateOnNewDocument(() => {
    const orig = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (tipo, attrs) {
      if (/webgl/.test(tipo)) attrs = Object.assign({}, attrs, { preserveDrawingBuffer: true });
      return orig.call(this, tipo, attrs);
    };
  });
}

// A canvas (#canvas unless named) as RGB bytes, row-major.
async function le(page, id = 'canvas') {
  const b64 = await page.evaluate((i) => {
    const c = document.getElementById(i);
    const t = document.createElement('canvas');
    t.width = c.width;
    t.height = c.height;
    const ctx = t.getContext('2d');
    ctx.drawImage(c, 0, 0);
    const d = ctx.getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < d.length; i += 4) {
      rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2];
    }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000)
      s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, b64: btoa(s) };
  }, id);
  return { w: b64.w, h: b64.h, px: Buffer.from(b64.b64, 'base64') };
}

// The colour at (x, y) of a frame read by le, as [r, g, b].
function cor(q, x, y) {
  const i = (y * q.w + x) * 3;
  return [q.px[i], q.px[i + 1], q.px[i + 2]];
}

// A static server for the files under dir on 127.0.0.1 (nothing outside
// it, no folders), with every request path kept in pedidos.
const TIPOS = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
function servidor(dir) {
  const raiz = path.resolve(dir);
  const pedidos = [];
  const srv = http.createServer((req, res) => {
    let url = null;
    try {
      url = decodeURIComponent(req.url.split('?')[0]);
    } catch (e) {
      url = null;
    }
    pedidos.push(url === null ? req.url : url);
    const arq = url === null || url.includes('\0') ? '' : path.join(raiz, path.normalize(url));
    if (!arq.startsWith(raiz + path.sep) || !fs.existsSync(arq) || !fs.statSync(arq).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TIPOS[path.extname(arq)] || 'application/octet-stream' });
    fs.createReadStream(arq).pipe(res);
  });
  return new Promise((resolve, reject) => {
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => resolve({
      base: `http://127.0.0.1:${srv.address().port}/`,
      pedidos,
      // close() waits for every connection to end, and the browser may keep
      // one open that it never used (a preconnect): end them all at once.
      close: () => new Promise((r) => { srv.close(r); srv.closeAllConnections(); }),
    }));
  });
}

module.exports = { chromium, lancador, preserva, le, cor, servidor, puppeteer };
