// The browser test: the pages of "scripts/web test BUILD" served from
// 127.0.0.1 and played in Debian's chromium through puppeteer-core.
//
//   node --no-experimental-fetch navegador.js --paginas BUILD/web --desktop JOGO
//
// 1. jogo_desenho's canvas equals, pixel for pixel, the frame the same game
//    reads back on the desktop (JOGO, run on $DISPLAY).
// 2. Skyrazer: before the first key nothing runs and the page says how to
//    start and how to play (no sound hint: it plays none); then an 800 x 600
//    canvas showing the city and the helicopter, a bomb after a Space
//    release, a hit taking three blocks off a building and "3" at the
//    score's place; the canvas has the keyboard from the start, shows no
//    focus ring, and keys do not scroll a page that could scroll.
// 3. jogo_som: the sound hint before the start; after a click and a key,
//    the page's audio runs and the sound plays to its end.
// 4. The template, built from the installed framework (modelo.sh), in an
//    800 x 500 window: the whole canvas in view at the game's ratio, the
//    ball goes where the scaled canvas is clicked; Escape ends the game, the
//    framework shuts SDL down and the page keeps the last picture, pixel for
//    pixel, with the message that the game has ended.
// 5. Bolhas: its sounds, packed into the page, sit where the game opens
//    them, and clicks all over it (popping bubbles) bring no load error.
// 6. A phone (390 x 844, touch, 3 device pixels a pixel), through
//    scripts/web serve: the canvas whole in view at the game's ratio, no
//    sideways scroll; a tap starts Skyrazer and a tap drops its bomb; a tap
//    at the middle of Bolhas' scaled canvas pops its start bubble.
// 7. A hidden page: no frames while hidden, and the hidden time never
//    reaches gui_tique (jogo_desenho adds up its ticks); Skyrazer's
//    helicopter has not moved on.
// 8. The page opened as a file says that it must be served.
// 9. scripts/web serve: gzip-compressed pages with their types, no folder
//    listing, no build files, no traceback on a NUL, one line when the port
//    is taken.
// 10. In a browser without WebGL, or without WebAssembly, the page says so.
// Every page: no page error, and no request outside the page's folder.
// Ends with 0 when all pass, 1 on a failure, 77 (skip) when the browser
// cannot start.
'use strict';
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');
const { servidor, lancador } = require('./lancador.js');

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

// The start: before the first key, click or tap the game has not run and
// the page says how to start; the gesture starts it. Returns null when it
// ran, or what went wrong.
async function inicia(page, gesto) {
  const antes = await page.evaluate(() => ({ rodou: !!(window.Module && Module.calledRun),
    aviso: document.getElementById('aviso').textContent }));
  if (antes.rodou) return 'the game ran before the first gesture';
  if (!/press a key or tap to start/i.test(antes.aviso))
    return `before the first gesture the page says "${antes.aviso}"`;
  await gesto();
  if (!await espera(page, () => window.Module && Module.calledRun))
    return `the game did not start after the gesture; the page says "${await aviso(page)}"`;
  return null;
}
const tecla = (page) => () => page.keyboard.press('Enter');

// Where the canvas (or the kept last picture) lies in the window, whether
// it is whole in view at the game's ratio, and whether the page scrolls.
async function lugar(page, id = 'canvas') {
  return page.evaluate((i) => {
    const c = document.getElementById(i);
    const r = c.getBoundingClientRect();
    const d = document.documentElement;
    return { x: r.left, y: r.top, w: r.width, h: r.height, cw: c.width, ch: c.height,
             vw: innerWidth, vh: innerHeight, sw: d.scrollWidth, sh: d.scrollHeight,
             textos: document.getElementById('textos').getBoundingClientRect().bottom };
  }, id);
}
function inteiro(l) {  // what is wrong with the canvas' place, or null
  if (l.x < 0 || l.y < 0 || l.x + l.w > l.vw + 0.5 || l.y + l.h > l.vh + 0.5)
    return `canvas at ${l.x},${l.y} size ${l.w}x${l.h} is not whole in a ${l.vw}x${l.vh} window`;
  if (Math.abs(l.w / l.h - l.cw / l.ch) > 0.01)
    return `canvas shown ${l.w}x${l.h}, not at the game's ${l.cw}x${l.ch} ratio`;
  if (l.sw > l.vw || l.sh > l.vh) return `the page scrolls: ${l.sw}x${l.sh} in ${l.vw}x${l.vh}`;
  if (l.textos > l.vh + 0.5) return `the text lines end at ${l.textos}, below the window (${l.vh})`;
  return null;
}

