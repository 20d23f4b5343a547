// Renders the web page into the folder given (docs/) on a tablet (1024 x 768) and a phone
// (390 x 844), from the real headless program: a 3 x 4 wall with a merged block, a panel
// switched off and two saved scenes.
//
//     node tests/web/screenshots.mjs docs     (TESSARA_GUI, TESSARA_CTL, TESSARA_PTY_RELAY set)

import path from 'node:path';
import { chromium } from 'playwright-core';

import { Program, sceneStore } from './program.mjs';

const [folder] = process.argv.slice(2);
const user = { name: 'chief', password: 'keys to the room', role: 'administrator' };
const wall = (name, codes) => ({ name, rows: 3, columns: 4, sources: codes.map((row) => [...row]) });
const program = await Program.start({
    files: { 'tessara.senses': sceneStore({
        1: wall('Meeting', [[9, 9, 9, 9], [9, 9, 9, 9], [9, 9, 9, 9]]),
        2: wall('Lobby', [[8, 8, 6, 6], [8, 8, 6, 6], [9, 9, 9, 9]]),
        17: wall('', [[8, 8, 6, 6], [8, 8, 6, 9], [9, 9, 9, 9]]) }) },
    settings: 'scene1=Meeting\r\nscene2=Lobby\r\n',
    users: [user],
});
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
try {
    const api = async (route, body) => {
        const login = await fetch(`${program.url}api/v1/login`, { method: 'POST',
            body: JSON.stringify({ user: user.name, password: user.password }) }).then((r) => r.json());
        const answer = await fetch(`${program.url}api/v1${route}`, { method: 'POST',
            headers: { Authorization: `Bearer ${login.token}` }, body: JSON.stringify(body) });
        if (!answer.ok)
            throw new Error(`${route}: ${await answer.text()}`);
    };
    await api('/merge', { region: [1, 1, 2, 2], source: 'HDMI MHL' });
    await api('/power', { on: false, region: [3, 4, 3, 4] });
    await program.bus.take(32);

    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    await page.goto(program.url);
    await page.getByLabel('User name').fill(user.name);
    await page.getByLabel('Password').fill(user.password);
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.getByRole('gridcell', { name: /^Merged block 1,1 to 2,2/ }).waitFor();
    await page.getByRole('gridcell', { name: /^Panel 3,4, .*off/ }).waitFor();
    await page.getByRole('grid').focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Shift+ArrowRight');
    await page.screenshot({ path: path.join(folder, 'web-page-tablet.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: path.join(folder, 'web-page-phone.png') });
    await page.getByLabel('Language').selectOption('zh');
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.screenshot({ path: path.join(folder, 'web-page-tablet-zh.png') });
} finally {
    await browser.close();
    await program.stop();
}
