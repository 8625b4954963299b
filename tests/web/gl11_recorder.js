// A WebGL 2 context that draws nothing and records the calls made on it, registered with
// Emscripten's GL library as a real one would be, so that the GL 1.1 adapter can be tested under
// node. Each call is kept as a line: its name, its arguments (WebGL objects by label, strings
// quoted) and, for the calls that hand over memory (bufferData, texImage2D), the data after a
// "|" (the buffer's floats, the texture's bytes).
//
// gl11_recorder_open(options) takes a JSON object: "failCompile": "vertex" or "fragment" (that
// shader does not compile), "failLink": true, "log": the info log WebGL then gives,
// "maxTextureSize": GL_MAX_TEXTURE_SIZE (default 8192), "error": one error getError returns.
mergeInto(LibraryManager.library, {
  $gl11Recorder: {
    log: [],
    format: function(value) {
      if (value === null || value === undefined) return 'null';
      if (typeof value === 'object') return value.label;
      if (typeof value === 'string') return JSON.stringify(value);
      return String(value);
    },
    record: function(name, args, data) {
      var line = name;
      for (var i = 0; i < args.length; ++i) line += ' ' + gl11Recorder.format(args[i]);
      if (data) line += ' |' + (data.length ? ' ' + Array.prototype.join.call(data, ' ') : '');
      gl11Recorder.log.push(line);
    },
    counter: 0,  // across contexts: every object's label is unique
    make: function(options) {
      var unpackAlignment = 4, error = options.error || 0;
      var uniforms = ['image', 'transform'];
      // A new object, its creation recorded with its label.
      var object = function(kind, extra) {
        var o = extra || {};
        o.label = kind + (++gl11Recorder.counter);
        gl11Recorder.record('create' + kind[0].toUpperCase() + kind.slice(1), [o]);
        return o;
      };
      var failing = function(shader) {
        return options.failCompile === (shader.type === 0x8B31 ? 'vertex' : 'fragment');
      };
      var gl = {
        createShader: function(type) { return object('shader', {type: type}); },
        createProgram: function() { return object('program'); },
        createBuffer: function() { return object('buffer'); },
        createTexture: function() { return object('texture'); },
        createVertexArray: function() { return object('vertexArray'); },
        getShaderParameter: function(shader, pname) {
          return pname === 0x8B81 /* COMPILE_STATUS */ ? !failing(shader) : 0;
        },
        getShaderInfoLog: function(shader) { return failing(shader) ? options.log : ''; },
        getProgramParameter: function(program, pname) {
          if (pname === 0x8B82 /* LINK_STATUS */) return !options.failLink;
          return pname === 0x8B86 /* ACTIVE_UNIFORMS */ ? uniforms.length : 0;
        },
        getProgramInfoLog: function() { return options.failLink ? options.log : ''; },
        getActiveUniform: function(program, i) {
          return {name: uniforms[i], size: 1, type: [0x8B5E, 0x8B5C][i]};
        },
        getUniformLocation: function(program, name) { return {label: name}; },
        getParameter: function(pname) {
          switch (pname) {
            case 0x1F02: return 'WebGL 2.0 (recording)';
            case 0x0D33: return options.maxTextureSize || 8192;
            default: return 0;
          }
        },
        getError: function() {
          var e = error;
          error = 0;
          return e;
        },
        pixelStorei: function(pname, param) {
          if (pname === 0x0CF5) unpackAlignment = param;
          gl11Recorder.record('pixelStorei', [pname, param]);
        },
        // WebGL 2's form with a source offset, as Emscripten calls it: (target, memory, usage,
        // offset, length).
        // An index buffer's data is kept as its unsigned ints, any other as floats.
        bufferData: function(target, memory, usage, offset, length) {
          var bytes = memory.buffer.slice(offset, offset + length);
          gl11Recorder.record('bufferData', [target, usage],
                              target === 0x8893 ? new Uint32Array(bytes) : new Float32Array(bytes));
        },
        // (location, transpose, memory, offset, length) as Emscripten calls it for WebGL 2.
        uniformMatrix4fv: function(location, transpose, memory, offset, length) {
          var values = offset === undefined ? memory : memory.subarray(offset, offset + length);
          gl11Recorder.record('uniformMatrix4fv', [location, transpose], values);
        },
        texImage2D: function(target, level, internal, width, height, border, format, type,
                             memory, offset) {
          var args = [target, level, internal, width, height, border, format, type];
          if (!memory) return gl11Recorder.record('texImage2D', args, null);
          var channels = format === 0x1908 /* RGBA */ ? 4 : 3;
          var row = Math.ceil(width * channels / unpackAlignment) * unpackAlignment;
          gl11Recorder.record('texImage2D', args,
                              memory.subarray(offset, offset + row * height));
        }
      };
      ['shaderSource', 'compileShader', 'attachShader', 'bindAttribLocation', 'linkProgram',
       'deleteShader', 'deleteProgram', 'useProgram', 'uniform1i', 'bindVertexArray',
       'bindBuffer', 'enableVertexAttribArray', 'vertexAttribPointer', 'drawArrays', 'drawElements',
       'viewport',
       'clear', 'clearColor', 'clearDepth', 'depthFunc', 'enable', 'disable', 'hint',
       'deleteTexture', 'bindTexture', 'texParameteri'].forEach(function(name) {
        gl[name] = function() { gl11Recorder.record(name, arguments, null); };
      });
      return gl;
    }
  },

  gl11_recorder_open__deps: ['$GL', '$gl11Recorder'],
  gl11_recorder_open: function(options) {
    var gl = gl11Recorder.make(JSON.parse(UTF8ToString(options)));
    var handle = GL.registerContext(gl, {majorVersion: 2, minorVersion: 0,
                                         enableExtensionsByDefault: false});
    GL.makeContextCurrent(handle);
    return handle;
  },

  gl11_recorder_use__deps: ['$GL'],
  gl11_recorder_use: function(handle) {
    GL.makeContextCurrent(handle);
  },

  gl11_recorder_close__deps: ['$GL'],
  gl11_recorder_close: function(handle) {
    GL.makeContextCurrent(0);
    GL.deleteContext(handle);
  },

  // The calls recorded since the last take, a line each, in memory the caller frees.
  gl11_recorder_take__deps: ['$gl11Recorder', '$stringToNewUTF8'],
  gl11_recorder_take: function() {
    var text = gl11Recorder.log.join('\n');
    gl11Recorder.log = [];
    return stringToNewUTF8(text);
  }
});
