// The browser test: the pages of "scripts/web test BUILD" served from
// 127.0.0.1 and played in Debian's chromium through puppeteer-core.
//
//   node --no-experimental-fetch navegador.js --paginas BUILD/web --desktop JOGO [--caso NAME]
//
// Runs every case below, or with --caso the one that CASOS names so, each
// in a browser and behind a page server of the run's own.
// 1. jogo_desenho's canvas equals, pixel for pixel, the frame the same game
//    reads back on the desktop (JOGO, run on $DISPLAY); before the start
//    it already shows that frame, dimmed, with the game's clock held.
// 2. Skyrazer: before the first key the page shows the game's first frame
//    and title, says how to start and how to play (no sound hint: it plays
//    none); then an 800 x 600 canvas showing the city and the helicopter,
//    a bomb after a Space release, a hit taking three blocks off a
//    building and "3" at the score's place; the canvas has the keyboard from the start, shows no
//    focus ring, and keys do not scroll a page that could scroll.
// 2b. Skyrazer with a gamepad the page's script provides (navigator.getGamepads
//    overridden, the standard layout): a press of A starts the page and is
//    no bomb; later releases of A drop one.
// 3. jogo_som: the sound hint before the start; after a click and a key,
//    the page's audio runs and the sound plays to its end.
//    Its declarations: the how-to-play text, quotes, backslash and all, as
//    written in CMake; on a touch screen a tap presses and releases its
//    touch keys (A, 7, Space) under the names gui_tecla knows them by.
//    jogo_gesto, declared with GESTO_INICIAL, gets the gesture that starts
//    its page: a key held then (its release follows), a click, a tap with
//    its touch key.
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
// 9. scripts/web serve on a real build: gzip-compressed pages with their
//    types, no folder listing, no build files (the server's own cases are
//    tests/scripts/servidor_test.py's).
// 10. In a browser without WebGL, or without WebAssembly, the page says so.
// 11. Full screen and the running canvas' size in an 800 x 500 window.
// 12. The page without its script, .wasm or .data, or with a damaged .wasm.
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
const { servidor, lancador, preserva, le, cor } = require('../support/navegador.js');

const ESPERA_MS = 60000;  // longest wait for any condition; ends when it holds
const L = 800, A = 600;   // both games' window

