// SPDX-License-Identifier: MIT
// Types of the web client of tavropos serve (/v1/client.js).

export type JobState = 'queued' | 'sending' | 'awaiting' | 'printed' | 'unconfirmed' | 'failed' | 'expired' | 'cancelled';

export interface Job {
  id: number;
  printer: string;
  state: JobState;
  reason: string;
  created: number;
  expires: number;
  updated: number;
  reprint: number;
  reprintOf: number | null;
}

export interface Printer {
  name: string;
  state: 'ready' | 'offline' | 'unknown';
  reason: number;
  words: string;
  model: number;
  waiting: number;
}

/** One operation: its one key names it (`text`, `qr`, `barcode`, `pdf417`, `datamatrix`, `image`, `feed`, `cut`, `drawer`, `raw`), its options beside. */
export type Operation = { [name: string]: string | number | boolean };

export interface JobDocument {
  operations: Operation[];
  /** seconds: a job not printed by then is never printed (default 600) */
  expires?: number;
}

export class TavroPosError extends Error {
  status: number;
  field: string | null;
  /** the code an operator approves with `tavropos serve --approve CODE`, when this page's origin is refused */
  pairing: string | null;
  job: Job | null;
}

export interface Client {
  printers(): Promise<Printer[]>;
  job(id: number): Promise<Job>;
  cancel(id: number): Promise<Job>;
  reprint(id: number): Promise<Job>;
  submit(printer: string, doc: JobDocument | Uint8Array | ArrayBuffer, options?: { idempotencyKey?: string }): Promise<Job>;
  print(
    printer: string,
    doc: JobDocument | Uint8Array | ArrayBuffer,
    options?: { idempotencyKey?: string; timeoutMs?: number; pollMs?: number },
  ): Promise<Job>;
  events(listener: (name: 'job' | 'printer' | 'stopped', data: any) => void): () => void;
}

export function connect(options?: { base?: string; token?: string | null }): Client;
export const tavropos: Client;
export default tavropos;
