// The page: log in, then show the wall, the commands, the queue and the scenes, kept live by the
// program's event stream.

import { Api, ApiError } from './api.js';
import { applyTexts, commandCount, currentLanguage, setLanguage, t } from './texts.js';
import { WallGrid } from './wallgrid.js';

const api = new Api();
const $ = (id) => document.getElementById(id);

const state = {
    wall: null,
    scenes: [],
    status: null,
    role: '',
    user: '',
    queue: new Map(), // ticket -> { cause, done, commands }, in the order they were queued
    events: null,
    live: false,
    expiry: 0, // the timer that ends the login when its token expires
};

const grid = new WallGrid($('grid'), showSelection);

function region()
{
    const s = grid.selection;
    return [s.top, s.left, s.bottom, s.right];
}

function showSelection(s)
{
    $('selection').textContent = t('selection', s.top, s.left, s.bottom, s.right);
}

// The latest outcomes, newest first: an answer and the end of its plan may come in any order.
function say(text)
{
    const item = document.createElement('li');
    item.textContent = text;
    const list = $('messages');
    list.prepend(item);
    while (list.children.length > 4)
        list.lastElementChild.remove();
}

function errorText(error)
{
    return error instanceof ApiError && error.status !== 0 ? error.message : t('unreachable');
}

// The commands: each button, its text, its route and its body, read from the page when pressed.
const commands = [
    { id: 'merge', text: 'merge', path: '/merge',
        body: () => withInput({ region: region(), source: $('source').value }) },
    { id: 'unmerge', text: 'unmerge', path: '/unmerge', body: () => ({ region: region() }) },
    { id: 'set-source', text: 'setSource', path: '/source',
        body: () => ({ region: region(), source: $('source').value }) },
    { id: 'power-on', text: 'screenOn', path: '/power', body: () => ({ on: true, region: region() }) },
    { id: 'power-off', text: 'screenOff', path: '/power', body: () => ({ on: false, region: region() }) },
    { id: 'stop', text: 'stop', path: '/stop', body: () => ({}) },
];

function withInput(body)
{
    const input = $('matrix-input').valueAsNumber;
    return Number.isInteger(input) ? { ...body, input } : body;
}

async function send(label, path, body)
{
    try {
        const answer = await api.post(path, body);
        if (path === '/stop')
            say(t('stopped'));
        else if (answer.commands !== undefined)
            say(t('queued', label, commandCount(answer.commands)));
        else
            say(label);
        // The event stream tells when the commands have gone out; without it, look now.
        if (!state.live)
            refresh(['status', 'wall', 'scenes']);
    } catch (error) {
        say(t('failed', label, errorText(error)));
    }
}

// Wall as the API gives it, as the grid draws it.
function wallOf(answer)
{
    return {
        rows: answer.rows,
        columns: answer.columns,
        panels: (answer.panels ?? []).map((panel) => ({
            row: panel.row,
            column: panel.column,
            source: panel.source ?? '',
            merged: Array.isArray(panel.merged) ? panel.merged : null,
            power: panel.power ?? 'unknown',
            frozen: Boolean(panel.frozen),
            notSent: panel.notSent ?? '',
        })),
    };
}

function showWall(wall)
{
    state.wall = wall;
    $('wall-size').textContent = t('wallSize', wall.rows, wall.columns);
    grid.show(wall);
    showSelection(grid.selection);
}

function showScenes()
{
    const list = $('scene-list');
    const current = state.status?.scene ?? 0;
    list.replaceChildren(...state.scenes.map((scene) => {
        const item = document.createElement('li');
        item.className = [scene.saved ? 'saved' : 'empty', scene.number === current && 'current']
            .filter(Boolean).join(' ');
        const name = document.createElement('span');
        name.className = 'name';
        name.textContent = `${scene.number}. ${scene.saved ? (scene.name || t('sceneName', scene.number))
                                                            : t('sceneEmpty')}`;
        const recall = sceneButton('recall', 'recallScene', scene.number);
        recall.disabled ||= !scene.saved;
        item.append(name, recall, sceneButton('save', 'saveScene', scene.number));
        return item;
    }));
}

function sceneButton(action, label, number)
{
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t(action);
    button.setAttribute('aria-label', t(label, number));
    button.disabled = !canSend();
    button.addEventListener('click', () => send(t(label, number), `/scenes/${number}/${action}`));
    return button;
}

function showSources(names)
{
    const select = $('source');
    const chosen = select.value;
    select.replaceChildren(...names.map((name) => new Option(name, name)));
    if (names.includes(chosen))
        select.value = chosen;
}

function showStatus(status)
{
    state.status = status;
    const bus = (status.ports ?? []).find((port) => port.role === 'bus');
    $('connection').textContent = [state.live ? t('live') : t('offline'), bus?.open ? t('portOpen') : t('portClosed')]
        .join(' · ');
    if (Array.isArray(status.sources))
        showSources(status.sources);
    const tickets = new Set((status.queued ?? []).map((entry) => entry.ticket));
    for (const ticket of state.queue.keys()) {
        if (!tickets.has(ticket))
            state.queue.delete(ticket);
    }
    for (const entry of status.queued ?? [])
        planOf(entry.ticket).cause ||= entry.cause;
    showQueue();
    showScenes();
}