function arg(nome) {
  const i = process.argv.indexOf(nome);
  if (i < 0 || i + 1 >= process.argv.length) {
    console.error(`usage: navegador.js --paginas DIR --desktop GAME [--caso NAME] (missing ${nome})`);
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

// The start: before the first key, click or tap the page holds the game
// (at its first frame, once loaded) and says how to start; the gesture
// starts it. Returns null when it runs, or what went wrong.
async function inicia(page, gesto) {
  const antes = await page.evaluate(() => ({ solto: !!(window.Module && !Module.esperaGesto),
    aviso: document.getElementById('aviso').textContent }));
  if (antes.solto) return 'the page let the game run before the first gesture';
  if (!/press a key or tap to start/i.test(antes.aviso))
    return `before the first gesture the page says "${antes.aviso}"`;
  await gesto();
  if (!await espera(page, () => window.Module && Module.calledRun && !Module.esperaGesto))
    return `the game did not start after the gesture; the page says "${await aviso(page)}"`;
  return null;
}
const tecla = (page) => () => page.keyboard.press('Enter');

// Fails the case with msg, what the page says and its console, checks the
// page's errors (limpa) and closes it.
async function desiste(caso, p, msg) {
  falha(caso, `${msg}; the page says "${await aviso(p.page)}"; console: ${p.consola.join(' | ')}`);
  limpa(caso, p);
  await p.page.close();
}

// Starts the page with gesto (inicia). When it does not start, fails the
// case with why (and with what mais() adds), checks the page's errors and
// closes it. True when the game runs.
async function comeca(caso, p, gesto, mais) {
  const nao = await inicia(p.page, gesto);
  if (!nao) return true;
  falha(caso, mais ? `${nao}; ${await mais()}` : nao);
  limpa(caso, p);
  await p.page.close();
  return false;
}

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
    return;
  }
  const p = await abre(browser, base, '/tests/web/jogo_desenho.html', preserva);
  // Before the start: the first frame, dimmed, and the clock held.
  if (!await espera(p.page, () => window.Module && Module.quadros >= 1)) {
    await desiste(caso, p, 'no first frame before the start');
    return;
  }
  await new Promise((r) => setTimeout(r, 1000));
  const parado = await p.page.evaluate(() => ({ q: Module.quadros, t: Module.tempo || 0,
    filtro: getComputedStyle(document.getElementById('canvas')).filter }));
  const primeiro = await le(p.page);
  if (!await comeca(caso, p, tecla(p.page))) return;
  if (!await espera(p.page, () => (window.Module && Module.quadros) >= 3)) {
    await desiste(caso, p, 'the game drew no 3 frames');
    return;
  }
  const q = await le(p.page);
  limpa(caso, p);
  await p.page.close();
  if (q.w !== ref.w || q.h !== ref.h) {
    falha(caso, `canvas ${q.w}x${q.h}, desktop ${ref.w}x${ref.h}`);
    return;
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
  const antesDifs = primeiro.w === ref.w && primeiro.h === ref.h ?
    ref.px.filter((v, i) => v !== primeiro.px[i]).length : -1;
  if (parado.q !== 1 || parado.t > 0.005)
    falha(caso + ' before the start', `${parado.q} frames and ${parado.t.toFixed(3)} s of ticks in a second before the gesture`);
  else if (antesDifs !== 0)
    falha(caso + ' before the start', `the canvas before the gesture differs from the game's frame in ${antesDifs} bytes`);
  else if (!/brightness/.test(parado.filtro))
    falha(caso + ' before the start', `the waiting canvas is not dimmed (filter "${parado.filtro}")`);
  else passa(caso + ' before the start', `the first frame shown (${parado.filtro}), one frame, ${parado.t.toFixed(3)} s of ticks`);
  if (difs.length) {
    gravaPpm(path.join(dir, 'browser.ppm'), q);
    falha(caso, `${difs.length} pixels differ (browser vs desktop), first: ${difs.slice(0, 8).join('; ')}; ` +
                `frames in ${dir}`);
  } else {
    passa(caso, `${q.w}x${q.h}, ${acesos} lit pixels, difference 0`);
  }
}

// Skyrazer's helicopter: the red 31 x 21 box (tela_ret is inclusive), or null.
function heli(q) {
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
}

// Skyrazer's bomb: a white box below the score line, or null.
function bomba(q) {
  for (let y = 60; y < A; y++)
    for (let x = 0; x < L; x++) {
      const c = cor(q, x, y);
      if (c[0] === 255 && c[1] === 255 && c[2] === 255) return { x, y };
    }
  return null;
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
async function casoSkyrazer(browser, base, dir) {
  const caso = 'skyrazer';
  // The glyphs of the score, as the desktop draws them (the drawing case
  // holds the browser to the same pixels).
  let desenho = null, semDesenho = '';
  try {
    desenho = await quadroDesktop(dir);
  } catch (e) {
    semDesenho = e.message;
  }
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
  // Loaded, still before the start: the tab's title is the game's, and the
  // canvas shows the game's first frame with its helicopter.
  const titulo = await espera(page, () => window.Module && Module.calledRun && document.title === 'Skyrazer' &&
                                          document.title);
  const h0 = heli(await le(page));
  if (!titulo) falha(caso + ' title', `the tab's title is "${await page.title()}"`);
  else if (!h0) falha(caso + ' before the start', 'no helicopter on the canvas before the gesture');
  else passa(caso + ' first frame', `"${titulo}", the helicopter at (${h0.x},${h0.y}) before the gesture`);
  // Started with Space, whose release is no bomb: the starting gesture is
  // not passed on.
  if (!await comeca(caso, p, () => page.keyboard.press('Space'))) return;
  const tam = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 800 && c.height === 600 &&
           { w: c.width, h: c.height, titulo: document.title };
  });
  if (!tam) {
    await desiste(caso, p, 'no 800x600 canvas once running');
    return;
  }
  const foco = await page.evaluate(() => document.activeElement && document.activeElement.id);
  if (foco !== 'canvas') falha(caso, `keyboard focus on "${foco}", not on the canvas`);

  // The scene, read until the helicopter shows.
  let q = null, h = null;
  const fim = Date.now() + ESPERA_MS;
  while (Date.now() < fim && !(h = heli(q = await le(page)))) await new Promise((r) => setTimeout(r, 50));
  if (!h) {
    await desiste(caso, p, 'no red helicopter on the canvas');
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
  // Half a second on, still no bomb from the starting Space.
  await new Promise((r) => setTimeout(r, 500));
  const cedo = bomba(await le(page));
  if (cedo) falha(caso, `the starting Space reached the game: a bomb at (${cedo.x},${cedo.y})`);
  const predios = cores.filter((c) => c !== '0,0,0').length;
  if (predios !== 20) falha(caso, `buildings at the ground: ${predios} of 20`);
  else passa(caso + ' scene', `800x600 "${tam.titulo}", helicopter at (${h.x},${h.y}), 20 buildings`);

  // Space releases until a bomb falls; then more until a hit scores.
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
    falha(caso, `no reference glyphs for the score: ${semDesenho}`);
  }
  // The page fits any window, so it cannot scroll; a page that could (a
  // tall block added, overflow on) still does not scroll by the game's
  // keys, and the focused canvas shows no ring.
  await page.setViewport({ width: 700, height: 400 });
  // The page hears of the new size at the next frame.
  await espera(page, () => document.getElementById('canvas').getBoundingClientRect().width < 700);
  const cabe = inteiro(await lugar(page));
  if (cabe) falha(caso, `in a 700x400 window: ${cabe}`);
  const rolavel = await page.evaluate(() => {
    document.documentElement.style.overflow = 'auto';
    document.body.style.overflow = 'visible';
    document.body.style.height = 'auto';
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
  if (!await comeca(caso, p, () => page.click('#canvas'))) return;
  if (!await espera(page, () => window.Module && Module.som)) {
    await desiste(caso, p, 'the game did not start');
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

// ---- 3b. The page's declarations: the text, and the keys a tap presses.
const COMO_SOM = 'Any key plays "pop.wav" \\ \'once\' </script>\nA tap: A, 7, Space.';
async function casoToque(browser, base) {
  const caso = 'touch keys';
  const p = await abre(browser, base, '/tests/web/jogo_som.html', (pg) => pg.setViewport(TELEFONE));
  const page = p.page;
  const como = await page.$eval('#como', (e) => e.textContent).catch(() => '(no how-to-play line)');
  if (como !== COMO_SOM) falha(caso, `the how-to-play line says ${JSON.stringify(como)}, not ${JSON.stringify(COMO_SOM)}`);
  else passa(caso + ' text', 'the how-to-play line as declared, quotes, backslash and all');
  const l = await lugar(page);
  if (!await comeca(caso, p, () => page.touchscreen.tap(l.x + l.w / 2, l.y + l.h / 2))) return;
  // The starting tap is swallowed; the next presses and releases the keys.
  await page.touchscreen.tap(l.x + l.w / 2, l.y + l.h / 2);
  const esperado = ['A down', '7 down', 'Space down', 'A up', '7 up', 'Space up'];
  const teclas = await espera(page, (n) => Module.teclas && Module.teclas.length >= n && Module.teclas,
                              esperado.length);
  if (!teclas || teclas.join() !== esperado.join())
    falha(caso, `after a tap the game got ${JSON.stringify(teclas || (await page.evaluate(() => Module.teclas)))}, ` +
                `not ${JSON.stringify(esperado)}`);
  else passa(caso, `a tap gave ${teclas.join(', ')}`);
  limpa(caso, p);
  await page.close();
}

// ---- 3c. GESTO_INICIAL: the gesture that starts the page reaches the
// game once it runs, by each way of starting: a key still held when the
// game starts (its release follows for real), a click over by then, and a
// tap (a click, with the page's touch key Space).
const GESTO = '/tests/web/jogo_gesto.html';
async function casoGesto(browser, base) {
  for (const modo of ['key', 'click', 'tap']) {
    const caso = `starting gesture (${modo})`;
    const p = await abre(browser, base, GESTO, async (pg) => {
      if (modo === 'tap') await pg.setViewport({ width: 800, height: 600, hasTouch: true, isMobile: true });
    });
    const page = p.page;
    const c = await (await page.$('#canvas')).boundingBox();
    const px = c.x + 100.5 * c.width / 320, py = c.y + 50.5 * c.height / 200;
    const gesto = { key: () => page.keyboard.down('Space'), click: () => page.mouse.click(px, py),
                    tap: () => page.touchscreen.tap(px, py) }[modo];
    if (!await comeca(caso, p, gesto)) continue;
    const chegou = await espera(page, (n) => Module.entradas && Module.entradas.length >= n &&
                                             Module.entradas.slice(), modo === 'tap' ? 4 : 1);
    let esperado = { key: ['tecla Space 0'], click: ['mouse 100 50 0 0', 'mouse 100 50 0 1'],
                     tap: ['mouse 100 50 0 0', 'tecla Space 0', 'mouse 100 50 0 1', 'tecla Space 1'] }[modo];
    let visto = chegou;
    if (chegou && modo === 'key') {
      await new Promise((r) => setTimeout(r, 300));
      const antes = await page.evaluate(() => Module.entradas.slice());
      await page.keyboard.up('Space');
      visto = antes.concat(['|'], await espera(page, (n) => Module.entradas.length > n &&
                                                             Module.entradas.slice(n), antes.length) || []);
      esperado = ['tecla Space 0', '|', 'tecla Space 1'];
    } else if (chegou) {
      await new Promise((r) => setTimeout(r, 300));
      visto = await page.evaluate(() => Module.entradas.slice());
    }
    if (!chegou) falha(caso, `the game got no input from the starting gesture; console: ${p.consola.join(' | ')}`);
    else if (visto.join() !== esperado.join()) falha(caso, `the game got [${visto.join(', ')}], not [${esperado.join(', ')}]`);
    else passa(caso, `the game got [${visto.join(', ')}]`);
    limpa(caso, p);
    await page.close();
  }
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
  if (!await comeca(caso, p, () => page.click('#canvas'))) return;
  const tam = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 640 && c.height === 480 && document.title;
  });
  if (!tam) {
    await desiste(caso, p, 'no 640x480 canvas once running');
    return;
  }
  const l = await lugar(page);
  const fora = inteiro(l);
  if (fora) falha(caso, `in an 800x500 window: ${fora}`);
  else if (l.h < 0.9 * l.vh && l.w < 0.9 * l.vw) falha(caso, `in an 800x500 window the running canvas is only ${l.w}x${l.h}`);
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
  // The ball stands still once it is there: the last frame is this picture.
  await new Promise((r) => setTimeout(r, 500));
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
  if (!await comeca(caso, p, () => page.click('#canvas'))) return;
  const ok = await espera(page, () => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c.width === 640 && c.height === 480;
  });
  if (!ok) {
    await desiste(caso, p, 'no 640x480 canvas once running');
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

// ---- 6. A phone: touch, a narrow window, 3 device pixels a pixel.
// The phone plays through scripts/web serve.
const TELEFONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
async function casoTelefone(browser) {
  const porta = await portaLivre();
  let srv;
  try {
    srv = await serve(porta, paginas);
  } catch (e) {
    falha('phone', e.message);
    return;
  }
  try {
    await telefone(browser, `http://127.0.0.1:${porta}/`);
  } finally {
    srv.p.kill('SIGINT');
  }
}
async function telefone(browser, base) {
  for (const [nome, pagina, jogo] of [['skyrazer', '/skyrazer.html', 'bomba'],
                                      ['bolhas', BOLHAS, 'bolha']]) {
    const caso = `phone ${nome}`;
    const p = await abre(browser, base, pagina, async (pg) => {
      await preserva(pg);
      await pg.setViewport(TELEFONE);
    });
    const page = p.page;
    const c0 = await lugar(page);
    if (!await comeca(caso, p, () => page.touchscreen.tap(c0.x + c0.w / 2, c0.y + c0.h / 2))) continue;
    await espera(page, () => document.getElementById('canvas').width !== 800 ||
                             document.title !== 'gui');
    await new Promise((r) => setTimeout(r, 200));
    const l = await lugar(page);
    const fora = inteiro(l);
    if (fora) falha(caso, fora);
    else if (l.w < 0.9 * (l.vw - 16)) falha(caso, `the canvas is ${l.w} CSS pixels wide in a ${l.vw} window`);
    else passa(caso + ' fit', `${l.cw}x${l.ch} shown at ${l.w.toFixed(1)}x${l.h.toFixed(1)} in ${l.vw}x${l.vh}, no scroll`);
    if (jogo === 'bomba') {
      // Taps (Space pressed and released) until a white bomb shows.
      let b = null;
      const fim = Date.now() + ESPERA_MS;
      while (!b && Date.now() < fim) {
        await page.touchscreen.tap(l.x + l.w / 2, l.y + l.h * 0.9);
        for (let k = 0; k < 3 && !b; k++) b = bomba(await le(page));
      }
      if (!b) falha(caso, 'no bomb after taps');
      else passa(caso + ' tap', `a tap dropped a bomb (white box at ${b.x},${b.y})`);
    } else {
      // The start bubble (radius 60) in the middle of the 640 x 480 game,
      // tapped at the middle of the scaled canvas; a tap read unscaled
      // would land near (180, 140), far from it.
      const branco = (q) => { let n = 0; for (let y = 115; y < 165; y++) for (let x = 240; x < 400; x++)
        if (cor(q, x, y).join() === '255,255,255') n++; return n; };
      const antes = branco(await le(page));
      await page.touchscreen.tap(l.x + l.w / 2, l.y + l.h / 2);
      let depois = antes;
      const fim = Date.now() + ESPERA_MS / 4;
      while (depois > 0 && Date.now() < fim) depois = branco(await le(page));
      if (antes === 0) falha(caso, 'no "BOLHAS" title over the start bubble before the tap');
      else if (depois !== 0) falha(caso, `the tap at the canvas' middle did not pop the start bubble (title still shown)`);
      else passa(caso + ' tap', 'a tap at the middle of the scaled canvas popped the start bubble');
    }
    limpa(caso, p);
    await page.close();
  }
}

// ---- 7. A hidden page is paused, and its hidden time is no tick.
const OCULTO_MS = 3000;
async function casoOculto(browser, base) {
  const caso = 'hidden page';
  const p = await abre(browser, base, '/tests/web/jogo_desenho.html');
  const page = p.page;
  if (!await comeca(caso, p, tecla(page))) return;
  if (!await espera(page, () => Module.quadros >= 10)) {
    await desiste(caso, p, 'the game drew no 10 frames');
    return;
  }
  // Hidden as a background tab is: another page in front.
  const antes = await page.evaluate(() => ({ q: Module.quadros, t: Module.tempo, agora: performance.now() }));
  const outra = await browser.newPage();
  await outra.bringToFront();
  const oculta = await espera(page, () => document.visibilityState === 'hidden');
  const durante0 = await page.evaluate(() => Module.quadros);
  await new Promise((r) => setTimeout(r, OCULTO_MS));
  const durante = await page.evaluate(() => Module.quadros);
  await outra.close();
  await page.bringToFront();
  await espera(page, () => document.visibilityState === 'visible');
  await espera(page, (q) => Module.quadros > q + 10, durante);
  const depois = await page.evaluate(() => ({ q: Module.quadros, t: Module.tempo, dtMax: Module.dtMax,
                                              agora: performance.now() }));
  const real = (depois.agora - antes.agora) / 1000, jogado = depois.t - antes.t;
  if (!oculta) falha(caso, 'the page never became hidden behind another one');
  else if (durante !== durante0) falha(caso, `${durante - durante0} frames ran while hidden`);
  else if (depois.dtMax > 1) falha(caso, `a tick of ${depois.dtMax.toFixed(3)} s reached gui_tique`);
  else if (jogado > real - OCULTO_MS / 1000 + 0.25)
    falha(caso, `${jogado.toFixed(2)} s of ticks in ${real.toFixed(2)} s with ${OCULTO_MS / 1000} s hidden`);
  else passa(caso, `no frames while hidden; ${jogado.toFixed(2)} s of ticks in ${real.toFixed(2)} s ` +
                   `(${OCULTO_MS / 1000} s hidden), longest tick ${(1000 * depois.dtMax).toFixed(0)} ms`);
  limpa(caso, p);
  await page.close();
}

// ---- 2b. Skyrazer with a gamepad.
// The page sees one standard gamepad, all at rest, whose buttons the test
// sets through window.__botao(i, apertado). Each change gets a new
// timestamp, as a browser's would (SDL reads a gamepad again only then).
async function casoPad(browser, base) {
  const caso = 'skyrazer with a gamepad';
  const p = await abre(browser, base, '/skyrazer.html', async (pg) => {
    await preserva(pg);
    await pg.evaluateOnNewDocument(() => {
      const solto = () => ({ pressed: false, touched: false, value: 0 });
      const pad = { id: 'Test gamepad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                    timestamp: 1, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, solto) };
      window.__leituras = 0;
      window.__botao = (i, apertado) => {
        pad.buttons = pad.buttons.slice();
        pad.buttons[i] = { pressed: apertado, touched: apertado, value: apertado ? 1 : 0 };
        pad.timestamp++;
      };
      Object.defineProperty(Navigator.prototype, 'getGamepads', {
        value: () => { window.__leituras++; return [pad]; }, configurable: true });
    });
  });
  const page = p.page;
  const botao = (i, v) => page.evaluate((a, b) => window.__botao(a, b), i, v);
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  if (!await comeca(caso, p, async () => { await botao(0, true); await pausa(150); await botao(0, false); },
                    async () => `the page read the gamepad ${await page.evaluate(() => window.__leituras)} times`))
    return;
  await espera(page, () => window.Module && Module.calledRun);
  await pausa(600);
  const cedo = bomba(await le(page));
  if (cedo) falha(caso, `the starting press of A reached the game: a bomb at (${cedo.x},${cedo.y})`);
  else passa(caso + ' start', 'a press of A started the page; no bomb from it');
  let b = null;
  const fim = Date.now() + ESPERA_MS;
  while (Date.now() < fim && !b) {
    await botao(0, true);
    await pausa(100);
    await botao(0, false);
    for (let k = 0; k < 4 && !b; k++) {
      b = bomba(await le(page));
      await pausa(60);
    }
  }
  if (!b) falha(caso, `no bomb after releases of A; console: ${p.consola.join(' | ')}`);
  else passa(caso + ' bomb', `a release of A: white box at (${b.x},${b.y})`);
  limpa(caso, p);
  await page.close();
}

// Skyrazer's helicopter (800 pixels/s across 800), hidden while it is in
// the window's left quarter for as long as it takes to cross the window
// several times, comes back where it was: on the same row, a little to the
// right. One long tick would have wrapped it to the left edge, 20 pixels
// lower. The page notes when it was hidden and shown.
async function casoOcultoSkyrazer(browser, base) {
  const caso = 'hidden skyrazer';
  const p = await abre(browser, base, '/skyrazer.html', async (pg) => {
    await preserva(pg);
    await pg.evaluateOnNewDocument(() => {
      window.__visto = [];
      document.addEventListener('visibilitychange', () =>
        window.__visto.push([document.visibilityState, performance.now()]));
    });
  });
  const page = p.page;
  if (!await comeca(caso, p, tecla(page))) return;
  const heli = (ate) => page.evaluate((xmax) => {  // the helicopter's corner, when x <= xmax
    const c = document.getElementById('canvas');
    const t = document.createElement('canvas');
    t.width = c.width; t.height = c.height;
    const ctx = t.getContext('2d');
    ctx.drawImage(c, 0, 0);
    const d = ctx.getImageData(0, 0, t.width, t.height).data;
    for (let i = 0; i < d.length; i += 4)
      if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) {
        const x = (i / 4) % t.width, y = Math.floor(i / 4 / t.width);
        return x <= xmax ? { x, y, t: performance.now() } : null;
      }
    return null;
  }, ate);
  // Read once it has crossed the window: a fresh browser's first frames
  // reach the canvas late, and the helicopter would seem to fly on.
  let h0 = null, cruzou = false;
  const fim = Date.now() + ESPERA_MS;
  while (!h0 && Date.now() < fim) {
    const h = await heli(L);
    if (h && h.x > 200) cruzou = true;
    else if (h && cruzou && h.x > 0) h0 = h;
  }
  if (!h0) {
    await desiste(caso, p, 'no helicopter in the left quarter of the canvas');
    return;
  }
  const outra = await browser.newPage();
  await outra.bringToFront();
  await new Promise((r) => setTimeout(r, OCULTO_MS));
  await outra.close();
  await page.bringToFront();
  await espera(page, () => document.visibilityState === 'visible');
  const h1 = await heli(L);
  const visto = await page.evaluate(() => window.__visto);
  const oculto = visto.find((v) => v[0] === 'hidden'), volta = visto.find((v) => v[0] === 'visible');
  if (!h1 || !oculto || !volta) {
    falha(caso, `no helicopter after the return, or no hiding seen (${JSON.stringify(visto)})`);
  } else {
    // Seconds the page was in view between the two readings; the
    // helicopter may fly that far, plus a frame.
    const emVista = ((oculto[1] - h0.t) + (h1.t - volta[1])) / 1000;
    const alcance = h0.x + 800 * emVista + 30;
    if (alcance >= L) {
      if (h1.y > h0.y + 20) falha(caso, `the helicopter came back ${h1.y - h0.y} pixels lower`);
      else passa(caso, `the helicopter on row ${h0.y} before, ${h1.y} after (${emVista.toFixed(2)} s in view ` +
                       'around the hiding: too slow a machine to tell one long tick)');
    } else if (h1.y !== h0.y || h1.x < h0.x || h1.x > alcance) {
      falha(caso, `the helicopter went from (${h0.x},${h0.y}) to (${h1.x},${h1.y}) with ` +
                  `${emVista.toFixed(2)} s in view and ${OCULTO_MS / 1000} s hidden`);
    } else {
      passa(caso, `the helicopter from (${h0.x},${h0.y}) to (${h1.x},${h1.y}): ${emVista.toFixed(2)} s ` +
                  `in view, ${OCULTO_MS / 1000} s hidden`);
    }
  }
  limpa(caso, p);
  await page.close();
}

// ---- 11. Full screen and the running game's size, in an 800 x 500
// window: running, the canvas takes at least 90 % of the window's height
// or width; the "Full screen" button makes it fill the screen at the
// game's ratio with the keyboard still on it, and back out it fits again.
// Where the browser offers no full screen the button is hidden and the
// game still fits.
async function casoTelaCheia(browser, base) {
  const caso = 'full screen';
  const p = await abre(browser, base, '/skyrazer.html', async (pg) => {
    await preserva(pg);
    await pg.setViewport({ width: 800, height: 500 });
  });
  const page = p.page;
  const botao = () => page.evaluate(() => {
    const b = document.getElementById('cheia');
    const r = b.getBoundingClientRect();
    return { visto: !b.hidden && r.width > 0, texto: b.textContent, x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const b0 = await botao();
  if (!b0.visto || b0.texto !== 'Full screen') falha(caso, `the button: ${JSON.stringify(b0)}`);
  await espera(page, () => window.Module && Module.calledRun);
  if (!await comeca(caso, p, tecla(page))) return;
  await espera(page, () => document.body.classList.contains('joga'));
  const grande = (l) => l.h >= 0.9 * l.vh || l.w >= 0.9 * l.vw;
  const l0 = await lugar(page);
  const fora0 = inteiro(l0);
  if (fora0) falha(caso + ' 800x500', fora0);
  else if (!grande(l0)) falha(caso + ' 800x500', `the running canvas is ${l0.w}x${l0.h} in ${l0.vw}x${l0.vh}`);
  else passa(caso + ' 800x500', `running, the canvas is ${l0.w.toFixed(1)}x${l0.h.toFixed(1)} in ${l0.vw}x${l0.vh}`);
  // The button's click reaches no game: no bomb from it.
  await page.mouse.click(b0.x, b0.y);
  const rotulo = () => document.getElementById('cheia').textContent;
  const cheio = await espera(page, () => document.fullscreenElement &&
                                         document.getElementById('cheia').textContent === 'Exit full screen' &&
                                         'Exit full screen');
  await new Promise((r) => setTimeout(r, 300));
  const l1 = await lugar(page);
  const foco = await page.evaluate(() => document.activeElement.id);
  const bomba1 = bomba(await le(page));
  if (!cheio) falha(caso, `the button did not put the page in full screen (it reads "${await page.evaluate(rotulo)}")`);
  else if (inteiro(l1) || (l1.w < l1.vw - 1 && l1.h < l1.vh - 1))
    falha(caso, `in full screen the canvas is ${l1.w}x${l1.h} at ${l1.x},${l1.y} on a ${l1.vw}x${l1.vh} screen`);
  else if (foco !== 'canvas') falha(caso, `in full screen the keyboard is on "${foco}"`);
  else if (bomba1) falha(caso, `the button's click reached the game: a bomb at (${bomba1.x},${bomba1.y})`);
  else passa(caso, `"${cheio}": the canvas ${l1.w.toFixed(1)}x${l1.h.toFixed(1)} fills the ${l1.vw}x${l1.vh} screen`);
  await page.mouse.click(b0.x, b0.y);
  const saiu = await espera(page, () => !document.fullscreenElement &&
                                        document.getElementById('cheia').textContent === 'Full screen' &&
                                        'Full screen') || await page.evaluate(rotulo);
  await new Promise((r) => setTimeout(r, 300));
  const l2 = await lugar(page);
  if (saiu !== 'Full screen') falha(caso + ' back', `out of full screen the button reads "${saiu}"`);
  else if (inteiro(l2) || !grande(l2)) falha(caso + ' back', `out of full screen: ${inteiro(l2) || `${l2.w}x${l2.h}`}`);
  else passa(caso + ' back', `the canvas fits again at ${l2.w.toFixed(1)}x${l2.h.toFixed(1)}`);
  limpa(caso, p);
  await page.close();

  const caso2 = 'no full screen';
  const q = await abre(browser, base, '/skyrazer.html', async (pg) => {
    await pg.setViewport({ width: 800, height: 500 });
    await pg.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
    });
  });
  const b1 = await q.page.evaluate(() => !document.getElementById('cheia').hidden);
  if (!await comeca(caso2, q, tecla(q.page))) return;
  await espera(q.page, () => document.body.classList.contains('joga'));
  const l3 = await lugar(q.page);
  if (b1) falha(caso2, 'the button shows where the browser offers no full screen');
  else if (inteiro(l3) || !grande(l3)) falha(caso2, inteiro(l3) || `${l3.w}x${l3.h}`);
  else passa(caso2, `no button; the canvas ${l3.w.toFixed(1)}x${l3.h.toFixed(1)} fits`);
  limpa(caso2, q);
  await q.page.close();
}

// ---- 12. A page uploaded without one of its files, or with a damaged
// one: the message names the file and what to do, and stays after a tap.
async function casoArquivoFaltando(browser) {
  const sky = ['skyrazer.html', 'skyrazer.js', 'skyrazer.wasm'];
  const bol = ['examples/bolhas/bolhas.html', 'examples/bolhas/bolhas.js', 'examples/bolhas/bolhas.wasm',
               'examples/bolhas/bolhas.data'];
  for (const [nome, arquivos, tirado, estragado, dito] of [
    ['no .wasm', sky, 'skyrazer.wasm', null, /skyrazer\.wasm is missing.*reload/],
    ['only the page', sky.slice(0, 1), 'skyrazer.js', null, /skyrazer\.js is missing.*reload/],
    ['no .data', bol, 'bolhas.data', null, /bolhas\.data is missing.*reload/],
    ['a damaged .wasm', sky, null, 'skyrazer.wasm', /skyrazer\.wasm did not load.*reload/]]) {
    const caso = `page with ${nome}`;
    const pasta = fs.mkdtempSync(path.join(os.tmpdir(), 'pagina-'));
    for (const f of arquivos) {
      const destino = path.join(pasta, /\.html$/.test(f) ? 'index.html' : path.basename(f));
      if (path.basename(f) === tirado) continue;
      if (path.basename(f) === estragado) fs.writeFileSync(destino, '<html>Not here</html>');
      else fs.copyFileSync(path.join(paginas, f), destino);
    }
    const srv = await servidor(pasta);
    try {
      const p = await abre(browser, srv.base, '/index.html');
      const txt = await espera(p.page, (re) => {
        const a = document.getElementById('aviso');
        return a.className === 'erro' && new RegExp(re).test(a.textContent) && a.textContent;
      }, dito.source);
      const c = await lugar(p.page);
      await p.page.touchscreen.tap(c.x + c.w / 2, c.y + c.h / 2).catch(() => p.page.mouse.click(c.x + 5, c.y + 5));
      await p.page.keyboard.press('Enter');
      await new Promise((r) => setTimeout(r, 500));
      const depois = await aviso(p.page);
      if (!txt) falha(caso, `the page says "${await aviso(p.page)}"`);
      else if (depois !== txt) falha(caso, `after a tap and a key the page says "${depois}" instead of "${txt}"`);
      else if (/RuntimeError|Aborted|ASSERTIONS|Loading/.test(txt)) falha(caso, `"${txt}"`);
      else passa(caso, `"${txt}"`);
      await p.page.close();
    } finally {
      await srv.close();
      fs.rmSync(pasta, { recursive: true, force: true });
    }
  }
}

// ---- 8. Opened as a file.
async function casoArquivo(browser) {
  const caso = 'page opened as a file';
  const page = await browser.newPage();
  const pedidos = [];
  page.on('request', (r) => pedidos.push(r.url()));
  await page.goto('file://' + path.join(paginas, 'skyrazer.html'), { waitUntil: 'load', timeout: ESPERA_MS });
  const txt = await espera(page, () => {
    const t = document.getElementById('aviso').textContent;
    return /from the disk/.test(t) && t;
  });
  const wasm = pedidos.filter((u) => /\.wasm$/.test(u));
  if (!txt) falha(caso, `the page says "${await aviso(page)}"`);
  else if (!/web server/.test(txt) || /scripts\/web/.test(txt))
    falha(caso, `"${txt}" does not say to serve the folder with a web server, or names a tool of the source tree`);
  else if (wasm.length) falha(caso, `it still fetched ${wasm.join(', ')}`);
  else passa(caso, `"${txt}"`);
  await page.close();
}

// ---- 9. scripts/web serve.
const WEB = path.join(__dirname, '..', '..', 'scripts', 'web');
function portaLivre() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const n = s.address().port; s.close(() => resolve(n)); });
  });
}
// Starts scripts/web serve PORT DIR; resolves once it prints its line.
function serve(porta, dir) {
  return new Promise((resolve, reject) => {
    const p = spawn(WEB, ['serve', String(porta), dir], { stdio: ['ignore', 'pipe', 'pipe'] });
    let saida = '', erro = '';
    const t = setTimeout(() => { p.kill(); reject(new Error(`scripts/web serve printed nothing in time: ${erro}`)); }, ESPERA_MS);
    p.stdout.on('data', (d) => {
      saida += d;
      if (/Serving/.test(saida)) { clearTimeout(t); resolve({ p, saida: () => saida, erro: () => erro }); }
    });
    p.stderr.on('data', (d) => { erro += d; });
    p.on('exit', (code) => { clearTimeout(t); reject(new Error(`scripts/web serve ended with ${code}: ${erro.trim()}`)); });
  });
}
function pede(porta, url, gzip = true) {
  return new Promise((resolve, reject) => {
    const r = http.request({ host: '127.0.0.1', port: porta, path: url, method: 'GET',
                             headers: gzip ? { 'Accept-Encoding': 'gzip, deflate, br' } : {} }, (res) => {
      const partes = [];
      res.on('data', (d) => partes.push(d));
      res.on('end', () => resolve({ status: res.statusCode, h: res.headers, corpo: Buffer.concat(partes) }));
    });
    r.on('error', reject);
    r.end();
  });
}
async function casoServe() {
  const caso = 'scripts/web serve';
  const porta = await portaLivre();
  let srv;
  try {
    srv = await serve(porta, paginas);
  } catch (e) {
    falha(caso, e.message);
    return;
  }
  const erros = [];
  for (const [url, tipo] of [['/skyrazer.html', 'text/html'], ['/skyrazer.js', 'text/javascript'],
                             ['/skyrazer.wasm', 'application/wasm'],
                             ['/examples/bolhas/bolhas.data', 'application/octet-stream']]) {
    const r = await pede(porta, url);
    const local = fs.readFileSync(path.join(paginas, url));
    if (r.status !== 200) { erros.push(`${url}: ${r.status}`); continue; }
    if (!String(r.h['content-type']).startsWith(tipo)) erros.push(`${url}: type ${r.h['content-type']}`);
    if (r.h['content-encoding'] !== 'gzip') erros.push(`${url}: not compressed (${r.h['content-encoding']})`);
    else if (!zlib.gunzipSync(r.corpo).equals(local)) erros.push(`${url}: the content differs from the file`);
    else if (r.corpo.length >= local.length) erros.push(`${url}: ${r.corpo.length} bytes sent for ${local.length}`);
  }
  const cru = await pede(porta, '/skyrazer.wasm', false);
  if (cru.status !== 200 || cru.h['content-encoding'] || cru.corpo.length !== fs.statSync(path.join(paginas, 'skyrazer.wasm')).size)
    erros.push('/skyrazer.wasm without Accept-Encoding is not sent as it is');
  for (const url of ['/', '/tests/', '/tests/web/', '/CMakeCache.txt', '/Makefile', '/cmake_install.cmake',
                     '/CMakeFiles/', '/examples/gera_sons.js', '/node/package.json']) {
    const r = await pede(porta, url);
    if (r.status < 400) erros.push(`${url}: served (${r.status})`);
  }
  // A CMakeFiles .js with an .html beside it is still a build file.
  const compilador = fs.readdirSync(path.join(paginas, 'CMakeFiles')).find((d) => /^\d/.test(d));
  if (compilador) {
    const r = await pede(porta, `/CMakeFiles/${compilador}/CompilerIdCXX/a.out.js`);
    if (r.status < 400) erros.push(`CMakeFiles/${compilador}/CompilerIdCXX/a.out.js: served`);
  }
  if (/Traceback/.test(srv.erro())) erros.push(`a traceback: ${srv.erro().split('\n').slice(-3).join(' ')}`);
  if (erros.length) falha(caso, erros.join('; '));
  else passa(caso, 'gzip with the right types, no listing, no build files, no traceback');
  srv.p.kill('SIGINT');
}

