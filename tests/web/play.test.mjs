// Plays the browser build (build-web/, made by tools/build-web.sh) in Debian's
// headless Chromium as a phone (412x915 CSS px, device pixel ratio 2.625,
// touch only), served by the project's own tools/serve.py: the first visit
// on a throttled link, Balloon Gun from the menu, the way home, the back
// button, a second finger, a hidden tab, the name field's text box, the store
// over reloads and random closes, the no-WebGL-2 page, installing and offline play.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { decodePng, colourSpread } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.join(root, 'build-web');
const shots = process.env.QUARTET_WEB_SHOTS || '';  // a folder for the screenshots, when set
const PLAY_FRAMES = 600;
const CLOSE_TRIALS = Number(process.env.QUARTET_CLOSE_TRIALS) || 20;
// Software WebGL on a busy machine is slow; these only bound a hung run.
const LOAD_MS = 180_000, PLAY_MS = 600_000;
const PHONE = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const PHONE_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/126.0 Mobile Safari/537.36';
// The throttled first visit: 9 Mbps down, 170 ms round trip.
const LINK = { offline: false, latency: 170, downloadThroughput: 9e6 / 8, uploadThroughput: 2e6 / 8 };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

let server, base, browser, profile;
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no ${site}/index.html: run tools/build-web.sh`);
  // The README's server, on a free port of this machine.
  server = spawn('/usr/bin/python3', [path.join(root, 'tools/serve.py'), '--port', '0', site],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((ok, fail) => {
    readline.createInterface({ input: server.stdout }).once('line', ok);
    server.once('exit', (code) => fail(new Error(`tools/serve.py exited with ${code}`)));
  });
  base = /(http:\/\/\S+)/.exec(first)[1];
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quartet-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    '--no-first-run', '--disable-default-apps', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // The page keeps drawing while nobody looks at the headless window.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium will not start as root without it
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, defaultViewport: PHONE,
    protocolTimeout: PLAY_MS });  // a wait for many slow software frames is one long call
});

after(async () => {
  await browser?.close();
  server?.kill();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// Chromium now and then refuses a new tab or context just after another
// context closed ("Session with given id not found"); a moment later it opens.
async function whenChromiumLets(open) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await open();
    } catch (e) {
      if (attempt >= 5 || !/Session with given id not found/.test(String(e))) throw e;
      await sleep(1000);
    }
  }
}

// A browser context of its own (nothing cached or stored yet).
function freshContext() { return whenChromiumLets(() => browser.createBrowserContext()); }

// A phone-shaped page (in `context`, the browser's own profile by default)
// whose console lines and reports are collected.
async function phonePage(context = browser) {
  const page = await whenChromiumLets(() => context.newPage());
  await page.emulate({ viewport: PHONE, userAgent: PHONE_UA });
  const seen = { lines: [], reports: [], errors: [] };
  page.on('console', (m) => {
    const t = m.text();
    seen.lines.push(t);
    if (t.startsWith('quartet-report ')) seen.reports.push(JSON.parse(t.slice('quartet-report '.length)));
  });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  page.seen = seen;
  return page;
}

async function report(page) {
  const seen = page.seen;
  const n = seen.reports.length;
  await page.evaluate(() => window.quartet.report());
  const until = Date.now() + 10_000;
  while (seen.reports.length === n && Date.now() < until) await sleep(20);
  assert.ok(seen.reports.length > n, 'the page wrote no report');
  return seen.reports[seen.reports.length - 1];
}

async function waitForMenu(page) {
  await page.waitForFunction(() => window.quartet && window.quartet.firstFrameMs !== null,
    { timeout: LOAD_MS, polling: 100 }).catch((e) => {
    throw new Error(`no first frame: ${e.message}\n${page.seen.errors.concat(page.seen.lines).join('\n')}`);
  });
  return page.evaluate(() => window.quartet.firstFrameMs);
}

// An object's rectangle once it stands still (cards and panels come in with tweens).
async function steadyRect(page, name) {
  let last = null;
  for (let i = 0; i < 200; i++) {
    const r = await page.evaluate((n) => window.quartet.rect(n), name);
    if (r && last && Math.abs(r.x - last.x) < 0.5 && Math.abs(r.y - last.y) < 0.5 && r.width > 0) return r;
    last = r;
    await sleep(50);
  }
  return last;
}

async function tapNamed(page, name) {
  const r = await steadyRect(page, name);
  assert.ok(r && r.width > 0 && r.height > 0, `${name} is not on screen`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
}

const waitScene = (page, name) => page.waitForFunction((n) => window.quartet.scene() === n,
  { timeout: 30_000, polling: 50 }, name);
const waitFrames = async (page, n) => {
  const start = await page.evaluate(() => window.quartet.frames());
  await page.waitForFunction((k) => window.quartet.frames() >= k, { timeout: PLAY_MS, polling: 50 }, start + n);
};
const hasDialog = (page) => page.evaluate(() => window.quartet.rect('Canvas/dialog') !== null);
const shot = async (page, name) => {
  const png = await page.screenshot();
  if (shots) fs.writeFileSync(path.join(shots, name), png);
  return png;
};

// A page whose canvas offers no WebGL 2.
async function withoutWebGL2(page) {
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      return type === 'webgl2' ? null : get.call(this, type, ...rest);
    };
  });
}

test('the first visit on a 9 Mbps / 170 ms link stays within 3 MB and shows a loading bar', async () => {
  const context = await freshContext();  // nothing cached yet
  const page = await phonePage(context);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', LINK);
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(base, { waitUntil: 'domcontentloaded', timeout: LOAD_MS });
  // Part way in: the bar and its percentage.
  await page.waitForFunction(() => /Loading… [1-9]\d?%/.test(document.getElementById('status')?.textContent || ''),
    { timeout: LOAD_MS, polling: 20 });
  const label = await page.evaluate(() => document.getElementById('status').textContent);
  await shot(page, 'web-loading.png');
  const firstFrameMs = await waitForMenu(page);
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'menu');
  await sleep(500);  // the last responses' byte counts
  console.log(`web: first visit ${(bytes / 1e6).toFixed(2)} MB; first menu frame after ${Math.round(firstFrameMs)} ms ` +
    `on the throttled link (loading label seen: "${label}")`);
  assert.ok(bytes <= 3e6, `the first visit downloads ${bytes} bytes`);
  // The goal is 4 s; a busy machine's software rasteriser may add to it, a hang may not.
  assert.ok(firstFrameMs < 20_000, `first menu frame after ${firstFrameMs} ms`);
  const res = await page.evaluate(() => window.quartet.resolution());
  assert.ok(res.width <= Math.ceil(PHONE.width * 1.5) && res.width * res.height <= 1.05e6,
    `the drawing buffer is ${res.width}x${res.height}`);
  await context.close();
});

test('the browser build plays Balloon Gun from the menu into a store of its own that survives a reload', async () => {
  // The player's store, which a demo run must leave alone.
  const own = await phonePage();
  await own.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(own);
  await own.evaluate(() => window.quartet.credit(5));
  const player = (await report(own)).prefs;
  await own.close();

  const page = await phonePage();
  await page.goto(base + '?autoplay=1', { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'menu');
  await steadyRect(page, 'btn_balloongun');
  await shot(page, 'web-menu.png');
  await tapNamed(page, 'btn_balloongun');
  await waitScene(page, 'balloongun');

  const start = await page.evaluate(() => window.quartet.stats());
  const t0 = Date.now();
  await page.waitForFunction((n) => window.quartet.stats().frames >= n, { timeout: PLAY_MS, polling: 100 },
    start.frames + PLAY_FRAMES);
  const wallMs = Date.now() - t0;
  // Paused, the game writes nothing more: what the report shows is what must survive.
  await page.evaluate(() => window.quartet.pause());
  const end = await page.evaluate(() => window.quartet.stats());
  const played = await report(page);
  assert.equal(played.scene, 'balloongun');
  assert.ok(played.frames >= start.frames + PLAY_FRAMES);
  assert.ok(played.game_time > 0);
  assert.equal(played.controller?.type, 'BalloonGun');
  assert.equal(typeof played.prefs.coins, 'number', 'the store has no coins');
  // Slow software frames: the drawing buffer went down, to no less than its floor.
  const res = await page.evaluate(() => window.quartet.resolution());
  assert.ok(res.scale < 1 && res.scale >= 0.5, `resolution scale ${res.scale}`);

  const png = await shot(page, 'web-balloongun.png');
  const spread = colourSpread(decodePng(png));
  // A blank canvas is one or two colours; a frame caught in a fade between
  // screens is darker and flatter than a level in play, but still dozens.
  assert.ok(spread.commonestShare < 0.8 && spread.colours > 16,
    `the screenshot looks blank: ${JSON.stringify(spread)}`);

  await page.reload({ waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  const again = await report(page);
  assert.equal(again.scene, 'menu');
  assert.equal(again.prefs.coins, played.prefs.coins, 'the coins did not survive the reload');
  for (const [k, v] of Object.entries(played.prefs)) assert.deepEqual(again.prefs[k], v, `stored "${k}" changed`);
  assert.deepEqual(page.seen.errors, [], 'the page threw');
  await page.close();

  const check = await phonePage();
  await check.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(check);
  assert.deepEqual((await report(check)).prefs, player, 'the demo run changed the player\'s store');
  await check.close();

  const frames = end.frames - start.frames;
  console.log(`web: Balloon Gun: ${frames} frames, ${((end.frameMs - start.frameMs) / frames).toFixed(2)} ms ` +
    `per frame in the game, ${(wallMs / frames).toFixed(2)} ms per frame on the clock; drawing buffer ` +
    `${res.width}x${res.height} (scale ${res.scale.toFixed(2)})`);
});

test('in a game: the home button and the back button ask to leave, "No" plays on, back in the menu leaves', async () => {
  const page = await phonePage();
  await page.goto('about:blank');
  await page.goto(base + '?autoplay=1', { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  await tapNamed(page, 'btn_nogravityrace');
  await waitScene(page, 'nogravityrace');
  await waitFrames(page, 5);

  await tapNamed(page, 'Canvas/set_buttons/btn_set');
  await sleep(300);
  await shot(page, 'web-home.png');
  await tapNamed(page, 'Canvas/set_buttons/btn_home');
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') !== null, { timeout: 30_000, polling: 50 });
  await tapNamed(page, 'Canvas/dialog/btn_cancel');
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') === null, { timeout: 30_000, polling: 50 });

  // The browser's back button: the same dialog, and "No" carries on with the game.
  await page.goBack({ timeout: 5000 }).catch(() => null);
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') !== null, { timeout: 30_000, polling: 50 });
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'nogravityrace');
  await tapNamed(page, 'Canvas/dialog/btn_cancel');
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') === null, { timeout: 30_000, polling: 50 });
  await waitFrames(page, 5);
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'nogravityrace');
  assert.ok(page.url().startsWith(base), 'back left the page');

  // Back again, "Yes": the menu; back there leaves the page.
  await page.goBack({ timeout: 5000 }).catch(() => null);
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') !== null, { timeout: 30_000, polling: 50 });
  await tapNamed(page, 'Canvas/dialog/btn_ok');
  await waitScene(page, 'menu');
  await waitFrames(page, 5);
  assert.equal(await hasDialog(page), false, 'the menu asks nothing');
  await page.goBack({ timeout: 30_000 });
  assert.equal(page.url(), 'about:blank');
  assert.deepEqual(page.seen.errors, [], 'the page threw');
  await page.close();
});

test('a second finger neither ends nor moves the first finger\'s hold', async () => {
  const page = await phonePage();
  await page.goto(base + '?autoplay=1', { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  await waitFrames(page, 30);
  const pointer = () => page.evaluate(() => window.quartet.pointer());
  const near = (p, x, y) => Math.abs(p.x - x) < 3 && Math.abs(p.y - y) < 3;
  const one = await page.touchscreen.touchStart(200, 700);
  await waitFrames(page, 2);
  assert.ok((await pointer()).held);
  const two = await page.touchscreen.touchStart(100, 300);
  await waitFrames(page, 2);
  await two.move(120, 320);
  await waitFrames(page, 2);
  await two.end();
  await waitFrames(page, 2);
  let p = await pointer();
  assert.ok(p.held, 'the hold ended with the second finger');
  assert.ok(near(p, 200, 700), `the pointer went to ${p.x},${p.y}`);
  await one.move(220, 680);
  await waitFrames(page, 2);
  p = await pointer();
  assert.ok(p.held && near(p, 220, 680), `the first finger moved the pointer to ${p.x},${p.y}`);
  await one.end();
  await waitFrames(page, 2);
  assert.equal((await pointer()).held, false);
  await page.close();
});

test('a hidden tab pauses the game behind its pause panel, and it stays paused when shown', async () => {
  // The player's own hands: a demo player's held press would keep other touches out.
  const context = await freshContext();
  const page = await phonePage(context);
  await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  await tapNamed(page, 'btn_balloongun');
  await waitScene(page, 'balloongun');
  await tapNamed(page, 'Canvas/main/bottom/btn_play');
  // In play: the gear shows "pause" (rect() finds only what is shown).
  await page.waitForFunction(() => window.quartet.rect('Canvas/set_buttons/btn_set/pause') !== null,
    { timeout: 60_000, polling: 50 });
  await waitFrames(page, 20);
  const visibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await visibility(true);
  await waitFrames(page, 10);
  await visibility(false);
  await waitFrames(page, 10);
  const t0 = (await report(page)).game_time;
  await waitFrames(page, 30);
  const shown = await report(page);
  assert.equal(shown.game_time, t0, 'the game went on after the tab came back');
  assert.ok(await page.evaluate(() => window.quartet.rect('Canvas/set_buttons/btn_sound') !== null),
    'no pause panel');
  // The player resumes with the gear.
  await tapNamed(page, 'Canvas/set_buttons/btn_set');
  await waitFrames(page, 30);
  assert.ok((await report(page)).game_time > t0, 'the gear did not resume the game');
  await context.close();
});

test('the name field types through the page\'s own text box, which takes the focus', async () => {
  const context = await freshContext();
  const page = await phonePage(context);
  await page.goto(base + '?autoplay=1', { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  await tapNamed(page, 'Canvas/bottom/btn_name');
  await page.waitForFunction(() => document.activeElement?.id === 'text', { timeout: 30_000, polling: 50 });
  // The phone's keyboard closed: a tap on the field brings the focus back.
  await page.evaluate(() => document.activeElement.blur());
  await waitFrames(page, 3);
  await tapNamed(page, 'Canvas/dialog/edit');
  await page.waitForFunction(() => document.activeElement?.id === 'text', { timeout: 30_000, polling: 50 });
  await page.keyboard.type('Ann Lee');
  await waitFrames(page, 3);
  await tapNamed(page, 'Canvas/dialog/btn_ok');
  await page.waitForFunction(() => window.quartet.rect('Canvas/dialog') === null, { timeout: 30_000, polling: 50 });
  assert.equal((await report(page)).prefs.player_name, 'Ann Lee');
  await context.close();
});

test('closing the page at random moments after coins are credited loses none that were shown', async () => {
  // Each page checks what the one before it showed, then credits and is closed.
  let expected = null;
  for (let trial = 0; trial <= CLOSE_TRIALS; trial++) {
    const page = await phonePage();
    await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
    await waitForMenu(page);
    const coins = (await report(page)).prefs.coins || 0;
    if (expected !== null) assert.equal(coins, expected, `after close ${trial}: ${coins} coins, ${expected} were shown`);
    if (trial === CLOSE_TRIALS) { await page.close(); break; }
    // Credited; the close lands anywhere from at once to a few frames later.
    const credit = 1 + (trial % 3);
    expected = await page.evaluate((n) => { window.quartet.credit(n); return window.quartet.coins(); }, credit);
    assert.equal(expected, coins + credit);
    await sleep(Math.floor(Math.random() * 40));
    await page.close();
  }
  console.log(`web: ${CLOSE_TRIALS} random closes just after a credit, no coin lost (${expected} in the end)`);
});

test('without WebGL 2 the page says what is missing', async () => {
  const page = await phonePage();
  await withoutWebGL2(page);
  await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
  const text = await page.evaluate(() => document.getElementById('status').textContent);
  assert.match(text, /needs WebGL 2/);
  assert.match(text, /current browser/);
  assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the engine was loaded anyway');
  await shot(page, 'web-no-webgl2.png');
  await page.close();
});

test('the page can be installed, and offline it reloads into the menu and a game plays', async () => {
  const page = await phonePage();
  await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60_000, polling: 100 });
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'Chrome would not install it');
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);

  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load', timeout: LOAD_MS });
  await waitForMenu(page);
  assert.equal(await page.evaluate(() => window.quartet.scene()), 'menu');
  await steadyRect(page, 'btn_balloongun');
  await shot(page, 'web-installed.png');
  await tapNamed(page, 'btn_balloongun');
  await waitScene(page, 'balloongun');
  await waitFrames(page, 60);
  const played = await report(page);
  assert.ok(played.game_time > 0);
  await page.setOfflineMode(false);
  assert.deepEqual(page.seen.errors, [], 'the page threw');
  await page.close();
});

// With no language stored, the game takes the page's (the browser's languages)
// and so does the page; the menu's labels are in it.
for (const [languages, want, cardLevel] of [[['zh-CN', 'zh', 'en'], 'zh-Hans', '关卡 1'],
                                             [['es-ES', 'es', 'en'], 'es', 'Nivel 1']]) {
  test(`the browser build speaks the page's language: ${languages[0]}`, async () => {
    const context = await freshContext();  // a store of its own: nothing stored yet
    const page = await phonePage(context);
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, 'languages', { get: () => list });
      Object.defineProperty(navigator, 'language', { get: () => list[0] });
    }, languages);
    await page.goto(base, { waitUntil: 'load', timeout: LOAD_MS });
    await waitForMenu(page);
    const r = await report(page);
    assert.equal(r.scene, 'menu');
    assert.equal(r.language, want);
    assert.equal(r.prefs.language, undefined, 'the page language is not stored');
    assert.equal(await page.evaluate(() => document.documentElement.lang), want);
    assert.equal(await page.evaluate(() => window.quartet.text('common.level').replace('{level}', '1')), cardLevel);
    await shot(page, `web-menu-${want}.png`);
    assert.deepEqual(page.seen.errors, [], 'the page threw');
    await context.close();
  });
}
