// Browser figures for the pages in build-web/ (scripts/web bench runs this):
// each page's weight by part, raw and gzipped, beside the plain SDL2 peer
// page (build-web/par); page load to the first frame drawn, the start key
// pressed at the load event; and the main thread's share of busy time while
// Skyrazer plays. Ends with status 1 when Skyrazer's page passes 250 KiB
// gzipped.
//
//   node --no-experimental-fetch bench/navegador.js PAGES-DIR
//
// Headless Debian chromium with SwiftShader for WebGL, pages served from
// 127.0.0.1 (tests/support/navegador.js, shared with the browser tests).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { servidor, lancador } = require('../tests/support/navegador.js');

const CARGAS = 7;        // page loads for the start-up median
const JOGO_MS = 10000;   // play time measured
const dir = path.resolve(process.argv[2] || 'build-web');
const PAGINAS = [['skyrazer', 'skyrazer'], ['bolhas', 'bolhas'], ['plain SDL2 peer', 'par/par']];

function kb(n) { return `${(n / 1024).toFixed(1)} KiB`; }
function mediana(v) { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }

// ---- Weight: each page's parts, raw and gzipped (-9), as a table.
console.log('weight, gzipped -9 (raw):');
console.log(`  ${'page'.padEnd(16)} ${['html', 'js', 'wasm', 'data', 'total'].map((c) => c.padStart(18)).join('')}`);
const pesos = {};
for (const [nome, arq] of PAGINAS) {
  let cru = 0, gz = 0;
  const cols = [];
  for (const ext of ['html', 'js', 'wasm', 'data']) {
    const f = path.join(dir, `${arq}.${ext}`);
    if (!fs.existsSync(f)) { cols.push('-'); continue; }
    const b = fs.readFileSync(f);
    const z = zlib.gzipSync(b, { level: 9 }).length;
    cru += b.length;
    gz += z;
    cols.push(`${kb(z)} (${(b.length / 1024).toFixed(0)})`);
  }
  cols.push(`${kb(gz)} (${(cru / 1024).toFixed(0)})`);
  pesos[nome] = gz;
  console.log(`  ${nome.padEnd(16)} ${cols.map((c) => c.padStart(18)).join('')}`);
}
const LIMITE = 250 * 1024;  // Skyrazer's page, gzipped, at most
const pesado = !(pesos.skyrazer <= LIMITE);
console.log(`  skyrazer / peer: ${(pesos.skyrazer / pesos['plain SDL2 peer']).toFixed(2)}x; ` +
            `limit ${LIMITE / 1024} KiB: ${pesado ? 'EXCEEDED' : 'met'}`);

// Times every animation-frame callback: the first one after main has run,
// and the busy time of all of them (the frame loop runs in them).
function instrumenta() {
  // The moment the runtime is ready (wasm compiled and instantiated), taken
  // from the page's own Module as it is set.
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return undefined; },
    set(m) {
      const f = m.onRuntimeInitialized;
      m.onRuntimeInitialized = function () {
        window.__pronto = performance.now();
        if (f) return f.apply(this, arguments);
      };
      // emscripten calls this before every frame of the main loop.
      m.preMainLoop = () => { if (!window.__quadro1) window.__quadro1 = performance.now(); };
      Object.defineProperty(window, 'Module', { value: m, writable: true, configurable: true });
    }
  });
  const orig = window.requestAnimationFrame.bind(window);
  window.__quadros = { n: 0, ms: 0, primeiro: null };
  window.requestAnimationFrame = (cb) => orig((t) => {
    const t0 = performance.now();
    cb(t);
    const t1 = performance.now();
    if (window.Module && Module.calledRun) {
      const q = window.__quadros;
      q.n++;
      q.ms += t1 - t0;
      if (q.primeiro === null) q.primeiro = t1;
    }
  });
}

(async () => {
  const srv = await servidor(dir);
  const base = srv.base;
  const perfil = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-navegador-'));
  const lanca = lancador(perfil);
  if (!lanca) throw new Error('no chromium installed (scripts/web bench installs it)');
  const browser = await lanca([]);
  const versao = await browser.version();

  const inicio = [], wasm = [], pronto = [], quadro1 = [];
  for (let i = 0; i < CARGAS; i++) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(instrumenta);
    await page.goto(base + 'skyrazer.html', { waitUntil: 'load' });
    await page.keyboard.press('Enter');  // the game starts at the first key
    const h = await page.waitForFunction(() => window.__quadros.primeiro && {
      primeiro: window.__quadros.primeiro, pronto: window.__pronto, quadro1: window.__quadro1,
      wasm: performance.getEntriesByType('resource').find((r) => /\.wasm$/.test(r.name)).responseEnd
    }, { timeout: 60000 });
    const t = await h.jsonValue();
    inicio.push(t.primeiro);
    wasm.push(t.wasm);
    pronto.push(t.pronto);
    quadro1.push(t.quadro1);
    await page.close();
  }
  console.log(`start-up: page load to the first frame drawn: median ${mediana(inicio).toFixed(1)} ms ` +
              `(${inicio.map((v) => v.toFixed(0)).join(', ')} ms; ${CARGAS} loads, no cache)`);
  console.log(`start-up: wasm fetched at ${mediana(wasm).toFixed(1)} ms, runtime ready (compiled, ` +
              `instantiated) at ${mediana(pronto).toFixed(1)} ms, first frame begun at ` +
              `${mediana(quadro1).toFixed(1)} ms (medians; main's start-up and the wait for the ` +
              `display lie between the last two)`);

  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrumenta);
  await page.goto(base + 'skyrazer.html', { waitUntil: 'load' });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__quadros.n > 30, { timeout: 60000 });
  await page.click('#canvas');
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const mede = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    const v = (n) => m.find((x) => x.name === n).value;
    const q = await page.evaluate(() => ({ ...window.__quadros }));
    return { tarefa: v('TaskDuration'), t: v('Timestamp'), ...q };
  };
  const a = await mede();
  const fim = Date.now() + JOGO_MS;
  while (Date.now() < fim) {  // a bomb now and then, as in play
    await page.keyboard.press('Space');
    await new Promise((r) => setTimeout(r, 700));
  }
  const b = await mede();
  const quadros = b.n - a.n, segs = b.t - a.t;
  const ocupado = (b.tarefa - a.tarefa) * 1000;
  console.log(`play: ${quadros} frames in ${segs.toFixed(1)} s (${(quadros / segs).toFixed(1)} frames/s)`);
  console.log(`main thread busy: ${(ocupado / quadros).toFixed(2)} ms a frame, ` +
              `${(100 * ocupado / 1000 / segs).toFixed(1)}% of the time (all its tasks)`);
  console.log(`frame loop: ${((b.ms - a.ms) / quadros).toFixed(3)} ms a frame in the animation-frame ` +
              `callback (events, gui_tique, gui_desenhar, present)`);
  console.log(`browser: ${versao}; machine: ${os.cpus()[0].model}, ${os.cpus().length} cores`);
  await browser.close();
  await srv.close();
  fs.rmSync(perfil, { recursive: true, force: true });
  if (pesado) process.exitCode = 1;
})().catch((e) => { console.error(e); process.exit(1); });
