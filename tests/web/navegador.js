// The browser test: the pages of "scripts/web test BUILD" served from
// 127.0.0.1 and played in Debian's chromium through puppeteer-core.
//
//   node --no-experimental-fetch navegador.js --paginas BUILD/web --desktop JOGO
//
// 1. jogo_desenho's canvas equals, pixel for pixel, the frame the same game
//    reads back on the desktop (JOGO, run on $DISPLAY).
// 2. Skyrazer: an 800 x 600 canvas showing the city and the helicopter, a
//    bomb after a Space release, a hit taking three blocks off a building
//    and "3" at the score's place; the canvas has the keyboard from the
//    start, shows no focus ring, and keys do not scroll the page.
// 3. jogo_som: after a click and a key, the page's audio runs and the sound
//    plays to its end.
// 4. The template, built from the installed framework (modelo.sh): the ball
//    goes where the left button is pressed; Escape ends the game and the
//    framework shuts SDL down.
// 5. Bolhas: its sounds, packed into the page, sit where the game opens
//    them, and clicks all over it (popping bubbles) bring no load error.
// 6. In a browser without WebGL, or without WebAssembly, the page says so.
// Every page: no page error, and no request outside the page's folder.
// Ends with 0 when all pass, 1 on a failure, 77 (skip) when the browser
// cannot start.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { lancador, preserva, le, cor } = require('../support/navegador.js');

const ESPERA_MS = 60000;  // longest wait for any condition; ends when it holds
const L = 800, A = 600;   // both games' window

function arg(nome) {
  const i = process.argv.indexOf(nome);
  if (i < 0 || i + 1 >= process.argv.length) {
    console.error(`usage: navegador.js --paginas DIR --desktop GAME (missing ${nome})`);
    process.exit(2);
  }
  return process.argv[i + 1];
}
const paginas = path.resolve(arg('--paginas'));
const desktop = path.resolve(arg('--desktop'));

let falhas = 0;
function falha(caso, msg) {
  falhas++;
  console.log(`FAIL ${caso}: ${msg}`);
}
function passa(caso, msg) {
  console.log(`ok   ${caso}${msg ? ': ' + msg : ''}`);
}

// ---- A static server for the pages; every request is logged.
const TIPOS = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const pedidos = [];
function servidor() {
  return new Promise((resolve) => {
    const srv = http.createServer((req, res) => {
      const url = decodeURIComponent(req.url.split('?')[0]);
      pedidos.push(url);
      const arq = path.join(paginas, path.normalize(url));
      if (!arq.startsWith(paginas + path.sep) || !fs.existsSync(arq) || !fs.statSync(arq).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': TIPOS[path.extname(arq)] || 'application/octet-stream' });
      fs.createReadStream(arq).pipe(res);
    });
    srv.listen(0, '127.0.0.1', () => resolve(srv));
  });
}

async function abre(browser, base, pagina, antes) {
  const page = await browser.newPage();
  const erros = [], fora = [], consola = [];
  const pasta = new URL('.', new URL(pagina, base)).href;
  page.on('pageerror', (e) => erros.push(String(e && e.message || e)));
  page.on('console', (m) => consola.push(`${m.type()}: ${m.text()}`));
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith('data:') && !u.startsWith(pasta)) fora.push(u);
  });
  page.on('requestfailed', (r) => {
    if (!r.url().startsWith('data:')) erros.push(`request failed: ${r.url()}`);
  });
  if (antes) await antes(page);
  await page.goto(new URL(pagina, base).href, { waitUntil: 'load', timeout: ESPERA_MS });
  return { page, erros, fora, consola };
}

// The page's own message line.
function aviso(page) {
  return page.$eval('#aviso', (e) => e.textContent).catch(() => '(no message line)');
}

// Fails the case with what the page said when the page had an error or
// fetched from outside its folder.
function limpa(caso, p) {
  if (p.erros.length) falha(caso, `page errors: ${p.erros.join(' | ')}; console: ${p.consola.join(' | ')}`);
  if (p.fora.length) falha(caso, `requests outside the page's folder: ${p.fora.join(', ')}`);
}

// Waits for fn() in the page to be truthy; returns its value or null.
async function espera(page, fn, arg1) {
  try {
    const h = await page.waitForFunction(fn, { timeout: ESPERA_MS, polling: 50 }, arg1);
    return await h.jsonValue();
  } catch (e) {
    return null;
  }
}

