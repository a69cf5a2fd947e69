// Reads a WARC file with warcio and prints one JSON line per record: what
// warcio found in it, whether its digests verify (SHA-1 of the block and of
// the payload as warcio hands them over, in base32), and where it begins.
// The payload of each response record is written to DUMP_DIR/<index>, and
// for one with a Content-Encoding, the content as warcio decodes it (as a
// replay tool shows it) to DUMP_DIR/<index>.content.
//   node read_warc.mjs FILE.warc.gz DUMP_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import base32Encode from 'base32-encode';
import { WARCParser } from 'warcio';

const [file, dump] = process.argv.slice(2);

function digest(bytes) {
  return 'sha1:' + base32Encode(crypto.createHash('sha1').update(bytes).digest(), 'RFC4648');
}

// The blocks whole, as the WARC headers count them.
const blocks = [];
for await (const record of new WARCParser(fs.createReadStream(file), { parseHttp: false })) {
  const block = await record.readFully(false);
  blocks.push({ length: block.length, digest: digest(block) });
}

// The contents, decoded as their Content-Encoding says.
const contents = [];
for await (const record of new WARCParser(fs.createReadStream(file))) {
  const encoded = record.warcType === 'response' && record.httpHeaders?.headers.get('content-encoding');
  contents.push(encoded ? await record.readFully(true) : null);
}

const parser = new WARCParser(fs.createReadStream(file));
let index = 0;
for await (const record of parser) {
  const offset = parser.offset;
  const payload = await record.readFully(false);
  const http = record.httpHeaders;
  const line = {
    index,
    offset,
    type: record.warcType,
    id: record.warcHeader('WARC-Record-ID'),
    date: record.warcDate,
    target: record.warcTargetURI ?? null,
    concurrentTo: record.warcHeader('WARC-Concurrent-To') ?? null,
    warcinfoId: record.warcHeader('WARC-Warcinfo-ID') ?? null,
    contentLength: record.warcContentLength,
    blockLength: blocks[index].length,
    blockDigestOk: record.warcBlockDigest === blocks[index].digest,
    payloadDigestOk: record.warcPayloadDigest ? record.warcPayloadDigest === digest(payload) : null,
    status: http?.statusCode ?? null,
    method: http?.method ?? null,
    headers: http ? Object.fromEntries(http.headers) : null,
  };
  if (record.warcType === 'warcinfo') line.info = new TextDecoder().decode(payload);
  if (record.warcType === 'response') fs.writeFileSync(path.join(dump, String(index)), payload);
  if (contents[index]) fs.writeFileSync(path.join(dump, String(index) + '.content'), contents[index]);
  console.log(JSON.stringify(line));
  ++index;
}
