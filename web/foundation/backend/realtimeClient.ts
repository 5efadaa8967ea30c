import { SESSION_ENDED_MESSAGE } from './authClient';

export type ChangeEvent = 'INSERT' | 'UPDATE' | 'DELETE' | '*';

export interface ChangeSpec {
  event: ChangeEvent;
  schema?: string;
  table: string;
  /** One `column=eq.value` condition. */
  filter?: string;
}

export interface ChangePayload {
  event: Exclude<ChangeEvent, '*'>;
  schema: string;
  table: string;
  record: Record<string, unknown> | null;
  old_record: Record<string, unknown> | null;
  commit_timestamp: string;
}

export type ChannelStatus = 'SUBSCRIBED' | 'CHANNEL_ERROR' | 'CLOSED';

export interface WebSocketLike {
  readonly readyState: number;
  onopen: ((event: Event) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
  send(data: string): void;
  close(): void;
}

export type WebSocketFactory = (url: string) => WebSocketLike;

export interface RealtimeOptions {
  /** The WebSocket address, with the anonymous key in its query. */
  url: string;
  connect: WebSocketFactory;
  accessToken(): Promise<string | null>;
  /** Told once when the server ends a subscription because its session has ended. */
  onSessionEnded?(): void;
  /** Told before the screens hear of a change, or of a join after a lost connection. */
  onChange?(): void;
}

const OPEN = 1;
const HEARTBEAT_MS = 25_000;

/** Waits between reconnection attempts, the last one repeating. */
const BACKOFF_MS = [1_000, 2_000, 5_000, 10_000, 30_000];

/**
 * Called with each change, and with null after the channel joins again following a lost
 * connection: changes in between may have been missed, so the screen reads its data again.
 */
export type ChangeCallback = (payload: ChangePayload | null) => void;

/** One topic on the change-notification socket. */
export class RealtimeChannel {
  readonly changes: { spec: ChangeSpec; callback: ChangeCallback }[] = [];
  statusListener: ((status: ChannelStatus, message?: string) => void) | null = null;
  joined = false;
  /** Set by the first join; a later join is a rejoin. */
  everJoined = false;

  constructor(
    readonly topic: string,
    private readonly client: RealtimeClient,
  ) {}

  on(spec: ChangeSpec, callback: ChangeCallback): this {
    this.changes.push({ spec, callback });
    return this;
  }

  subscribe(onStatus?: (status: ChannelStatus, message?: string) => void): this {
    this.statusListener = onStatus ?? null;
    this.client.join(this);
    return this;
  }

  unsubscribe(): void {
    this.client.leave(this);
  }
}

/**
 * The page's one change-notification socket: opened with the first channel, subscribes
 * every channel again after a reconnect (and tells its screens to read again, since the
 * server may have closed a subscriber that fell behind), sends heartbeats and the refreshed
 * access token.
 */
export class RealtimeClient {
  private socket: WebSocketLike | null = null;
  private readonly channels = new Map<string, RealtimeChannel>();
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  /** Set while the session has ended: nothing is subscribed until `resume`. */
  private ended = false;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private failures = 0;
  private awaitingPong = false;

  constructor(private readonly options: RealtimeOptions) {}

  channel(topic: string): RealtimeChannel {
    return new RealtimeChannel(topic, this);
  }

  removeChannel(channel: RealtimeChannel): void {
    this.leave(channel);
  }

  join(channel: RealtimeChannel): void {
    const previous = this.channels.get(channel.topic);
    if (previous && previous !== channel) this.leave(previous);
    this.channels.set(channel.topic, channel);
    if (this.socket?.readyState === OPEN) void this.sendSubscribe(channel);
    else this.connect();
  }

  leave(channel: RealtimeChannel): void {
    if (this.channels.get(channel.topic) !== channel) return;
    this.channels.delete(channel.topic);
    this.transmit({ type: 'unsubscribe', topic: channel.topic });
    channel.joined = false;
    channel.statusListener?.('CLOSED');
    if (this.channels.size === 0) this.disconnect();
  }

  /** Passes a refreshed access token to the server. */
  updateAccessToken(token: string | null): void {
    if (token) this.transmit({ type: 'access_token', access_token: token });
  }

  /** The session has ended: subscribe nothing more until `resume`. */
  pause(): void {
    this.ended = true;
    for (const channel of this.channels.values()) channel.joined = false;
  }

