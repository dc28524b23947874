// SPDX-License-Identifier: MIT
// The web client of tavropos serve: `await tavropos.print('counter', doc)` resolves with the job once the
// printer printed it, and rejects with the reason otherwise. Served by the service at /v1/client.js.

const FINAL = ['printed', 'unconfirmed', 'failed', 'expired', 'cancelled'];

export class TavroPosError extends Error {
  constructor(message, { status = 0, field = null, pairing = null, job = null } = {}) {
    super(message);
    this.name = 'TavroPosError';
    this.status = status;
    this.field = field;
    this.pairing = pairing;
    this.job = job;
  }
}

// A key per submission, so a retry after a lost answer is the same job (crypto.randomUUID needs a secure page).
function newKey() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export function connect({ base = new URL('.', import.meta.url).href, token = null } = {}) {
  const headers = (more = {}) => (token ? { Authorization: `Bearer ${token}`, ...more } : more);

  async function refusalOf(response) {
    let body = {};
    try {
      body = await response.json();
    } catch {
      // not JSON: the status says it
    }
    return new TavroPosError(body.error || `HTTP ${response.status}`, {
      status: response.status,
      field: body.field ?? null,
      pairing: body.pairing ?? null,
    });
  }

  async function call(method, path, init = {}) {
    let response;
    try {
      response = await fetch(new URL(path, base), { method, ...init, headers: headers(init.headers) });
    } catch (cause) {
      // A refused preflight looks like a lost network: ask, with a request that needs none, whether this page
      // is refused, and with which pairing code.
      let pairing;
      try {
        pairing = await fetch(new URL('pairing', base), { method: 'POST' });
      } catch {
        throw new TavroPosError(`the print service at ${base} cannot be reached (${cause.message})`);
      }
      if (!pairing.ok) throw await refusalOf(pairing);
      throw new TavroPosError(`the print service at ${base} did not answer (${cause.message})`);
    }
    if (!response.ok) throw await refusalOf(response);
    return response.json();
  }

  const client = {
    printers: async () => (await call('GET', 'printers')).printers,
    job: (id) => call('GET', `jobs/${id}`),
    cancel: (id) => call('DELETE', `jobs/${id}`),
    reprint: (id) => call('POST', `jobs/${id}/reprint`),

    // Submits a job and returns it as recorded (queued), without waiting for the paper.
    async submit(printer, doc, { idempotencyKey = newKey() } = {}) {
      const raw = doc instanceof Uint8Array || doc instanceof ArrayBuffer;
      const init = {
        body: raw ? doc : JSON.stringify(doc),
        headers: { 'Content-Type': raw ? 'application/octet-stream' : 'application/json', 'Idempotency-Key': idempotencyKey },
      };
      const path = `printers/${encodeURIComponent(printer)}/jobs`;
      // A lost answer is asked again with the same key: the service records the job once.
      for (let attempt = 1; ; ++attempt) {
        try {
          return await call('POST', path, init);
        } catch (e) {
          if (e.status !== 0 || e.pairing || attempt >= 3) throw e;
          await sleep(200 * attempt);
        }
      }
    },

    // Resolves with the job once it printed; rejects once it cannot (unconfirmed, failed, expired, cancelled)
    // or when `timeoutMs` passes.
    async print(printer, doc, { idempotencyKey, timeoutMs = 120000, pollMs = 100 } = {}) {
      let job = await client.submit(printer, doc, { idempotencyKey });
      const until = Date.now() + timeoutMs;
      while (!FINAL.includes(job.state)) {
        if (Date.now() > until) throw new TavroPosError(`job ${job.id} is still ${job.state}`, { job });
        await sleep(pollMs);
        job = await client.job(job.id);
      }
      if (job.state !== 'printed')
        throw new TavroPosError(`job ${job.id} ${job.state}${job.reason ? `: ${job.reason}` : ''}`, { job });
      return job;
    },

    // Calls `listener(name, data)` for each event ('job', 'printer') until the returned function is called.
    events(listener) {
      const stop = new AbortController();
      (async () => {
        const response = await fetch(new URL('events', base), { headers: headers(), signal: stop.signal });
        const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
        let pending = '';
        for (;;) {
          const { value, done } = await reader.read();
          if (done) return;
          pending += value;
          let end;
          while ((end = pending.indexOf('\n\n')) >= 0) {
            const block = pending.slice(0, end);
            pending = pending.slice(end + 2);
            let name = 'message';
            let data = '';
            for (const line of block.split('\n')) {
              if (line.startsWith('event: ')) name = line.slice(7);
              else if (line.startsWith('data: ')) data += line.slice(6);
            }
            if (data) listener(name, JSON.parse(data));
          }
        }
      })().catch(() => {});
      return () => stop.abort();
    },
  };
  return client;
}

export const tavropos = connect();
export default tavropos;