// WebGL canvases keep their pixels after presenting, so the page can read
// back the last frame. Only the test asks for this.
async function preserva(page) {
  await page.evaluateOnNewDocument(() => {
    const orig = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (tipo, attrs) {
      if (/webgl/.test(tipo)) attrs = Object.assign({}, attrs, { preserveDrawingBuffer: true });
      return orig.call(this, tipo, attrs);
    };
  });
}

// The canvas as RGB bytes, row-major.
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

function cor(q, x, y) {
  const i = (y * q.w + x) * 3;
  return [q.px[i], q.px[i + 1], q.px[i + 2]];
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
  const nao = await inicia(p.page, tecla(p.page));
  if (nao) falha(caso, nao);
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
  // Before the start: the how-to-play line, no sound hint, and the canvas
  // already has the keyboard.
  await espera(page, () => document.getElementById('como').textContent);
  const linhas = await page.evaluate(() => ({ como: document.getElementById('como').textContent,
    aviso: document.getElementById('aviso').textContent, foco: document.activeElement.id }));
  if (!/Space.*tap.*bomb/i.test(linhas.como) || !/reload/i.test(linhas.como))
    falha(caso, `the how-to-play line says "${linhas.como}"`);
  else if (/sound/i.test(linhas.aviso)) falha(caso, `a sound hint on a game without sound: "${linhas.aviso}"`);
  else if (linhas.foco !== 'canvas') falha(caso, `keyboard focus on "${linhas.foco}" before the start`);
  else passa(caso + ' before the start', `"${linhas.aviso}" / "${linhas.como}"`);
  const nao = await inicia(page, tecla(page));
  if (nao) falha(caso, nao);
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
  // The page fits any window, so it cannot scroll; a page that could (a
  // tall block added, overflow on) still does not scroll by the game's
  // keys, and the focused canvas shows no ring.
  await page.setViewport({ width: 700, height: 400 });
  const cabe = inteiro(await lugar(page));
  if (cabe) falha(caso, `in a 700x400 window: ${cabe}`);
  const rolavel = await page.evaluate(() => {
    for (const e of [document.documentElement, document.body]) e.style.overflow = 'auto';
    const alto = document.createElement('div');
    alto.style.cssText = 'height: 3000px; width: 3000px';
    document.body.appendChild(alto);
    return document.scrollingElement.scrollHeight > innerHeight;
  });
  if (!rolavel) falha(caso, 'the page with a tall block does not scroll; the scroll check would prove nothing');
  for (const k of ['Space', 'ArrowDown', 'ArrowRight', 'PageDown', 'End']) await page.keyboard.press(k);
  const rolou = await page.evaluate(() => ({ x: scrollX, y: scrollY,
    anel: getComputedStyle(document.activeElement).outlineStyle, foco: document.activeElement.id }));
  if (rolou.x !== 0 || rolou.y !== 0) falha(caso, `the keys scrolled the page to (${rolou.x}, ${rolou.y})`);
  else if (rolou.foco !== 'canvas' || rolou.anel !== 'none')
    falha(caso, `focus on "${rolou.foco}" with outline "${rolou.anel}"`);
  else passa(caso + ' page', 'whole in 700x400, focus on the canvas from the start, no ring, no scrolling by keys');
  limpa(caso, p);
  await page.close();
}

