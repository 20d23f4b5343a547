// The program's HTTP API as the page uses it: a token from the login, JSON in and out, and the
// event stream. The token lives in this object only, never in the browser's storage.

export class ApiError extends Error {
    constructor(status, message)
    {
        super(message);
        this.status = status;
    }
}

export class Api {
    constructor(base = '/api/v1')
    {
        this.base = base;
        this.token = null;
        this.onUnauthorized = () => {};
    }

    async login(user, password)
    {
        const answer = await this.request('POST', '/login', { user, password }, false);
        this.token = answer.token;
        return answer;
    }

    logout()
    {
        this.token = null;
    }

    async request(method, path, body, authorized = true)
    {
        const headers = { Accept: 'application/json' };
        if (body !== undefined)
            headers['Content-Type'] = 'application/json';
        if (authorized && this.token)
            headers.Authorization = `Bearer ${this.token}`;
        let response;
        try {
            response = await fetch(this.base + path,
                { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
        } catch {
            throw new ApiError(0, '');
        }
        const answer = await response.json().catch(() => ({}));
        if (response.status === 401 && authorized)
            this.onUnauthorized();
        if (!response.ok)
            throw new ApiError(response.status, answer.error ?? response.statusText);
        return answer;
    }

    get(path)
    {
        return this.request('GET', path);
    }

    post(path, body = {})
    {
        return this.request('POST', path, body);
    }

    // Opens the event stream: onEvent gets each event, onState(true/false) whether it is up. It
    // comes back by itself after a break, with a growing pause, until close().
    events(onEvent, onState)
    {
        let socket = null;
        let pause = 500;
        let closed = false;
        const open = () => {
            const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
            socket = new WebSocket(`${scheme}//${location.host}${this.base}/events`);
            socket.addEventListener('open', () => {
                // The token goes in the first message, not in the address, so no log keeps it.
                socket.send(JSON.stringify({ token: this.token }));
                pause = 500;
                onState(true);
            });
            socket.addEventListener('message', (message) => {
                for (const line of String(message.data).split('\n')) {
                    if (!line.trim())
                        continue;
                    try {
                        onEvent(JSON.parse(line));
                    } catch {
                        // A line that is no JSON is no event of ours.
                    }
                }
            });
            socket.addEventListener('close', () => {
                onState(false);
                if (closed)
                    return;
                setTimeout(open, pause);
                pause = Math.min(pause * 2, 10000);
            });
        };
        open();
        return { close: () => { closed = true; socket?.close(); } };
    }
}
