// The release's web zip as a player meets it: unpacked into an empty
// folder that a plain static server serves at URL, played in headless
// chromium.
//
//   node --no-experimental-fetch zip.js URL [modelo]
//
// URL/ (the zip's index.html), started by a click on the page, shows an
// 800 x 600 canvas with the city and the red helicopter; Space releases drop a bomb
// and a hit shows a score at the top right. With "modelo", URL/ is the
// template's zip: a 640 x 480 canvas with the ball at the centre, which a
// click at (100, 100) moves there, where it plays toque.wav from the page's
// data, the game's file of that name. Every request stays inside URL/ and is
// answered with 200; the page reports no error.
// Ends with 0 when all pass, 1 otherwise.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const nav = require('../support/navegador.js');

const ESPERA_MS = 60000;  // longest wait for any condition
const L = 800, A = 600;   // the game's window

const base = process.argv[2];
const modelo = process.argv[3] === 'modelo';
if (!base || !/^http:\/\/[^/]+\/$/.test(base) || (process.argv[3] && !modelo)) {
  console.error('usage: zip.js http://HOST:PORT/ [modelo]');
  process.exit(2);
}
let falhas = 0;
const nome = modelo ? 'template web zip' : 'web zip';
const falha = (msg) => { falhas++; console.log(`FAIL ${nome}: ${msg}`); };
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

// The first pixel of the red 31 x 21 helicopter, or null.
function heli(q) {
  for (let y = 0; y < A; y += 2)
    for (let x = 0; x < L; x += 2)
      if (nav.cor(q, x, y).join() === '255,0,0') return { x, y };
  return null;
}
// A white pixel below the score's line (the bomb), or null.
function bomba(q) {
  for (let y = 60; y < A; y++)
    for (let x = 0; x < L; x++)
      if (nav.cor(q, x, y).join() === '255,255,255') return { x, y };
  return null;
}
// Lit pixels in the score's first cell, 24 x 39 at (750, 10): 0 until a hit.
function pontos(q) {
  let n = 0;
  for (let y = 10; y < 49; y++)
    for (let x = 750; x < 774; x++) if (nav.cor(q, x, y).some((c) => c)) n++;
  return n;
}

// The template: the ball, a click, the tick from the page's data.
async function jogaModelo(page, consola, diz) {
  const pronto = await page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c && c.width === 640 && c.height === 480;
  }, { timeout: ESPERA_MS, polling: 50 }).then(() => true, () => false);
  if (!pronto) {
    falha(`no running 640x480 canvas; the page says "${await diz()}"; console: ${consola.join(' | ')}`);
    return;
  }
  const bola = (q, x, y) => nav.cor(q, x, y).join() === '255,204,51';
  const ve = async (fn) => {
    for (const fim = Date.now() + ESPERA_MS; Date.now() < fim; await pausa(50))
      if (fn(await nav.le(page))) return true;
    return false;
  };
  if (!await ve((q) => bola(q, 320, 240))) falha('no ball at the centre');
  const c = await (await page.$('#canvas')).boundingBox();
  const k = c.width / 640;
  await page.mouse.click(c.x + 100.5 * k, c.y + 100.5 * k);
  if (!await ve((q) => bola(q, 100, 100) && !bola(q, 320, 240))) falha('the ball did not go to the click');
  const tam = await page.evaluate(() => { try { return FS.stat('/toque.wav').size; } catch (e) { return -1; } });
  await pausa(1000);
  const erro = consola.filter((l) => /Failed to load/.test(l));
  if (tam <= 0) falha('no /toque.wav in the page\'s data');
  else if (erro.length) falha(`toque.wav did not load: ${erro.join(' | ')}`);
  else console.log(`ok   ${nome}: the ball went to the click and played toque.wav (${tam} bytes in the page's data), no load error`);
}

async function joga(browser) {
  const page = await browser.newPage();
  const erros = [], consola = [], pedidos = [];
  page.on('pageerror', (e) => erros.push(String(e && e.message || e)));
  page.on('console', (m) => consola.push(`${m.type()}: ${m.text()}`));
  page.on('requestfailed', (r) => erros.push(`request failed: ${r.url()}`));
  page.on('response', (r) => {
    if (!r.url().startsWith('data:')) pedidos.push(`${r.status()} ${r.url()}`);
  });
  await nav.preserva(page);
  await page.goto(base, { waitUntil: 'load', timeout: ESPERA_MS });
  const diz = () => page.$eval('#aviso', (e) => e.textContent).catch(() => '(no message line)');
  // The game starts at the first click: the gesture a browser wants before sound.
  const c0 = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(c0.x + c0.width / 2, c0.y + c0.height / 2);
  if (modelo) await jogaModelo(page, consola, diz);
  const pronto = modelo ? false : await page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    return window.Module && Module.calledRun && c && c.width === 800 && c.height === 600;
  }, { timeout: ESPERA_MS, polling: 50 }).then(() => true, () => false);
  if (modelo) {
    // checked by jogaModelo
  } else if (!pronto) {
    falha(`no running 800x600 canvas; the page says "${await diz()}"; console: ${consola.join(' | ')}`);
  } else {
    let q = await nav.le(page), h = null;
    for (const fim = Date.now() + ESPERA_MS; !(h = heli(q)) && Date.now() < fim; q = await nav.le(page))
      await pausa(50);
    if (!h) falha('no red helicopter on the canvas');
    let b = null, n = 0;
    for (const fim = Date.now() + ESPERA_MS; h && n === 0 && Date.now() < fim;) {
      await page.keyboard.press('Space');
      for (let k = 0; k < 4 && n === 0; k++) {
        q = await nav.le(page);
        b = b || bomba(q);
        n = pontos(q);
        await pausa(60);
      }
    }
    if (h && !b) falha('no bomb after Space releases');
    else if (h && n === 0) falha('no score after a minute of bombs');
    else if (h) console.log(`ok   web zip: helicopter at (${h.x},${h.y}), a bomb at (${b.x},${b.y}), a score`);
  }
  const mal = pedidos.filter((p) => !p.startsWith('200 ' + base));
  if (mal.length) falha(`requests outside the folder or not found: ${mal.join(', ')}`);
  if (erros.length) falha(`page errors: ${erros.join(' | ')}; console: ${consola.join(' | ')}`);
  console.log(`     requests: ${pedidos.join(', ')}`);
  await page.close();
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zip-web-'));
  const lanca = nav.lancador(dir);
  if (!lanca) {
    falha('no chromium installed ("scripts/web test BUILD" installs it)');
    process.exit(1);
  }
  const browser = await lanca([]);
  try {
    await joga(browser);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  process.exit(falhas ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL web zip harness: ${e.stack || e}`);
  process.exit(1);
});
