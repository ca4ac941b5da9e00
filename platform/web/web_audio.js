// The page's side of the browser's sound output (platform/web/web_audio.cpp):
// an audio context with one audio worklet that plays from the ring of
// samples the program's mixer thread writes in the program's shared memory.
// The worklet runs on the browser's audio thread and reads only that memory:
// it never calls into the program.
mergeInto(LibraryManager.library, {
  // Starts the output; 1 when it is started, 0 when the browser cannot
  // (no audio worklets: the page is not cross-origin isolated, or an old
  // browser). ring: the ring's counters (32-bit: frames written, frames
  // played, render quanta, quanta with sound, quanta the ring ran short of);
  // samples: its 16-bit stereo frames, capacity of them (a power of two).
  orvo_audio_start__proxy: 'sync',
  orvo_audio_start: function(ring, samples, capacity, rate) {
    if (typeof AudioContext === 'undefined' || typeof AudioWorkletNode === 'undefined' ||
        typeof SharedArrayBuffer === 'undefined' || !(HEAP8.buffer instanceof SharedArrayBuffer))
      return 0;
    var context;
    try {
      context = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      err('audio: the browser refused an audio context: ' + e);
      return 0;
    }
    // The processor, on the audio thread. Each render quantum takes the
    // frames the ring has (all it needs, or silence for the rest when the
    // mixer fell behind) and counts what it played.
    var processor = [
      'class OrvoRingPlayer extends AudioWorkletProcessor {',
      '  constructor(options) {',
      '    super();',
      '    const o = options.processorOptions;',
      '    this.counters = new Int32Array(o.memory, o.ring, 5);',
      '    this.samples = new Int16Array(o.memory, o.samples, o.capacity * 2);',
      '    this.mask = o.capacity - 1;',
      '  }',
      '  process(inputs, outputs) {',
      '    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];',
      '    const c = this.counters, s = this.samples;',
      '    const read = Atomics.load(c, 1);',
      '    const take = Math.min((Atomics.load(c, 0) - read) | 0, left.length);',
      '    let sound = 0;',
      '    for (let i = 0; i < take; i++) {',
      '      const at = ((read + i) & this.mask) * 2;',
      '      sound |= s[at] | s[at + 1];',
      '      left[i] = s[at] / 32768;',
      '      right[i] = s[at + 1] / 32768;',
      '    }',
      '    left.fill(0, take);',
      '    right.fill(0, take);',
      '    Atomics.store(c, 1, (read + take) | 0);',
      '    Atomics.add(c, 2, 1);',
      '    if (sound) Atomics.add(c, 3, 1);',
      '    if (take < left.length) Atomics.add(c, 4, 1);',
      '    return true;',
      '  }',
      '}',
      'registerProcessor("orvo-ring-player", OrvoRingPlayer);'
    ].join('\n');
    var url = URL.createObjectURL(new Blob([processor], {type: 'text/javascript'}));
    var counters = new Int32Array(HEAP8.buffer, ring, 5);
    Module.orvoAudioContext = context;
    // What the page played so far: for the player's console and the tests.
    Module.orvoAudio = function() {
      return {state: context.state, quanta: Atomics.load(counters, 2), sounding: Atomics.load(counters, 3),
              short: Atomics.load(counters, 4), written: Atomics.load(counters, 0)};
    };
    context.audioWorklet.addModule(url).then(function() {
      URL.revokeObjectURL(url);
      if (context.state === 'closed')
        return;
      var node = new AudioWorkletNode(context, 'orvo-ring-player', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: {memory: HEAP8.buffer, ring: ring, samples: samples, capacity: capacity}});
      node.connect(context.destination);
    }, function(e) {
      err('audio: the audio worklet did not start: ' + e);
    });
    // A browser starts sound only after the player's gesture: the first
    // click or key resumes a context that was made before it. A hidden tab
    // (the game paused) is silent, and the mixer waits with it.
    var resume = function() {
      if (context.state === 'suspended' && !document.hidden)
        context.resume();
    };
    Module.orvoAudioResume = resume;
    ['mousedown', 'keydown', 'touchend'].forEach(function(name) {
      document.addEventListener(name, resume, true);
    });
    Module.orvoAudioVisibility = function() {
      if (document.hidden) {
        if (context.state === 'running')
          context.suspend();
      } else {
        resume();
      }
    };
    document.addEventListener('visibilitychange', Module.orvoAudioVisibility);
    return 1;
  },

  // Ends the output the start made.
  orvo_audio_stop__proxy: 'sync',
  orvo_audio_stop: function() {
    var context = Module.orvoAudioContext;
    if (!context)
      return;
    ['mousedown', 'keydown', 'touchend'].forEach(function(name) {
      document.removeEventListener(name, Module.orvoAudioResume, true);
    });
    document.removeEventListener('visibilitychange', Module.orvoAudioVisibility);
    // The ring is freed after this: what it counted stays readable.
    var last = Module.orvoAudio();
    last.state = 'closed';
    Module.orvoAudio = function() { return last; };
    Module.orvoAudioContext = null;
    context.close();
  },
});