// The page as a release ships it: renamed index.html, in a folder of its
// own with what it loads, served by scripts/web serve at the folder's root.
async function casoRenomeada(browser) {
  const caso = 'renamed page';
  const pasta = fs.mkdtempSync(path.join(os.tmpdir(), 'pagina-'));
  fs.copyFileSync(path.join(paginas, 'skyrazer.html'), path.join(pasta, 'index.html'));
  for (const f of ['skyrazer.js', 'skyrazer.wasm']) fs.copyFileSync(path.join(paginas, f), path.join(pasta, f));
  const porta = await portaLivre();
  let srv = null;
  try {
    srv = await serve(porta, pasta);
    const p = await abre(browser, `http://127.0.0.1:${porta}/`, '/');
    if (await comeca(caso, p, tecla(p.page))) {
      passa(caso, 'index.html with skyrazer.js and skyrazer.wasm beside it starts at the folder\'s root');
      limpa(caso, p);
      await p.page.close();
    }
  } catch (e) {
    falha(caso, e.message);
  } finally {
    if (srv) srv.p.kill('SIGINT');
    fs.rmSync(pasta, { recursive: true, force: true });
  }
}

// ---- 10. What the page says when the browser lacks what the game needs.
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

// The cases by the name --caso takes: each is a CTest test of its own
// (tests/web/CMakeLists.txt reads the names here). In the order of a run
// of them all.
const CASOS = {
  desenho: (c) => casoDesenho(c.browser, c.base, c.dir),
  skyrazer: (c) => casoSkyrazer(c.browser, c.base, c.dir),
  pad: (c) => casoPad(c.browser, c.base),
  som: (c) => casoSom(c.browser, c.base),
  toque: (c) => casoToque(c.browser, c.base),
  gesto: (c) => casoGesto(c.browser, c.base),
  modelo: (c) => casoModelo(c.browser, c.base),
  bolhas: (c) => casoBolhas(c.browser, c.base),
  oculto: (c) => casoOculto(c.browser, c.base),
  oculto_skyrazer: (c) => casoOcultoSkyrazer(c.browser, c.base),
  arquivo: (c) => casoArquivo(c.browser),
  tela_cheia: (c) => casoTelaCheia(c.browser, c.base),
  arquivo_faltando: (c) => casoArquivoFaltando(c.browser),
  serve: () => casoServe(),
  renomeada: (c) => casoRenomeada(c.browser),
  telefone: (c) => casoTelefone(c.browser),
  falta: (c) => casoFalta(c.lanca, c.base),
};