function showQueue()
{
    const [first, ...waiting] = state.queue.values();
    $('progress').max = Math.max(first?.commands ?? 1, 1);
    $('progress').value = first?.done ?? 0;
    const lines = [first ? t('queueRunning', first.cause, first.done, first.commands) : t('queueIdle')];
    if (waiting.length > 0)
        lines.push(t('queueWaiting', waiting.length));
    $('queue-line').textContent = lines.join(' · ');
}

function canSend()
{
    return state.role !== '' && state.role !== 'viewer';
}

// The buttons that send follow the role; the scene list is drawn with it.
function showRole()
{
    for (const button of document.querySelectorAll('.sends'))
        button.disabled = !canSend();
    showScenes();
    const roleKey = { viewer: 'roleViewer', operator: 'roleOperator', administrator: 'roleAdministrator' }[state.role];
    $('who').textContent = t('loggedInAs', state.user, roleKey ? t(roleKey) : state.role);
}

async function refresh(what)
{
    try {
        if (what.includes('status'))
            showStatus(await api.get('/status'));
        if (what.includes('wall'))
            showWall(wallOf(await api.get('/wall')));
        if (what.includes('scenes')) {
            state.scenes = (await api.get('/scenes')).scenes ?? [];
            showScenes();
        }
    } catch (error) {
        if (!(error instanceof ApiError && error.status === 401))
            say(errorText(error));
    }
}

function onEvent(event)
{
    switch (event.event) {
    case 'wall':
        showWall(wallOf(event.wall));
        break;
    case 'queued':
        state.queue.set(event.ticket, { cause: event.cause, done: 0, commands: event.commands });
        showQueue();
        break;
    case 'progress':
        Object.assign(planOf(event.ticket), { done: event.done, commands: event.commands });
        showQueue();
        break;
    case 'finished': {
        const cause = planOf(event.ticket).cause;
        state.queue.delete(event.ticket);
        showQueue();
        say(event.notSent > 0
                ? t('partlySent', cause, event.notSent, commandCount(event.sent + event.notSent), event.reason ?? '')
                : t('done', cause, commandCount(event.sent)));
        refresh(['status']);
        break;
    }
    case 'leftOut':
        say(t('partlySent', event.cause, event.commands, commandCount(event.commands), event.reason ?? ''));
        break;
    case 'sceneSaved':
        say(t('sceneSaved', event.scene));
        refresh(['scenes', 'status']);
        break;
    case 'schedule':
        say(t('scheduleFired', event.summary || event.action));
        break;
    case 'ports':
        showStatus({ ...state.status, ports: event.ports });
        break;
    default:
        break;
    }
}

// A plan of the queue; one queued before the page looked is known by its ticket alone.
function planOf(ticket)
{
    if (!state.queue.has(ticket))
        state.queue.set(ticket, { cause: '', done: 0, commands: 0 });
    return state.queue.get(ticket);
}

function onLive(live)
{
    state.live = live;
    if (live)
        refresh(['status', 'wall', 'scenes']);
    else if (state.status)
        showStatus(state.status);
}

function showControl(shown)
{
    $('login').hidden = shown;
    $('control').hidden = !shown;
    $('logout').hidden = !shown;
    $('who').hidden = !shown;
}

function logOut(message = '')
{
    state.events?.close();
    state.events = null;
    clearTimeout(state.expiry);
    api.logout();
    state.role = '';
    showControl(false);
    $('login-error').textContent = message;
    $('user').focus();
}

async function logIn(event)
{
    event.preventDefault();
    const button = $('login-button');
    button.disabled = true;
    $('login-error').textContent = t('loggingIn');
    try {
        const answer = await api.login($('user').value, $('password').value);
        $('password').value = '';
        state.user = answer.user ?? $('user').value;
        state.role = answer.role ?? 'viewer';
        if (answer.expiresIn > 0)
            state.expiry = setTimeout(() => logOut(t('sessionEnded')), Math.min(answer.expiresIn * 1000, 2 ** 31 - 1));
        $('login-error').textContent = '';
        showControl(true);
        showRole();
        state.events = api.events(onEvent, onLive);
        await refresh(['status', 'wall', 'scenes']);
        $('grid').focus();
    } catch (error) {
        $('login-error').textContent = errorText(error);
    } finally {
        button.disabled = false;
    }
}

function chooseLanguage(code)
{
    setLanguage(code);
    localStorage.setItem('tessara.language', currentLanguage());
    $('language').value = currentLanguage();
    applyTexts(document);
    if (state.wall)
        showWall(state.wall);
    if (state.status)
        showStatus(state.status);
    showRole();
    showQueue();
}

function start()
{
    const stored = localStorage.getItem('tessara.language');
    chooseLanguage(stored ?? (navigator.language.startsWith('zh') ? 'zh' : 'en'));
    $('language').addEventListener('change', (event) => chooseLanguage(event.target.value));
    $('login').addEventListener('submit', logIn);
    $('logout').addEventListener('click', () => logOut());
    $('select-all').addEventListener('click', () => grid.selectAll());
    for (const command of commands)
        $(command.id).addEventListener('click', () => send(t(command.text), command.path, command.body()));
    api.onUnauthorized = () => logOut(t('sessionEnded'));
    showControl(false);
}

start();
