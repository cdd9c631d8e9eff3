// The music's way out in the browser: an audio worklet on the audio
// thread plays the blocks the page renders and sends it, in order, and
// says at which frame of the audio context each block began to play, and
// how many frames of silence it has had to play so far for want of one.
// While it has none it asks for more every few quanta: the page may have
// missed its own turns to send them.
"use strict";

class BrovanelMusic extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];   // {frame: the stream frame it starts with, left, right}
    this.block = null;
    this.offset = 0;
    this.closed = false;
    this.starved = 0;
    this.started = false;
    this.hungry = 0;
    this.port.onmessage = (event) => {
      if (event.data === "close")
        this.closed = true;
      else
        this.blocks.push(event.data);
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    let i = 0;
    while (i < left.length) {
      if (!this.block) {
        this.block = this.blocks.shift() || null;
        this.offset = 0;
        if (!this.block) {
          if (this.started) {
            this.starved += left.length - i;
            if (this.hungry++ % 4 === 0)
              this.port.postMessage({starved: this.starved});
          }
          break;
        }
        this.hungry = 0;
        this.started = true;
        this.port.postMessage({frame: this.block.frame, frames: this.block.left.length, at: currentFrame + i,
                               starved: this.starved});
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