// ---- 3. A sound really plays.
async function casoSom(browser, base) {
  const caso = 'sound';
  const p = await abre(browser, base, '/tests/web/jogo_som.html');
  const page = p.page;
  const antes = await aviso(page);
  if (!/press a key or tap to start.*sound/i.test(antes))
    falha(caso, `before the start the page says "${antes}", no sound hint`);
  const nao = await inicia(page, () => page.click('#canvas'));
  if (nao) falha(caso, nao);
  if (!await espera(page, () => window.Module && Module.som)) {
    falha(caso, `the game did not start; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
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
  const p = await abre(browser, base, MODELO, async (pg) => {
    await preserva(pg);
    await pg.setViewport({ width: 800, height: 500 });
  });
  const page = p.page;
  const nao = await inicia(page, () => page.click('#canvas'));
  if (nao) falha(caso, nao);
  const tam = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 640 && c.height === 480 && document.title;
  });
  if (!tam) {
    falha(caso, `no 640x480 canvas once running; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
    limpa(caso, p);
    return;
  }
  const l = await lugar(page);
  const fora = inteiro(l);
  if (fora) falha(caso, `in an 800x500 window: ${fora}`);
  else if (l.h >= 480) falha(caso, `in an 800x500 window the canvas is ${l.w}x${l.h}: not scaled down`);
  else passa(caso + ' 800x500', `canvas shown at ${l.w.toFixed(1)}x${l.h.toFixed(1)}, whole, at 4:3`);
  const bola = (q, x, y) => cor(q, x, y).join() === '255,204,51';
  const ve = async (fn) => {
    const fim = Date.now() + ESPERA_MS;
    for (let q = await le(page); ; q = await le(page)) {
      if (fn(q)) return q;
      if (Date.now() > fim) return null;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  if (!await ve((q) => bola(q, 320, 240))) falha(caso, 'no ball at the centre');
  // A click at game pixel (100, 100) of the scaled canvas; the ball is 20
  // pixels wide each way, so its middle lands within a pixel of that.
  const k = l.w / 640;
  await page.mouse.click(l.x + 100.5 * k, l.y + 100.5 * k);
  const ultimo = await ve((q) => bola(q, 100, 100) && bola(q, 100 - 17, 100) && bola(q, 100 + 17, 100) &&
                                 bola(q, 100, 100 - 17) && bola(q, 100, 100 + 17) && !bola(q, 320, 240));
  if (!ultimo) falha(caso, 'the ball did not go to the click at game pixel (100, 100) of the scaled canvas');
  else passa(caso, `"${tam}" 640x480, the ball followed the click on the scaled canvas`);
  // The ball stands still now: the last frame is this picture.
  const parado = await le(page);
  await page.keyboard.press('Escape');
  const fim = await espera(page, () => Module.SDL2 && Module.SDL2.audioContext === undefined &&
                                       document.getElementById('aviso').textContent);
  if (!fim) {
    falha(caso, `Escape did not end the game (SDL still holds its audio); the page says "${await aviso(page)}"`);
  } else {
    const guardado = await le(page, 'fim');
    const lf = await lugar(page, 'fim');
    const difs = guardado.w === parado.w && guardado.h === parado.h ?
      parado.px.filter((v, i) => v !== guardado.px[i]).length : -1;
    if (!/has ended/i.test(fim) || !/reload/i.test(fim)) falha(caso + ' quit', `after the end the page says "${fim}"`);
    else if (difs !== 0) falha(caso + ' quit', `the kept picture (${guardado.w}x${guardado.h}) differs from the last frame in ${difs} bytes`);
    else if (inteiro(lf) || Math.abs(lf.w - l.w) > 0.5) falha(caso + ' quit', `the kept picture is shown ${lf.w}x${lf.h} at ${lf.x},${lf.y}`);
    else passa(caso + ' quit', `Escape ended the loop and shut SDL down; the last picture stays; "${fim}"`);
  }
  limpa(caso, p);
  await page.close();
}

// ---- 5. The example with sounds.
const BOLHAS = '/examples/bolhas/bolhas.html';
async function casoBolhas(browser, base) {
  const caso = 'bolhas';
  const p = await abre(browser, base, BOLHAS);
  const page = p.page;
  const nao = await inicia(page, () => page.click('#canvas'));
  if (nao) falha(caso, nao);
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
  const exe = chromium();
  if (!exe) {
    console.log('SKIP: no chromium installed ("scripts/web test BUILD" installs it)');
    process.exit(77);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'navegador-'));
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
  let browser;
  try {
    browser = await lanca([]);
  } catch (e) {
    console.log(`SKIP: ${exe} does not start: ${String(e.message).split('\n')[0]}`);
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
