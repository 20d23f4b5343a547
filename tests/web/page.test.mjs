// The tablet page in the system's chromium against the real headless program: logging in (and a
// viewer who may not send), a dragged selection merged (the frame read back from the bus, the
// block drawn on the page), unmerge and source, power, frozen and not-sent marks, the selection
// made from the keyboard, a scene recalled, followed by the grid and saved again, the queue's
// progress and Stop, a phone with a touch drag, and the page in Chinese.

import { existsSync } from 'node:fs';
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';

import { Program, frameHex, sceneStore } from './program.mjs';

const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
if (!existsSync(chromiumPath)) {
    console.log(`SKIP: no chromium at ${chromiumPath} (apt-get install chromium, or set CHROMIUM)`);
    process.exit(77);
}
const { chromium } = await import('playwright-core').catch(() => {
    console.error('playwright-core is not installed in tests/web: run scripts/setup');
    process.exit(1);
});

const rows = 3;
const columns = 4;
const dvi = 9; // the source code of DVI, the source the tests merge with
const vga = 6;
const inputId = 5; // the boxes' input ID, sent with every layout frame
const administrator = { name: 'chief', password: 'keys to the room', role: 'administrator' };
const operator = { name: 'duty', password: 'night shift 7', role: 'operator' };
const viewer = { name: 'lobby', password: 'only looking', role: 'viewer' };

// The wall the program starts with, and scene 2 ("Lobby"): the top row on DVI, the rest on VGA.
const lastState = { name: '', rows, columns, sources: Array.from({ length: rows }, () => Array(columns).fill(dvi)) };
const lobby = { name: 'Lobby', rows, columns,
    sources: Array.from({ length: rows }, (_, r) => Array(columns).fill(r === 0 ? dvi : vga)) };

let program;
let browser;
let page;

before(async () => {
    browser = await chromium.launch({ executablePath: chromiumPath });
});

after(async () => {
    await browser?.close();
});

// Each test starts a program of its own, so that no test sees another's wall, and opens the
// page on a tablet unless it asks for another device.
async function open({ settings = '', device = { viewport: { width: 1024, height: 768 } }, unplugged = false } = {})
{
    program = await Program.start({
        files: { 'tessara.senses': sceneStore({ 2: lobby, 17: lastState }) },
        settings: `scene2=Lobby\r\nInputID=${inputId}\r\n${settings}`,
        users: [administrator, operator, viewer],
        unplugged,
    });
    page = await browser.newPage(device);
    await page.goto(program.url);
}

afterEach(async () => {
    await page?.close();
    await program?.stop();
    page = program = undefined;
});

async function logIn(user = operator)
{
    await page.getByLabel('User name').fill(user.name);
    await page.getByLabel('Password').fill(user.password);
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.getByRole('grid').waitFor();
    await page.locator('[role=gridcell]').first().waitFor();
}

function cell(row, column)
{
    return page.locator(`[role=gridcell][data-top="${row}"][data-left="${column}"]`);
}

