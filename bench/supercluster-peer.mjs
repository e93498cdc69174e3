// Loads the benchmark's points into supercluster and prints, for each load, its time in
// milliseconds and the memory that the index holds, so that the C++ benchmark can compare
// against it in the same run.
// Usage: node --expose-gc supercluster-peer.mjs POINTS_FILE REPEATS
// POINTS_FILE holds little-endian float64 pairs: longitude, latitude.
import { readFileSync } from 'node:fs';
import Supercluster from 'supercluster';

const [file, repeatsText] = process.argv.slice(2);
const bytes = readFileSync(file);
const values = new Float64Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 8);
const features = [];
for (let i = 0; i + 1 < values.length; i += 2) {
    features.push({
        type: 'Feature',
        properties: null,
        geometry: { type: 'Point', coordinates: [values[i], values[i + 1]] },
    });
}

const heldBytes = () => {
    const usage = process.memoryUsage();
    return usage.heapUsed + usage.arrayBuffers;
};

const repeats = Number(repeatsText ?? 5);
for (let run = 0; run < repeats; run++) {
    globalThis.gc?.();
    const before = heldBytes();
    const start = process.hrtime.bigint();
    let index = new Supercluster().load(features);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    globalThis.gc?.();
    const held = heldBytes() - before;
    if (index.getClusters([-180, -85, 180, 85], 0).length === 0) throw new Error('empty index');
    index = null;
    console.log(`load_ms ${elapsed} held_bytes ${held} points ${features.length}`);
}
