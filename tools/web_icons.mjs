// Makes the web page's icons from the game's own 64 x 64 icon (assets/icon.bmp,
// which gen_assets draws): PNGs at whole multiples of it, every pixel a
// sharp block, so the favicon and the installed app's icons are the
// desktop's picture. Only Node's own modules: the page's build needs no npm.
//
//   node web_icons.mjs ICON.bmp OUT_FOLDER SIZE...   (writes icon-SIZE.png)

import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

// An uncompressed 24-bit BMP, as gen_assets writes it, as rows of RGB.
function readBmp(path) {
  const b = readFileSync(path);
  if (b.length < 54 || b.toString('latin1', 0, 2) !== 'BM') throw new Error(`${path}: not a BMP picture`);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22);
  if (b.readUInt16LE(28) !== 24 || b.readUInt32LE(30) !== 0 || width <= 0 || height === 0) {
    throw new Error(`${path}: not an uncompressed 24-bit picture`);
  }
  const rows = Math.abs(height), stride = (width * 3 + 3) & ~3;
  if (offset + stride * rows > b.length) throw new Error(`${path}: cut short`);
  const rgb = Buffer.alloc(width * rows * 3);
  for (let y = 0; y < rows; ++y) {
    const from = offset + (height > 0 ? rows - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      rgb[3 * (y * width + x)] = b[from + 3 * x + 2];
      rgb[3 * (y * width + x) + 1] = b[from + 3 * x + 1];
      rgb[3 * (y * width + x) + 2] = b[from + 3 * x];
    }
  }
  return { width, height: rows, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// The picture `times` as large, as an RGB PNG (no date, so the same
// picture always gives the same bytes).
function scaledPng({ width, height, rgb }, times) {
  const w = width * times, h = height * times;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; ++y) {
    const row = y * (w * 3 + 1);  // filter byte 0: none
    for (let x = 0; x < w; ++x) {
      rgb.copy(raw, row + 1 + 3 * x, 3 * (Math.floor(y / times) * width + Math.floor(x / times)),
               3 * (Math.floor(y / times) * width + Math.floor(x / times)) + 3);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const [icon, folder, ...sizes] = process.argv.slice(2);
if (!icon || !folder || sizes.length === 0) {
  console.error('usage: node web_icons.mjs ICON.bmp OUT_FOLDER SIZE...');
  process.exit(2);
}
try {
  const picture = readBmp(icon);
  for (const size of sizes.map(Number)) {
    if (!Number.isInteger(size) || size <= 0 || size % picture.width !== 0 || picture.width !== picture.height) {
      throw new Error(`${size}: not a whole multiple of the ${picture.width} x ${picture.height} icon`);
    }
    const path = join(folder, `icon-${size}.png`);
    writeFileSync(path + '.part', scaledPng(picture, size / picture.width));
    renameSync(path + '.part', path);
  }
} catch (error) {
  console.error(`web_icons: ${error.message}`);
  process.exit(1);
}