async function centreOf(row, column)
{
    const box = await cell(row, column).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// The layout frame of a merge on DVI, as tessara-ctl builds it.
function mergeFrame(top, left, bottom, right)
{
    return frameHex(['0x11', '--region', `${top - 1},${left - 1},${bottom - 1},${right - 1},${rows},${columns}`,
        '--data', `${dvi},2,0,0,${inputId}`]);
}

describe('logging in', () => {
    test('a wrong password is refused on the page and the right one opens the wall', async () => {
        await open();
        await page.getByLabel('User name').fill(operator.name);
        await page.getByLabel('Password').fill('not the password');
        await page.getByRole('button', { name: 'Log in' }).click();
        await assertText(page.getByRole('alert'), /\S/);
        assert.equal(await page.getByRole('grid').isVisible(), false);

        await page.getByLabel('Password').fill(operator.password);
        await page.getByRole('button', { name: 'Log in' }).click();
        await page.locator('[role=gridcell]').first().waitFor();
        assert.equal(await page.locator('[role=gridcell]').count(), rows * columns);
        assert.equal(await page.getByRole('button', { name: 'Merge', exact: true }).isEnabled(), true);
    });

    test('a viewer sees the wall but cannot send', async () => {
        await open();
        await logIn(viewer);
        assert.equal(await page.locator('[role=gridcell]').count(), rows * columns);
        for (const name of ['Merge', 'Unmerge', 'Power off', 'Stop', 'Recall scene 2'])
            assert.equal(await page.getByRole('button', { name, exact: true }).isDisabled(), true, name);
    });
});

describe('the wall', () => {
    test('a dragged 2 × 2 selection is merged on the wire and drawn as one block', async () => {
        await open();
        await logIn();
        await page.getByLabel('Input source').selectOption('DVI');
        // Live: what the page shows next comes from the event stream alone.
        await assertText(page.locator('#connection'), /^Live/);
        program.bus.received = '';
        const from = await centreOf(1, 1);
        const to = await centreOf(2, 2);
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(to.x, to.y, { steps: 8 });
        await page.mouse.up();
        await assertText(page.locator('#selection'), 'Selection: 1,1 to 2,2');

        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        const expected = mergeFrame(1, 1, 2, 2);
        assert.equal(await program.bus.take(expected.length / 2), expected);
        const block = page.getByRole('gridcell', { name: /^Merged block 1,1 to 2,2, DVI/ });
        await block.waitFor();
        assert.equal(await page.locator('[role=gridcell]').count(), rows * columns - 3);
        assert.equal(await cell(1, 3).getAttribute('class').then((c) => c.includes('merged')), false);

        // A drag that reaches into the block takes the whole block.
        const next = await centreOf(1, 3);
        const box = await block.boundingBox();
        await page.mouse.move(next.x, next.y);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width * 0.75, box.y + box.height * 0.25, { steps: 4 });
        await page.mouse.up();
        await assertText(page.locator('#selection'), 'Selection: 1,1 to 2,3');
    });

    test('a block is unmerged and a panel given a source', async () => {
        await open();
        await logIn();
        program.ask('merge 1,1,2,2 DVI --wait');
        const block = page.getByRole('gridcell', { name: /^Merged block 1,1 to 2,2/ });
        await block.click();
        await assertText(page.locator('#selection'), 'Selection: 1,1 to 2,2');
        program.bus.received = '';
        await page.getByRole('button', { name: 'Unmerge', exact: true }).click();
        // The layout frame for the block in separate mode, with the signal type the program keeps.
        assert.match(await program.bus.take(16), new RegExp(`^E010070211000001010${rows}0${columns}[0-9A-F]{2}0100000${inputId}$`));
        await page.getByRole('gridcell', { name: /^Panel 2,2,/ }).waitFor();

        await cell(2, 2).click();
        await page.getByLabel('Input source').selectOption('DP');
        program.bus.received = '';
        await page.getByRole('button', { name: 'Set source', exact: true }).click();
        assert.notEqual(await program.bus.take(16), '');
        await page.getByRole('gridcell', { name: /^Panel 2,2, DP,/ }).waitFor();
        await page.getByRole('gridcell', { name: /^Panel 2,1, (?!DP,)/ }).waitFor();
    });

    test('panels whose commands could not go out are marked', async () => {
        await open({ unplugged: true });
        await logIn();
        await assertText(page.locator('#connection'), /Bus port closed/);
        await page.getByRole('button', { name: 'Whole wall' }).click();
        await page.getByLabel('Input source').selectOption('DVI');
        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        await assertText(page.locator('#messages'), /Merge failed: .*port closed/);
        await page.getByRole('gridcell', { name: /^Panel 3,4, .*not sent: port closed/ }).waitFor();
        assert.equal(await page.locator('[role=gridcell].not-sent').count(), rows * columns);
    });

    test('panels switched off or frozen are shown so', async () => {
        await open();
        await logIn();
        program.ask(`send ${frameHex(['0x23', '--region', `0,2,0,2,${rows},${columns}`])} --wait`); // freeze
        program.ask('power off 3,4,3,4 --wait');
        await page.getByRole('gridcell', { name: /^Panel 1,3, DVI, on, frozen$/ }).waitFor();
        await page.getByRole('gridcell', { name: /^Panel 3,4, DVI, off$/ }).waitFor();
        assert.match(await cell(3, 4).getAttribute('class'), /\boff\b/);
        assert.match(await cell(1, 3).textContent(), /frozen/);
        assert.doesNotMatch(await cell(1, 2).getAttribute('aria-label'), /frozen|off/);
    });

    test('the selection is made and sent from the keyboard', async () => {
        await open();
        await logIn();
        await page.getByLabel('Input source').selectOption('DVI');
        await page.getByRole('grid').focus();
        // From the focus cell at 1,1: one down, one right, then Shift extends two right.
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('Shift+ArrowRight');
        await page.keyboard.press('Shift+ArrowRight');
        await assertText(page.locator('#selection'), 'Selection: 2,2 to 2,4');
        await page.keyboard.press('Shift+ArrowDown');
        await assertText(page.locator('#selection'), 'Selection: 2,2 to 3,4');
        await page.keyboard.press('Escape');
        await assertText(page.locator('#selection'), 'Selection: 3,4 to 3,4');
        await page.keyboard.press('Shift+ArrowLeft');
        await page.keyboard.press('Shift+ArrowUp');
        await assertText(page.locator('#selection'), 'Selection: 2,3 to 3,4');

        program.bus.received = '';
        await page.getByRole('button', { name: 'Merge', exact: true }).focus();
        await page.keyboard.press('Enter');
        const expected = mergeFrame(2, 3, 3, 4);
        assert.equal(await program.bus.take(expected.length / 2), expected);
        await page.getByRole('gridcell', { name: /^Merged block 2,3 to 3,4/ }).waitFor();
    });

    test('a recalled scene goes out, the grid follows it, and it is saved again', async () => {
        await open();
        await logIn();
        program.bus.received = '';
        await page.getByRole('button', { name: 'Recall scene 2' }).click();
        assert.notEqual(await program.bus.take(16), '', 'the recall sent nothing');
        await page.getByRole('gridcell', { name: /^Panel 3,4, VGA/ }).waitFor();
        await page.getByRole('gridcell', { name: /^Panel 1,1, DVI/ }).waitFor();
        await assertText(page.locator('#scene-list li.current'), /Lobby/);

        // A change made by a script shows too, without the page asking.
        program.ask('source 3,1,3,2 DP --wait');
        await page.getByRole('gridcell', { name: /^Panel 3,2, DP/ }).waitFor();
        await page.getByRole('gridcell', { name: /^Panel 3,3, VGA/ }).waitFor();

        // Saved again as scene 5, the list shows it and lets it be recalled.
        assert.equal(await page.getByRole('button', { name: 'Recall scene 5' }).isDisabled(), true);
        await page.getByRole('button', { name: 'Save scene 5' }).click();
        await assertText(page.locator('#messages'), /Scene 5 saved/);
        await page.locator('#scene-list button:enabled[aria-label="Recall scene 5"]').waitFor();
        await assertText(page.locator('#scene-list li.current'), /^5\./);
    });
});