  /**
   * The user signed in again: every channel subscribes anew with the new token, and, since
   * changes went unseen meanwhile, its screen reads again once it has.
   */
  resume(): void {
    if (!this.ended) return;
    this.ended = false;
    if (this.socket?.readyState !== OPEN) {
      this.connect();
      return;
    }
    for (const channel of this.channels.values()) void this.sendSubscribe(channel);
  }

  private connect(): void {
    if (this.socket || this.reconnectTimer) return;
    let socket: WebSocketLike;
    try {
      socket = this.options.connect(this.options.url);
    } catch (cause) {
      console.error('Live updates could not connect:', cause);
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      this.failures = 0;
      this.startHeartbeat();
      for (const channel of this.channels.values()) void this.sendSubscribe(channel);
    };
    socket.onmessage = (event) => this.receive(event.data);
    socket.onerror = () => {
      // The close event that follows does the clean-up and the reconnect.
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.stopHeartbeat();
      for (const channel of this.channels.values()) channel.joined = false;
      if (this.channels.size > 0) this.scheduleReconnect();
    };
  }

  private disconnect(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.stopHeartbeat();
    const socket = this.socket;
    this.socket = null;
    socket?.close();
  }

  private scheduleReconnect(): void {
    const wait = BACKOFF_MS[Math.min(this.failures, BACKOFF_MS.length - 1)];
    this.failures += 1;
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.channels.size > 0) this.connect();
    }, wait);
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.awaitingPong = false;
    this.heartbeat = setInterval(() => {
      if (this.awaitingPong) {
        // No answer to the last ping: the connection is dead even if not yet closed.
        this.socket?.close();
        return;
      }
      this.awaitingPong = true;
      this.transmit({ type: 'ping' });
    }, HEARTBEAT_MS);
  }

  private stopHeartbeat(): void {
    if (this.heartbeat) clearInterval(this.heartbeat);
    this.heartbeat = null;
  }

  private async sendSubscribe(channel: RealtimeChannel): Promise<void> {
    if (this.ended) return;
    const token = await this.options.accessToken();
    if (this.ended || this.channels.get(channel.topic) !== channel) return;
    this.transmit({
      type: 'subscribe',
      topic: channel.topic,
      access_token: token,
      changes: channel.changes.map(({ spec }) => ({
        event: spec.event,
        schema: spec.schema ?? 'public',
        table: spec.table,
        ...(spec.filter ? { filter: spec.filter } : {}),
      })),
    });
  }

  private transmit(message: Record<string, unknown>): void {
    if (this.socket?.readyState === OPEN) this.socket.send(JSON.stringify(message));
  }

  // The channels stay as they are: the screens keep what they show until `resume`.
  private sessionEnded(): void {
    if (this.ended) return;
    this.pause();
    this.options.onSessionEnded?.();
  }

  private receive(data: unknown): void {
    let message: Record<string, unknown>;
    try {
      message = JSON.parse(String(data)) as Record<string, unknown>;
    } catch {
      console.error('Live updates: the server sent a frame that is not JSON.');
      return;
    }
    if (message.type === 'pong') {
      this.awaitingPong = false;
      return;
    }
    if (message.type === 'error' && message.message === SESSION_ENDED_MESSAGE) {
      this.sessionEnded();
      return;
    }
    const channel = typeof message.topic === 'string' ? this.channels.get(message.topic) : null;
    if (!channel) return;
    if (message.type === 'subscribed') {
      const rejoined = channel.everJoined;
      channel.joined = true;
      channel.everJoined = true;
      channel.statusListener?.('SUBSCRIBED');
      if (!rejoined) return;
      this.options.onChange?.();
      for (const { callback } of channel.changes) callback(null);
    } else if (message.type === 'error') {
      const text = typeof message.message === 'string' ? message.message : 'subscription refused';
      console.error(`Live updates for "${channel.topic}" failed: ${text}`);
      channel.statusListener?.('CHANNEL_ERROR', text);
    } else if (message.type === 'change') {
      const payload = message as unknown as ChangePayload;
      this.options.onChange?.();
      for (const { spec, callback } of channel.changes) {
        if (spec.table === payload.table && (spec.event === '*' || spec.event === payload.event)) {
          callback(payload);
        }
      }
    }
  }
}