function gravaPpm(arq, q) {
  fs.writeFileSync(arq, Buffer.concat([Buffer.from(`P6\n${q.w} ${q.h}\n255\n`), q.px]));
}

function lePpm(arq) {
  const b = fs.readFileSync(arq);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.toString('latin1', 0, 32));
  if (!m) throw new Error(`${arq} is not a binary PPM`);
  return { w: +m[1], h: +m[2], px: b.subarray(m[0].length) };
}

// Runs the desktop game; resolves with its frame, or rejects saying why.
function quadroDesktop(dir) {
  const ppm = path.join(dir, 'desktop.ppm');
  return new Promise((resolve, reject) => {
    const env = Object.assign({}, process.env, { JOGO_DESENHO_PPM: ppm });
    if (!env.DISPLAY) env.SDL_VIDEODRIVER = 'offscreen';
    const p = spawn(desktop, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let saida = '';
    p.stdout.on('data', (d) => { saida += d; });
    p.stderr.on('data', (d) => { saida += d; });
    const t = setTimeout(() => p.kill('SIGKILL'), ESPERA_MS);
    p.on('error', (e) => { clearTimeout(t); reject(new Error(`${desktop}: ${e.message}`)); });
    p.on('exit', (code, sinal) => {
      clearTimeout(t);
      if (code !== 0 || !fs.existsSync(ppm))
        reject(new Error(`${desktop} ended with ${sinal || code} (DISPLAY=${env.DISPLAY || ''}), ` +
                         `no frame; it printed: ${saida.trim() || '(nothing)'}`));
      else resolve(lePpm(ppm));
    });
  });
}

// ---- 1. The same pixels as on the desktop.
async function casoDesenho(browser, base, dir) {
  const caso = 'drawing: browser canvas = desktop frame';
  let ref;
  try {
    ref = await quadroDesktop(dir);
  } catch (e) {
    falha(caso, e.message);
    return null;
  }
  const p = await abre(browser, base, '/tests/web/jogo_desenho.html', preserva);
  if (!await espera(p.page, () => (window.Module && Module.quadros) >= 3)) {
    falha(caso, `the game drew no 3 frames; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return null;
  }
  const q = await le(p.page);
  limpa(caso, p);
  await p.page.close();
  if (q.w !== ref.w || q.h !== ref.h) {
    falha(caso, `canvas ${q.w}x${q.h}, desktop ${ref.w}x${ref.h}`);
    return q;
  }
  const difs = [];
  for (let y = 0; y < q.h; y++)
    for (let x = 0; x < q.w; x++) {
      const a = cor(q, x, y), b = cor(ref, x, y);
      if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) difs.push(`(${x},${y}) ${a} vs ${b}`);
    }
  let acesos = 0;
  for (let i = 0; i < ref.px.length; i += 3) if (ref.px[i] || ref.px[i + 1] || ref.px[i + 2]) acesos++;
  if (acesos < 20000) falha(caso, `the desktop frame has only ${acesos} lit pixels`);
  if (difs.length) {
    gravaPpm(path.join(dir, 'browser.ppm'), q);
    falha(caso, `${difs.length} pixels differ (browser vs desktop), first: ${difs.slice(0, 8).join('; ')}; ` +
                `frames in ${dir}`);
  } else {
    passa(caso, `${q.w}x${q.h}, ${acesos} lit pixels, difference 0`);
  }
  return q;
}

// The lit pixels of the 24 x 39 cell at (x, y), as a string of 0 and 1.
function mascara(q, x, y) {
  let s = '';
  for (let j = 0; j < 39; j++)
    for (let i = 0; i < 24; i++) {
      const c = cor(q, x + i, y + j);
      s += c[0] || c[1] || c[2] ? '1' : '0';
    }
  return s;
}

// ---- 2. Skyrazer plays.
async function casoSkyrazer(browser, base, desenho) {
  const caso = 'skyrazer';
  const p = await abre(browser, base, '/skyrazer.html', preserva);
  const page = p.page;
  const tam = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 800 && c.height === 600 &&
           { w: c.width, h: c.height, titulo: document.title };
  });
  if (!tam) {
    falha(caso, `no 800x600 canvas once running; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
  const foco = await page.evaluate(() => document.activeElement && document.activeElement.id);
  if (foco !== 'canvas') falha(caso, `keyboard focus on "${foco}", not on the canvas`);

  // The scene, read until the helicopter shows.
  const heli = (q) => {  // the red 31 x 21 box (tela_ret is inclusive), or null
    for (let y = 0; y < A; y += 2)
      for (let x = 0; x < L; x += 2) {
        const c = cor(q, x, y);
        if (c[0] === 255 && c[1] === 0 && c[2] === 0) {
          let x0 = x, y0 = y;
          while (x0 > 0 && cor(q, x0 - 1, y0).join() === '255,0,0') x0--;
          while (y0 > 0 && cor(q, x0, y0 - 1).join() === '255,0,0') y0--;
          return { x: x0, y: y0 };
        }
      }
    return null;
  };
  let q = null, h = null;
  const fim = Date.now() + ESPERA_MS;
  while (Date.now() < fim && !(h = heli(q = await le(page)))) await new Promise((r) => setTimeout(r, 50));
  if (!h) {
    falha(caso, 'no red helicopter on the canvas');
    limpa(caso, p);
    return;
  }
  // Twenty buildings standing on the ground, 30 pixels wide each; each
  // one's colour and top, along its middle column.
  const meio = (i) => 100 + 30 * i + 15;
  const cores = [];
  for (let i = 0; i < 20; i++) cores.push(cor(q, meio(i), A - 1).join());
  const topos = (qq) => cores.map((c, i) => {
    for (let y = 130; y < A; y++) if (cor(qq, meio(i), y).join() === c) return y;
    return A;
  });
  const antes = topos(q);
  const predios = cores.filter((c) => c !== '0,0,0').length;
  if (predios !== 20) falha(caso, `buildings at the ground: ${predios} of 20`);
  else passa(caso + ' scene', `800x600 "${tam.titulo}", helicopter at (${h.x},${h.y}), 20 buildings`);

  // Space releases until a bomb falls; then more until a hit scores.
  const bomba = (qq) => {  // a white box below the score line
    for (let y = 60; y < A; y++)
      for (let x = 0; x < L; x++) {
        const c = cor(qq, x, y);
        if (c[0] === 255 && c[1] === 255 && c[2] === 255) return { x, y };
      }
    return null;
  };
  let b = null, pontos = null, depois = null;
  const fim2 = Date.now() + ESPERA_MS;
  while (Date.now() < fim2 && pontos === null) {
    await page.keyboard.press('Space');
    for (let k = 0; k < 4 && pontos === null; k++) {
      const qq = await le(page);
      if (!b) b = bomba(qq);
      // The score's cell at (750, 10) once it is not 0.
      const m = mascara(qq, 750, 10);
      if (m.includes('1')) {
        pontos = m;
        depois = topos(qq);
      }
      await new Promise((r) => setTimeout(r, 60));
    }
  }
  if (!b) falha(caso, 'no bomb after Space releases');
  else passa(caso + ' bomb', `white box at (${b.x},${b.y})`);
  if (pontos === null) {
    falha(caso, 'no score after a minute of bombs');
  } else if (desenho) {
    // The buildings cut down by the bomb (one, or two when it fell on the
    // line between two of the same height), and the score 3 for each: the
    // digit as jogo_desenho drew it (glyph c in row c / 32, column c % 32).
    // Three blocks (90 pixels) lower, or gone when it had fewer.
    const cortados = depois.filter((y, i) => y === Math.min(A, antes[i] + 90)).length;
    const baixou = depois.filter((y, i) => y > antes[i]).length;
    const digito = 48 + 3 * cortados;
    const esperado = mascara(desenho, 8 + (digito % 32) * 24, 4 + Math.floor(digito / 32) * 39);
    if (cortados < 1 || cortados > 2 || baixou !== cortados)
      falha(caso, `at the first score ${cortados} buildings lost 3 blocks, ${baixou} got lower`);
    else if (esperado !== pontos)
      falha(caso, `the score's cell does not show "${3 * cortados}" after ${cortados} hit(s)`);
    else passa(caso + ' hit', `${cortados} building(s) 3 blocks lower, the score reads ${3 * cortados}`);
  } else {
    falha(caso, 'no reference glyphs for the score (the drawing case failed)');
  }
  // In a window smaller than the page, the keys that scroll a page move
  // only the game; the focused canvas shows no ring.
  await page.setViewport({ width: 700, height: 400 });
  const rolavel = await page.evaluate(() => document.scrollingElement.scrollHeight > innerHeight);
  if (!rolavel) falha(caso, 'the page fits a 700x400 window; the scroll check would prove nothing');
  for (const k of ['Space', 'ArrowDown', 'ArrowRight', 'PageDown', 'End']) await page.keyboard.press(k);
  const rolou = await page.evaluate(() => ({ x: scrollX, y: scrollY,
    anel: getComputedStyle(document.activeElement).outlineStyle, foco: document.activeElement.id }));
  if (rolou.x !== 0 || rolou.y !== 0) falha(caso, `the keys scrolled the page to (${rolou.x}, ${rolou.y})`);
  else if (rolou.foco !== 'canvas' || rolou.anel !== 'none')
    falha(caso, `focus on "${rolou.foco}" with outline "${rolou.anel}"`);
  else passa(caso + ' page', 'focus on the canvas from the start, no ring, no scrolling by keys');
  limpa(caso, p);
  await page.close();
}

// ---- 3. A sound really plays.
async function casoSom(browser, base) {
  const caso = 'sound';
  const p = await abre(browser, base, '/tests/web/jogo_som.html');
  const page = p.page;
  if (!await espera(page, () => window.Module && Module.som)) {
    falha(caso, `the game did not start; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
  const aviso = await page.$eval('#aviso', (e) => e.textContent);
  if (!/click or press a key/i.test(aviso)) falha(caso, `before a gesture the page says "${aviso}"`);
  await page.click('#canvas');
  await page.keyboard.press('KeyA');
  const som = await espera(page, () => Module.som.acabou &&
                                       Module.SDL2.audioContext.state === 'running' &&
                                       { estado: Module.SDL2.audioContext.state, taxa: Module.SDL2.audioContext.sampleRate });
  if (!som) {
    const st = await page.evaluate(() => JSON.stringify({ som: Module.som,
      audio: Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state }));
    falha(caso, `the sound did not play to its end: ${st}`);
  } else {
    const aviso2 = await page.$eval('#aviso', (e) => e.textContent);
    if (aviso2 !== '') falha(caso, `after the gesture the page still says "${aviso2}"`);
    passa(caso, `audio context ${som.estado} at ${som.taxa} Hz, the channel played and finished`);
  }
  limpa(caso, p);
  await page.close();
}

// ---- 4. An author's game from the template.
const MODELO = '/modelo/jogo/build-web/jogo.html';
async function casoModelo(browser, base) {
  const caso = 'template';
  const p = await abre(browser, base, MODELO, preserva);
  const page = p.page;
  const tam = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 640 && c.height === 480 && document.title;
  });
  if (!tam) {
    falha(caso, `no 640x480 canvas once running; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
  const bola = (q, x, y) => cor(q, x, y).join() === '255,204,51';
  const ve = async (fn) => {
    const fim = Date.now() + ESPERA_MS;
    for (let q = await le(page); ; q = await le(page)) {
      if (fn(q)) return true;
      if (Date.now() > fim) return false;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  if (!await ve((q) => bola(q, 320, 240))) falha(caso, 'no ball at the centre');
  const c = await page.$('#canvas');
  const box = await c.boundingBox();
  await page.mouse.click(box.x + 100, box.y + 100);
  if (!await ve((q) => bola(q, 100, 100) && !bola(q, 320, 240)))
    falha(caso, 'the ball did not go to the click at (100, 100)');
  else passa(caso, `"${tam}" 640x480, the ball followed the click`);
  await page.keyboard.press('Escape');
  const fim = await espera(page, () => Module.SDL2 && Module.SDL2.audioContext === undefined);
  if (!fim) falha(caso, 'Escape did not end the game (SDL still holds its audio)');
  else passa(caso + ' quit', 'Escape ended the loop and shut SDL down');
  limpa(caso, p);
  await page.close();
}

// ---- 5. The example with sounds.
const BOLHAS = '/examples/bolhas/bolhas.html';
async function casoBolhas(browser, base) {
  const caso = 'bolhas';
  const p = await abre(browser, base, BOLHAS);
  const page = p.page;
  const ok = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 640 && c.height === 480;
  });
  if (!ok) {
    falha(caso, `no 640x480 canvas once running; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
  for (const som of ['pop.wav', 'boom.wav']) {
    const local = fs.statSync(path.join(paginas, 'examples/bolhas', som)).size;
    const na_pagina = await page.evaluate((f) => { try { return FS.stat(f).size; } catch (e) { return -1; } },
                                          '/' + som);
    if (na_pagina !== local) falha(caso, `/${som} in the page has ${na_pagina} bytes, the build's ${local}`);
  }
  const c = await (await page.$('#canvas')).boundingBox();
  for (let i = 0; i < 60; i++) {  // clicks all over, some on bubbles
    await page.mouse.click(c.x + 20 + (i * 97) % 600, c.y + 60 + (i * 53) % 400);
    await new Promise((r) => setTimeout(r, 40));
  }
  const erro = p.consola.filter((l) => /Failed to load|Acabou/.test(l));
  if (erro.length) falha(caso, `the sounds did not load: ${erro.join(' | ')}`);
  else passa(caso, 'pop.wav and boom.wav in the page where the game opens them; 60 clicks, no load error');
  limpa(caso, p);
  await page.close();
}

// ---- 6. What the page says when the browser lacks what the game needs.
async function casoFalta(lanca, base) {
  // Chromium keeps WebAssembly whatever its flags: the page sees none when
  // the global is gone before it runs.
  const semWasm = () => { delete window.WebAssembly; };
  for (const [nome, flags, antes, texto] of [
    ['no WebGL', ['--disable-webgl', '--disable-3d-apis'], null, /needs WebGL/],
    ['no WebAssembly', [], semWasm, /needs WebAssembly/]]) {
    const caso = `page in a browser with ${nome}`;
    const browser = await lanca(flags);
    try {
      const page = await browser.newPage();
      if (antes) await page.evaluateOnNewDocument(antes);
      await page.goto(new URL('/skyrazer.html', base).href, { waitUntil: 'load', timeout: ESPERA_MS });
      const aviso = await espera(page, (re) => {
        const t = document.getElementById('aviso').textContent;
        return new RegExp(re).test(t) && t;
      }, texto.source);
      if (!aviso) falha(caso, `the page says "${await page.$eval('#aviso', (e) => e.textContent)}"`);
      else passa(caso, `"${aviso}"`);
    } finally {
      await browser.close();
    }
  }
}

async function main() {
  for (const f of ['skyrazer.html', 'tests/web/jogo_desenho.html', 'tests/web/jogo_som.html', MODELO.slice(1), BOLHAS.slice(1)])
    if (!fs.existsSync(path.join(paginas, f))) {
      console.log(`FAIL setup: no ${path.join(paginas, f)}; "scripts/web test BUILD" builds the pages`);
      process.exit(1);
    }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'navegador-'));
  const lanca = lancador(dir);
  if (!lanca) {
    console.log('SKIP: no chromium installed ("scripts/web test BUILD" installs it)');
    process.exit(77);
  }
  let browser;
  try {
    browser = await lanca([]);
  } catch (e) {
    console.log(`SKIP: ${lanca.executavel} does not start: ${String(e.message).split('\n')[0]}`);
    process.exit(77);
  }
  const srv = await servidor();
  const base = `http://127.0.0.1:${srv.address().port}/`;
  try {
    const desenho = await casoDesenho(browser, base, dir);
    await casoSkyrazer(browser, base, desenho);
    await casoSom(browser, base);
    await casoModelo(browser, base);
    await casoBolhas(browser, base);
    await browser.close();
    browser = null;
    await casoFalta(lanca, base);
  } finally {
    if (browser) await browser.close();
    srv.close();
  }
  const fora = pedidos.filter((u) => !/^\/(skyrazer|tests\/web\/jogo_(desenho|som)|modelo\/jogo\/build-web\/jogo|examples\/bolhas\/bolhas)\.(html|js|wasm|data)$/.test(u));
  if (fora.length) falha('requests', `the pages asked for ${fora.join(', ')}`);
  if (falhas === 0) fs.rmSync(dir, { recursive: true, force: true });
  console.log(falhas ? `${falhas} failure(s)` : 'all browser cases passed');
  process.exit(falhas ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL harness: ${e.stack || e}`);
  process.exit(1);
});
