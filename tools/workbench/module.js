// The workbench's module as the page and node load it: the WebAssembly made
// from the plugin's sources (workbench.cpp), with the few system calls its C++
// runtime makes answered here, and texts and bytes passed in and out.
//   const module = await WorkbenchModule.load(wasmBytes);
//   module.text('workbench_tables');                   // a function giving back a text
//   module.call('workbench_live_command', module.utf8('combat on'));
'use strict';
const WorkbenchModule = (() => {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  async function load(wasmBytes) {
    let exports = null;
    const heap = () => new Uint8Array(exports.memory.buffer);
    // What the C++ runtime writes to its standard streams (nothing, unless it
    // aborts): kept, for whoever asks, never on the console.
    let written = '';
    const system = {
      fd_write(fd, vectors, count, writtenAt) {
        const view = new DataView(exports.memory.buffer);
        let total = 0;
        for (let at = 0; at < count; ++at) {
          const base = view.getUint32(vectors + at * 8, true);
          const length = view.getUint32(vectors + at * 8 + 4, true);
          written += decoder.decode(heap().subarray(base, base + length));
          total += length;
        }
        view.setUint32(writtenAt, total, true);
        return 0;
      },
      fd_seek() { return 70; },  // ESPIPE: the streams are no files
      fd_close() { return 0; },
      proc_exit(code) { throw new Error('the workbench module ended with ' + code + ': ' + written); },
    };
    const imports = {env: {emscripten_notify_memory_growth() {}}, wasi_snapshot_preview1: system};
    const {instance} = await WebAssembly.instantiate(wasmBytes, imports);
    exports = instance.exports;
    exports._initialize();

    // An argument: a text (UTF-8, also ended with a zero byte) or bytes, held
    // in the module's memory for one call. Each is given as its address and
    // its length; a function that takes a C string takes the address alone.
    const utf8 = (value) => ({bytes: encoder.encode(value)});
    const raw = (value) => ({bytes: value});
    function call(name, ...args) {
      const held = [];
      const values = [];
      try {
        for (const arg of args) {
          if (arg !== null && typeof arg === 'object' && arg.bytes) {
            const at = exports.malloc(arg.bytes.length + 1);
            held.push(at);
            heap().set(arg.bytes, at);
            heap()[at + arg.bytes.length] = 0;
            values.push(at, arg.bytes.length);
          } else if (typeof arg === 'string') {
            const bytes = encoder.encode(arg);
            const at = exports.malloc(bytes.length + 1);
            held.push(at);
            heap().set(bytes, at);
            heap()[at + bytes.length] = 0;
            values.push(at);
          } else {
            values.push(arg);
          }
        }
        return exports[name](...values);
      } finally {
        held.forEach((at) => exports.free(at));
      }
    }
    // The zero-ended text at an address.
    function textAt(at) {
      const bytes = heap();
      let end = at;
      while (bytes[end] !== 0) ++end;
      return decoder.decode(bytes.subarray(at, end));
    }
    const text = (name, ...args) => textAt(call(name, ...args));
    const json = (name, ...args) => JSON.parse(text(name, ...args));
    const bytesAt = (at, length) => heap().slice(at, at + length);
    return {call, text, json, utf8, raw, bytesAt, written: () => written};
  }
  return {load};
})();
if (typeof module !== 'undefined') module.exports = WorkbenchModule;
