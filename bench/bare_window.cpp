// The smallest program that does what the demo's window needs: an SDL GL window of the same
// size, cleared and presented for 120 frames. Prints its peak resident memory in KiB, the
// reference for the demo's own; with an argument SECONDS it then goes on presenting frames for
// that long, so that its mappings can be compared with the demo's while both run.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 312,
                                     213, SDL_WINDOW_OPENGL);
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    for (int i = 0; i < 120; ++i) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
    }
    char line[256];
    long peak = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) std::sscanf(line + 6, "%ld", &peak);
        }
        std::fclose(f);
    }
    std::printf("%ld\n", peak);
    std::fflush(stdout);
    const Uint32 hold = argc > 1 ? static_cast<Uint32>(std::atoi(argv[1]) * 1000) : 0;
    for (const Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < hold;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
    }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