async function main() {
  const i = process.argv.indexOf('--caso');
  const escolhidos = i < 0 ? Object.keys(CASOS) : [process.argv[i + 1]];
  if (!CASOS[escolhidos[0]]) {
    console.error(`usage: navegador.js --paginas DIR --desktop GAME [--caso NAME]; the cases: ${Object.keys(CASOS).join(' ')}`);
    process.exit(2);
  }
  for (const f of ['skyrazer.html', 'tests/web/jogo_desenho.html', 'tests/web/jogo_som.html', GESTO.slice(1),
                   MODELO.slice(1), BOLHAS.slice(1)])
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
  const srv = await servidor(paginas);
  try {
    for (const nome of escolhidos) await CASOS[nome]({ browser, base: srv.base, dir, lanca });
  } finally {
    await browser.close();
    await srv.close();
  }
  const fora = srv.pedidos.filter((u) => !/^\/(skyrazer|tests\/web\/jogo_(desenho|som|gesto)|modelo\/jogo\/build-web\/jogo|examples\/bolhas\/bolhas)\.(html|js|wasm|data)$/.test(u));
  if (fora.length) falha('requests', `the pages asked for ${fora.join(', ')}`);
  if (falhas === 0) fs.rmSync(dir, { recursive: true, force: true });
  console.log(falhas ? `${falhas} failure(s)` : `${escolhidos.length === 1 ? escolhidos[0] : 'all browser cases'} passed`);
  process.exit(falhas ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL harness: ${e.stack || e}`);
  process.exit(1);
});
