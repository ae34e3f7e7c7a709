// SPDX-License-Identifier: MIT
// lindra-url's interface over the URL parser of the JavaScript runtime that runs it (node), the
// reference that agreement.py compares ours with: {"input", "base"} JSON lines in, the URL's parts
// or {"failure":true} out, fields in lindra-url's order.
'use strict';
const readline = require('node:readline');

const rl = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
const out = [];
rl.on('line', (line) => {
  if (line.trim() === '') return;
  let answer;
  try {
    const request = JSON.parse(line);
    const url = request.base == null ? new URL(request.input) : new URL(request.input, request.base);
    answer = {
      href: url.href, origin: url.origin, protocol: url.protocol, username: url.username,
      password: url.password, host: url.host, hostname: url.hostname, port: url.port,
      pathname: url.pathname, search: url.search, hash: url.hash,
    };
  } catch (e) {
    answer = { failure: true };
  }
  out.push(JSON.stringify(answer));
});
rl.on('close', () => process.stdout.write(out.length ? out.join('\n') + '\n' : ''));