describe('the queue', () => {
    test('a long plan shows its progress and Stop ends it', async () => {
        // A merge with matrix linkage switches every panel's input first, each followed by the
        // longest matrix pause (a second): the plan is still on the wire when stopped.
        await open({ settings: 'MATRIX_ENABLED=1\r\nMatrix_delay_time=22\r\n' });
        await logIn();
        await page.getByRole('button', { name: 'Whole wall' }).click();
        await page.getByLabel('Input source').selectOption('VGA');
        await page.getByLabel('Matrix input (optional)').fill('3');
        program.bus.received = '';
        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        const total = rows * columns + 1;
        await assertText(page.locator('#queue-line'), new RegExp(`^Merge with matrix linkage: [0-9]+ of ${total} sent`));
        assert.notEqual(await program.bus.take(8), '');
        await page.getByRole('button', { name: 'Stop', exact: true }).click();
        await assertText(page.locator('#messages'), new RegExp(`Merge with matrix linkage: [1-9][0-9]* of ${total} commands not sent \\([0-9]+ stopped\\)`));
        await assertText(page.locator('#queue-line'), 'Nothing is being sent.');
        program.bus.received = '';
        assert.equal(await program.bus.take(1, 2500), '', 'bytes went out after Stop');
    });
});

describe('phones', () => {
    test('the page fits a phone and a touch drag selects a block', async () => {
        await open({ device: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } });
        await logIn();
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true,
            'the page is wider than the phone');
        const from = await centreOf(2, 2);
        const to = await centreOf(3, 4);
        const cdp = await page.context().newCDPSession(page);
        const touch = (type, point) => cdp.send('Input.dispatchTouchEvent',
            { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
        await touch('touchStart', from);
        for (let step = 1; step <= 6; ++step)
            await touch('touchMove', { x: from.x + (to.x - from.x) * step / 6, y: from.y + (to.y - from.y) * step / 6 });
        await touch('touchEnd');
        await assertText(page.locator('#selection'), 'Selection: 2,2 to 3,4');
        assert.equal(await page.evaluate(() => scrollY), 0, 'the drag scrolled the page');
    });
});

describe('languages', () => {
    test('the page is in Chinese when chosen, also after a reload', async () => {
        await open();
        await page.getByLabel('Language').selectOption('zh');
        assert.equal(await page.locator('html').getAttribute('lang'), 'zh-CN');
        await page.reload();
        await page.getByLabel('用户名').fill(operator.name);
        await page.getByLabel('密码').fill(operator.password);
        await page.getByRole('button', { name: '登录' }).click();
        await page.getByRole('gridcell', { name: /^单元 3,1/ }).waitFor();
        for (const name of ['拼接', '单元显示', '开机', '关机', '停止', '调用场景 2', '保存场景 2'])
            assert.equal(await page.getByRole('button', { name, exact: true }).isEnabled(), true, name);
        assert.equal(await page.getByRole('button', { name: '调用场景 3' }).isDisabled(), true, 'an empty scene');
        await assertText(page.locator('#selection'), /^选择：/);

        await page.getByLabel('语言').selectOption('en');
        await page.getByRole('gridcell', { name: /^Panel 3,1/ }).waitFor();
        assert.equal(await page.getByRole('button', { name: 'Recall scene 3' }).isDisabled(), true, 'an empty scene');
    });
});

// Waits until the element's text matches (a string is matched whole).
async function assertText(locator, expected, timeoutMs = 10000)
{
    const deadline = Date.now() + timeoutMs;
    let text = '';
    while (Date.now() < deadline) {
        text = (await locator.textContent()) ?? '';
        if (typeof expected === 'string' ? text === expected : expected.test(text))
            return;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail(`text "${text}" does not match ${expected}`);
}
