// lancador.js -- what the browser test and the browser bench share: a static
// server for a folder of pages on 127.0.0.1, and Debian's chromium started
// headless through puppeteer-core with WebGL on SwiftShader.
//
//   const { servidor, chromium, lancador } = require('.../tests/web/lancador.js');
//   const srv = await servidor(dir);        // srv.base, srv.pedidos, srv.close()
//   const lanca = lancador(perfis);         // null when no chromium is installed
//   const browser = await lanca(['--more-flags']);
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const TIPOS = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const ESPERA_MS = 60000;  // longest wait for the browser to start

// Serves the files under dir (nothing outside it, no folders); every
// request path is kept in pedidos.
function servidor(dir) {
  const raiz = path.resolve(dir);
  const pedidos = [];
  const srv = http.createServer((req, res) => {
    let url;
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
      close: () => new Promise((r) => srv.close(r)),
    }));
  });
}

// The chromium to drive: $CHROMIUM, or Debian's.
function chromium() {
  for (const c of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (c && fs.existsSync(c)) return c;
  return null;
}

// A function that starts a fresh headless chromium with a profile of its
// own under the folder perfis, the standard flags and the given extra ones;
// null when there is no chromium.
function lancador(perfis) {
  const exe = chromium();
  if (!exe) return null;
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', '--no-default-browser-check',
                '--autoplay-policy=user-gesture-required', '--window-size=1024,768',
                '--force-color-profile=srgb'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let n = 0;
  const lanca = (mais = [], opcoes = {}) => puppeteer.launch(Object.assign({
    executablePath: exe, headless: true, defaultViewport: { width: 1024, height: 768 },
    timeout: ESPERA_MS,
    args: args.concat(mais.some((a) => a.startsWith('--force-device-scale-factor')) ? [] :
                      ['--force-device-scale-factor=1'],
                      mais, [`--user-data-dir=${path.join(perfis, 'perfil' + n++)}`]) }, opcoes));
  lanca.exe = exe;
  return lanca;
}

module.exports = { servidor, chromium, lancador, TIPOS };
