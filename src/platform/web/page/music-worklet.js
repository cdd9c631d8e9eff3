// The music's way out in the browser: an audio worklet on the audio
// thread plays, in order, the blocks the page's music worker renders and
// sends it on a port of their own (given by the page in its first
// message), so that neither waits for the page's thread. It tells the
// worker as each block begins (the worker keeps its lead), and the page at
// which frame of the audio context each block began to play, and how many
// frames of silence it has had to play so far for want of one (in all,
// and from a second after the first block on).
"use strict";

// The music waits to start until this much is in.
const startFrames = 4096;

class BrovanelMusic extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];   // {frame: the stream frame it starts with, left, right}
    this.block = null;
    this.offset = 0;
    this.closed = false;
    this.source = null;
    this.firstFrame = -1;   // the context frame the first block began at
    this.starved = 0;
    this.starvedLate = 0;
    this.hungry = 0;
    this.queued = 0;    // frames in this.blocks
    this.port.onmessage = (event) => {
      if (event.data === "close") {
        this.closed = true;
        if (this.source)
          this.source.close();
      } else if (event.data.port) {
        this.source = event.data.port;
        this.source.onmessage = (block) => {
          this.blocks.push(block.data);
          this.queued += block.data.left.length;
        };
      }
    };
  }

  report(extra) {
    this.port.postMessage(Object.assign({starved: this.starved, starvedLate: this.starvedLate}, extra));
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    let i = 0;
    while (i < left.length) {
      if (!this.block) {
        // The music starts once a few blocks are in: the worker sends the
        // first of them one after another.
        if (this.firstFrame < 0 && this.queued < startFrames)
          break;
        this.block = this.blocks.shift() || null;
        this.offset = 0;
        if (this.block)
          this.queued -= this.block.left.length;
        if (!this.block) {
          if (this.firstFrame >= 0) {
            this.starved += left.length - i;
            if (currentFrame - this.firstFrame > sampleRate)
              this.starvedLate += left.length - i;
            if (this.hungry++ % 32 === 0)
              this.report({});
          }
          break;
        }
        this.hungry = 0;
        if (this.firstFrame < 0)
          this.firstFrame = currentFrame + i;
        this.source.postMessage({played: this.block.frame + this.block.left.length});
        this.report({frame: this.block.frame, frames: this.block.left.length, at: currentFrame + i});
      }
      const n = Math.min(left.length - i, this.block.left.length - this.offset);
      left.set(this.block.left.subarray(this.offset, this.offset + n), i);
      right.set(this.block.right.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset >= this.block.left.length)
        this.block = null;
    }
    left.fill(0, i);
    right.fill(0, i);
    return !this.closed;
  }
}

registerProcessor("brovanel-music", BrovanelMusic);
