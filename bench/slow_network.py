"""A slower network in user space, and the server's side of a start-up as a timeline.

`DelayProxy` stands between the candidates and the test server: every chunk waits a one-way delay
in each direction, and a new connection waits a round trip before its first byte goes on (the
handshake a real link costs before a byte can flow), so no kernel module (netem) is needed.
`ServerLog` records when the server accepts each connection, finishes each TLS handshake and reads
each request.
"""

import asyncio
import socket
import threading
import time
import urllib.parse


class DelayProxy:
    def __init__(self, listen_port, upstream_port, one_way_s, log):
        self.upstream_port = upstream_port
        self.one_way = one_way_s
        self.log = log
        self.loop = asyncio.new_event_loop()
        started = threading.Event()

        def run():
            asyncio.set_event_loop(self.loop)
            self.server = self.loop.run_until_complete(
                asyncio.start_server(self.relay, "127.0.0.1", listen_port, reuse_address=True))
            started.set()
            self.loop.run_forever()

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()
        if not started.wait(10):
            raise RuntimeError(f"the delay proxy did not start on port {listen_port}")

    async def relay(self, client_reader, client_writer):
        self.log.add("connection opened (proxy)")
        writers = [client_writer]
        try:
            await asyncio.sleep(2 * self.one_way)
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.upstream_port)
            writers.append(server_writer)
            await asyncio.gather(self.pump(client_reader, server_writer), self.pump(server_reader, client_writer),
                                 return_exceptions=True)
        except (OSError, asyncio.CancelledError):
            pass  # the server or the proxy went: the connection ends with it
        for writer in writers:
            writer.close()

    async def pump(self, reader, writer):
        """Copies `reader` to `writer`, each chunk `one_way` later than it came, in order."""
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, data = await queue.get()
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        delivering = asyncio.ensure_future(deliver())
        try:
            while True:
                data = await reader.read(65536)
                queue.put_nowait((self.loop.time() + self.one_way, data or None))
                if not data:
                    break
        except OSError:
            queue.put_nowait((self.loop.time(), None))
        await delivering

    def close(self):
        async def shut():
            self.server.close()
            relays = [task for task in asyncio.all_tasks() if task is not asyncio.current_task()]
            for task in relays:
                task.cancel()
            await asyncio.gather(*relays, return_exceptions=True)

        asyncio.run_coroutine_threadsafe(shut(), self.loop).result(10)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


class ServerLog:
    """Events on the server's side, each with the monotonic clock."""

    def __init__(self):
        self.events = []
        self.lock = threading.Lock()

    def add(self, what, at=None):
        with self.lock:
            self.events.append((time.monotonic() if at is None else at, what))

    def between(self, start, end):
        with self.lock:
            return sorted((t - start, what) for t, what in self.events if start <= t <= end)

    def watch(self, server):
        """Logs `server`'s (an LmsServer) accepts and TLS handshakes as they happen, and its requests."""
        httpd = server.httpd
        listening = httpd.socket
        context = getattr(listening, "context", None)

        def get_request():
            raw, address = socket.socket.accept(listening)
            self.add("connection accepted")
            if context is None:
                return raw, address
            connection = context.wrap_socket(raw, server_side=True, do_handshake_on_connect=False)
            try:
                connection.do_handshake()
            except OSError:
                connection.close()
                raise
            self.add("TLS handshake done")
            return connection, address

        httpd.get_request = get_request
        self.server = server

    def requests_between(self, start, end):
        return sorted((stamp - start, f"{method} {urllib.parse.urlsplit(path).path} read")
                      for method, path, _headers, stamp in self.server.requests if start <= stamp <= end)
