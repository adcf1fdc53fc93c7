#pragma once
// The software rasteriser makes the machine code for a program the first time a draw
// uses it in a given state (blending, depth, textures, the shadow map's target), on the
// game's own thread: a level's first frame paid about 200 ms for that alone. Drawing a
// small scene with every kind of material once, while the menu is up, makes that code
// before a level needs it.
namespace tc {

class Renderer;
class Scene;

// Draws the warm-up scene into the framebuffer bound now (the next frame draws over it;
// nothing is shown). The scene settings in use are kept.
void warmUpRenderer(Renderer& renderer, int width, int height);

// The scene it draws (without its sky, which is a scene setting): every kind of
// material near the camera (on the shadow maps) and far off them, and a second, small
// view that keeps an object in sight behind one box of each solid kind, so the
// thinned-out variants of those programs are made too.
void makeWarmUpScene(Scene& scene);

}  // namespace tc
