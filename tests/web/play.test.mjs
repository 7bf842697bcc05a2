// Plays the browser build (build-web/, made by tools/build-web.sh) in Debian's
// headless Chromium: menu, a tap on the Balloon Gun card, 600 frames of the
// game playing itself, its report, a screenshot, and the store after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { decodePng, colourSpread } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../../build-web');
const shots = process.env.QUARTET_WEB_SHOTS || '';  // a folder for the screenshots, when set
const PLAY_FRAMES = 600;
// Software WebGL on a busy machine is slow; these only bound a hung run.
const LOAD_MS = 180_000, PLAY_MS = 600_000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };
let server, base, browser, profile;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no ${site}/index.html: run tools/build-web.sh`);
  server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quartet-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    '--no-first-run', '--disable-default-apps', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // The page keeps drawing while nobody looks at the headless window.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium will not start as root without it
  // A wait runs inside one protocol call, so the call may last as long as the wait.
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, protocolTimeout: PLAY_MS + 60_000,
    defaultViewport: { width: 540, height: 960, hasTouch: true, isMobile: true } });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// Collects the page's console lines and its reports.
function watch(page) {
  const seen = { lines: [], reports: [], errors: [] };
  page.on('console', (m) => {
    const t = m.text();
    seen.lines.push(t);
    if (t.startsWith('quartet-report ')) seen.reports.push(JSON.parse(t.slice('quartet-report '.length)));
  });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  return seen;
}

async function report(page, seen) {
  const n = seen.reports.length;
  await page.evaluate(() => window.quartet.report());
  const until = Date.now() + 10_000;
  while (seen.reports.length === n && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
  assert.ok(seen.reports.length > n, 'the page wrote no report');
  return seen.reports[seen.reports.length - 1];
}

async function waitForMenu(page, seen) {
  await page.waitForFunction(() => window.quartet && window.quartet.firstFrameMs !== null,
    { timeout: LOAD_MS, polling: 100 }).catch((e) => {
    throw new Error(`no first frame: ${e.message}\n${seen.errors.concat(seen.lines).join('\n')}`);
  });
  return page.evaluate(() => window.quartet.firstFrameMs);
}

test('the browser build plays Balloon Gun from the menu and keeps the store over a reload', async () => {
  const page = await browser.newPage();
  const seen = watch(page);
  await page.goto(base + '?autoplay=1', { waitUntil: 'load', timeout: LOAD_MS });
  const firstFrameMs = await waitForMenu(page, seen);
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'menu');

  // The cards come in with a tween: tap once the card stands still.
  let card = null;
  for (let i = 0; i < 200; i++) {
    const r = await page.evaluate(() => window.quartet.rect('btn_balloongun'));
    if (r && card && Math.abs(r.x - card.x) < 0.5 && Math.abs(r.y - card.y) < 0.5 && r.width > 0) break;
    card = r;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.ok(card && card.width > 0 && card.height > 0, 'the menu shows no Balloon Gun card');
  if (shots) fs.writeFileSync(path.join(shots, 'web-menu.png'), await page.screenshot());
  await page.touchscreen.tap(card.x + card.width / 2, card.y + card.height / 2);
  await page.waitForFunction(() => window.quartet.scene() === 'balloongun', { timeout: 30_000, polling: 50 });

  const start = await page.evaluate(() => window.quartet.stats());
  const t0 = Date.now();
  await page.waitForFunction((n) => window.quartet.stats().frames >= n, { timeout: PLAY_MS, polling: 100 },
    start.frames + PLAY_FRAMES);
  const wallMs = Date.now() - t0;
  // Paused, the game writes nothing more: what the report shows is what must survive.
  await page.evaluate(() => window.quartet.pause());
  const end = await page.evaluate(() => window.quartet.stats());
  const played = await report(page, seen);
  assert.equal(played.scene, 'balloongun');
  assert.ok(played.frames >= start.frames + PLAY_FRAMES);
  assert.ok(played.game_time > 0);
  assert.equal(played.controller?.type, 'BalloonGun');
  assert.equal(typeof played.prefs.coins, 'number', 'the store has no coins');

  const shot = await page.screenshot();
  if (shots) fs.writeFileSync(path.join(shots, 'web-balloongun.png'), shot);
  const spread = colourSpread(decodePng(shot));
  assert.ok(spread.commonestShare < 0.8 && spread.colours > 50,
    `the screenshot looks blank: ${JSON.stringify(spread)}`);

  // Whatever the game stored must be on IndexedDB before the page goes.
  await page.waitForFunction(() => window.quartet.storeIdle(), { timeout: 30_000, polling: 50 });
  await page.reload({ waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page, seen);
  const again = await report(page, seen);
  assert.equal(again.scene, 'menu');
  assert.equal(again.prefs.coins, played.prefs.coins, 'the coins did not survive the reload');
  for (const [k, v] of Object.entries(played.prefs)) assert.deepEqual(again.prefs[k], v, `stored "${k}" changed`);
  assert.deepEqual(seen.errors, [], 'the page threw');

  const frames = end.frames - start.frames;
  console.log(`web: first menu frame after ${Math.round(firstFrameMs)} ms; Balloon Gun: ${frames} frames, ` +
    `${(( end.frameMs - start.frameMs) / frames).toFixed(2)} ms per frame in the game, ` +
    `${(wallMs / frames).toFixed(2)} ms per frame on the clock; coins ${played.prefs.coins}`);
  await page.close();
});

// With no language stored, the game takes the page's (the browser's languages)
// and so does the page; the menu's labels are in it.
for (const [languages, want, cardLevel] of [[['zh-CN', 'zh', 'en'], 'zh-Hans', '关卡 1'],
                                             [['es-ES', 'es', 'en'], 'es', 'Nivel 1']]) {
  test(`the browser build speaks the page's language: ${languages[0]}`, async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, 'languages', { get: () => list });
      Object.defineProperty(navigator, 'language', { get: () => list[0] });
    }, languages);
    const seen = watch(page);
    await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
    await waitForMenu(page, seen);
    const r = await report(page, seen);
    assert.equal(r.scene, 'menu');
    assert.equal(r.language, want);
    assert.equal(r.prefs.language, undefined, 'the page language is not stored');
    assert.equal(await page.evaluate(() => document.documentElement.lang), want);
    assert.equal(await page.evaluate(() => window.quartet.text('common.level').replace('{level}', '1')), cardLevel);
    if (shots) fs.writeFileSync(path.join(shots, `web-menu-${want}.png`), await page.screenshot());
    assert.deepEqual(seen.errors, [], 'the page threw');
    await page.close();
  });
}
