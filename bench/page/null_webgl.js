// A WebGL 2 context that does nothing, registered with Emscripten's GL library as a real one
// would be: the GL 1.1 adapter's own time under node is then all that is measured, its calls into
// Emscripten's GL functions included and the browser's GL left out.
mergeInto(LibraryManager.library, {
  null_webgl_open__deps: ['$GL'],
  null_webgl_open: function() {
    var counter = 0;
    var object = function() { return {label: ++counter}; };
    var nothing = function() {};
    var uniforms = ['image', 'textured', 'transform'];
    var gl = {
      createShader: object, createProgram: object, createBuffer: object,
      createTexture: object, createVertexArray: object,
      getShaderParameter: function() { return true; },
      getProgramParameter: function(program, pname) {
        return pname === 0x8B86 /* ACTIVE_UNIFORMS */ ? uniforms.length : true;
      },
      getShaderInfoLog: function() { return ''; },
      getProgramInfoLog: function() { return ''; },
      getActiveUniform: function(program, i) {
        return {name: uniforms[i], size: 1, type: [0x8B5E, 0x8B56, 0x8B5C][i]};
      },
      getUniformLocation: function(program, name) { return {label: name}; },
      getParameter: function(pname) {
        return pname === 0x1F02 ? 'WebGL 2.0 (nothing)' : pname === 0x0D33 ? 8192 : 0;
      },
      getError: function() { return 0; },
    };
    ['shaderSource', 'compileShader', 'attachShader', 'bindAttribLocation', 'linkProgram',
     'deleteShader', 'deleteProgram', 'useProgram', 'uniform1i', 'bindVertexArray', 'bindBuffer',
     'enableVertexAttribArray', 'vertexAttribPointer', 'drawArrays', 'drawElements',
     'uniformMatrix4fv', 'viewport', 'clear',
     'clearColor', 'clearDepth', 'depthFunc', 'enable', 'disable', 'hint', 'deleteTexture',
     'bindTexture', 'texParameteri', 'pixelStorei', 'bufferData', 'texImage2D'
    ].forEach(function(name) { gl[name] = nothing; });
    var handle = GL.registerContext(gl, {majorVersion: 2, minorVersion: 0,
                                         enableExtensionsByDefault: false});
    GL.makeContextCurrent(handle);
    return handle;
  },
});
