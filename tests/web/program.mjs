// The headless program as the page's tests run it: a temporary data directory with a user made
// by tessara-ctl, the HTTP server on a free loopback port and the bus on a pseudo-terminal held
// by tessara-pty-relay, whose bytes the tests read back.

import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const gui = process.env.TESSARA_GUI;
const ctl = process.env.TESSARA_CTL;
const relay = process.env.TESSARA_PTY_RELAY;

function checkPrograms()
{
    for (const [name, value] of Object.entries({ TESSARA_GUI: gui, TESSARA_CTL: ctl, TESSARA_PTY_RELAY: relay })) {
        if (!value)
            throw new Error(`${name} is not set: it names the built program (ctest sets it)`);
    }
}

async function freePort()
{
    const server = net.createServer();
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    const { port } = server.address();
    server.close();
    return port;
}

// Resolves with the first line a child prints on its output, or rejects when it ends first.
function firstLine(lines, child, what, timeoutMs)
{
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`${what}: no answer within ${timeoutMs} ms`)), timeoutMs);
        lines.once('line', (line) => {
            clearTimeout(timer);
            resolve(line);
        });
        child.once('exit', (code) => {
            clearTimeout(timer);
            reject(new Error(`${what} ended with ${code}`));
        });
    });
}

// The far end of the bus: everything the program sends, as one string of hex digit pairs.
export class Bus {
    static async open()
    {
        const bus = new Bus();
        bus.child = spawn(relay, [], { stdio: ['pipe', 'pipe', 'inherit'] });
        bus.lines = readline.createInterface({ input: bus.child.stdout });
        bus.device = await firstLine(bus.lines, bus.child, 'tessara-pty-relay', 10000);
        bus.received = '';
        bus.lines.on('line', (line) => { bus.received += line.replaceAll(' ', ''); });
        return bus;
    }

    // What has arrived since the last take, once `byteCount` bytes are in (or the time is up).
    async take(byteCount, timeoutMs = 10000)
    {
        const deadline = Date.now() + timeoutMs;
        while (this.received.length < byteCount * 2 && Date.now() < deadline)
            await new Promise((resolve) => setTimeout(resolve, 20));
        const taken = this.received;
        this.received = '';
        return taken;
    }

    close()
    {
        this.child.stdin.end();
    }
}

export function runCtl(args, input = '', env = process.env)
{
    const run = spawnSync(ctl, args, { input, env, encoding: 'utf8', timeout: 30000 });
    if (run.status !== 0)
        throw new Error(`tessara-ctl ${args.join(' ')}: ${run.stderr}`);
    return run.stdout;
}

// The frame tessara-ctl builds for the same command, as the hex the bus gives.
export function frameHex(args)
{
    return runCtl(['frame', ...args]).replace(/\s+/g, '').toUpperCase();
}

export class Program {
    // settings: the settings file's text beyond the bus and the HTTP port; files: more files
    // of the data directory ({ name: Buffer }); users: [{ name, password, role }].
    static async start(options = {})
    {
        checkPrograms();
        const program = new Program();
        try {
            await program.run(options);
        } catch (error) {
            await program.stop();
            throw error;
        }
        return program;
    }

    // unplugged: the bus names a device that is not there, so nothing can be sent.
    async run({ settings = '', files = {}, users = [], unplugged = false })
    {
        const program = this;
        program.dir = mkdtempSync(path.join(tmpdir(), 'tessara-web-'));
        program.bus = await Bus.open();
        program.port = await freePort();
        const device = unplugged ? path.join(program.dir, 'no-such-adapter') : program.bus.device;
        writeFileSync(path.join(program.dir, 'MWS_Cfg.ini'),
            `[Normal]\r\nSSCOM=1\r\nPort=1\r\n${settings}[Ports]\r\nCOM1=${device}\r\n`
                + `[Http]\r\nPort=${program.port}\r\n`);
        for (const [name, content] of Object.entries(files))
            writeFileSync(path.join(program.dir, name), content);
        for (const user of users)
            runCtl(['user', 'add', user.name, '--role', user.role, '--data-dir', program.dir], `${user.password}\n`);
        const env = { ...process.env, XDG_RUNTIME_DIR: program.dir };
        for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'])
            delete env[name];
        program.child = spawn(gui, ['--headless', '--report-ready', '--data-dir', program.dir],
            { env, stdio: ['ignore', 'inherit', 'pipe'] });
        program.log = '';
        const lines = readline.createInterface({ input: program.child.stderr });
        const ready = new Promise((resolve, reject) => {
            lines.on('line', (line) => {
                program.log += `${line}\n`;
                if (line === 'tessara: ready')
                    resolve();
            });
            program.child.once('exit', (code) => reject(new Error(`tessara ended with ${code}:\n${program.log}`)));
        });
        await ready;
        program.url = `http://127.0.0.1:${program.port}/`;
        await program.pageServed();
    }

    // The HTTP server listens on a thread of its own: ready may come just before it does.
    async pageServed(timeoutMs = 20000)
    {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            try {
                if ((await fetch(this.url)).ok)
                    return;
            } catch {
                // not listening yet
            }
            if (Date.now() > deadline || this.child.exitCode !== null)
                throw new Error(`the program serves no page at ${this.url}:\n${this.log}`);
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }

    // A request on the program's control socket, as a script sends it.
    ask(request)
    {
        return runCtl(['--instance', ...request.split(' ')], '', { ...process.env, XDG_RUNTIME_DIR: this.dir });
    }

    // Ends the program by its own handle and removes what it left.
    async stop()
    {
        if (this.child && this.child.exitCode === null && this.child.signalCode === null) {
            const exited = once(this.child, 'exit');
            this.child.kill('SIGTERM');
            await exited;
        }
        this.bus?.close();
        if (this.dir)
            rmSync(this.dir, { recursive: true, force: true });
    }
}

// A scene store with the given slots (number -> { name, rows, columns, sources: [[code, ...], ...] }):
// the store's header, then seventeen slots of the wall's record and its matrix part.
export function sceneStore(slots)
{
    const slotSize = 3616;
    const store = Buffer.alloc(16 + 17 * slotSize);
    store.write('DMQX', 0, 'latin1');
    store.writeUInt32LE(16, 4);
    store[8] = 1;
    store[9] = 17;
    for (const [number, slot] of Object.entries(slots)) {
        const at = 16 + (Number(number) - 1) * slotSize;
        store.write(slot.name, at, 'latin1');
        store[at + 12] = slot.rows;
        store[at + 13] = slot.columns;
        slot.sources.forEach((row, r) => row.forEach((code, c) => { store[at + 16 + r * 128 + c * 8] = code; }));
    }
    return store;
}
