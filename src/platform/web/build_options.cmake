# Compiler settings for every target of the web build, the tests' included (the root
# CMakeLists.txt includes this file before it adds any folder): Emscripten leaves exceptions
# uncaught by default, and the readers and the texture class catch std::bad_alloc to refuse an
# image that does not fit.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
