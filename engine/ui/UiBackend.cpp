/*
 * Turns the recorded GUI textures, the canvas draw list and the notices into Dear ImGui geometry
 * and renders it with OpenGL. One static state, reached through st(), holds the fonts, the
 * open-frame flag and the revisions of uploaded textures; until init sets ready in it, nothing is
 * drawn. A frame goes from beginFrame to render or drawFullScreen, which open one themselves if
 * needed and close it through finish. Later drawing covers earlier, so canvas items lie over GUI
 * textures and notices over both.
 */
#include "engine/ui/UiBackend.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif
#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Notice.h"
#include "engine/ui/UiSystem.h"
#include "imgui.h"
#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"

namespace tc {
namespace {

// Kept as one value so that shutdown can put everything back to its start by assigning a fresh
// one.
struct BackendState {
    bool ready = false, frameBegun = false;
    int displayW = 0, displayH = 0;  // 0: as SDL reports the window
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    // Textures this backend uploaded, with the pixel revision uploaded.
    std::unordered_map<const Texture*, uint32_t> revisions;
};
BackendState& st() {
    static BackendState s;
    return s;
}

ImTextureID texId(uint32_t gl) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)); }
ImU32 col(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
ImVec2 v(Vec2 p) { return ImVec2(p.x, p.y); }

ImFont* loadFont(const char* file) {
    const char* folders[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"};
    for (const char* f : folders) {
        std::string path = std::string(f) + file;
        // The error_code form reports an unreadable folder as "not a file" instead of throwing.
        std::error_code ec;
        // Checked first because ImGui asserts on a font file it cannot open. Glyphs are baked at
        // 48 pixels and scaled when drawn.
        if (std::filesystem::is_regular_file(path, ec))
            return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), 48.0f);
    }
    return nullptr;
}

// A triangle fan about points[0], with a texture or the atlas's white pixel.
void fan(ImDrawList* dl, const UiDrawItem& item) {
    const int n = int(item.points.size());
    if (n < 3) return;
    // Stays 0 when there is no texture or it has no pixels; the shape is then filled with its
    // plain colour through the atlas's white pixel.
    uint32_t tex = item.texture ? UiBackend::textureFor(*item.texture) : 0;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    if (tex) dl->PushTextureID(texId(tex));
    // Must match exactly what is written below: a fan of 6 points has 4 triangles, so 12 indices
    // and 6 vertices.
    dl->PrimReserve((n - 2) * 3, n);
    // Read after the reservation, which may begin a new index range, and before the vertex writes,
    // which each advance it.
    const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
    const ImU32 c = col(item.color);
    for (int i = 0; i < n; ++i) {
        ImVec2 uv = tex && i < int(item.uvs.size()) ? v(item.uvs[i]) : white;
        dl->PrimWriteVtx(v(item.points[i]), uv, c);
    }
    // Four points give the triangles 0-1-2 and 0-2-3.
    for (int i = 1; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(ImDrawIdx(base + i));
        dl->PrimWriteIdx(ImDrawIdx(base + i + 1));
    }
    if (tex) dl->PopTextureID();
}

// Wrapped at the box's width, aligned in it, centred vertically.
void text(ImDrawList* dl, const UiDrawItem& item) {
    ImFont* font = item.bold && st().bold ? st().bold : (st().regular ? st().regular : ImGui::GetFont());
    if (!font || item.fontSize <= 0) return;
    // The box is the upright bound of the rectangle's screen corners, so the text of a turned
    // element stays level. There must be at least one point.
    Vec2 lo = item.points[0], hi = item.points[0];
    for (Vec2 p : item.points) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const float width = std::max(1.0f, hi.x - lo.x), size = item.fontSize;
    // Word wrapping wants the scale relative to the baked size: 24 over a font baked at 48 is 0.5.
    const float scale = size / font->FontSize;
    struct Line {
        const char *b, *e;
    };
    // The lines point into item.text rather than copying it, so the item must stay unchanged until
    // they are drawn.
    std::vector<Line> lines;
    const char* s = item.text.c_str();
    const char* end = s + item.text.size();
    while (s < end) {
        const char* nl = static_cast<const char*>(std::memchr(s, '\n', size_t(end - s)));
        const char* lineEnd = nl ? nl : end;
        const char* cut = font->CalcWordWrapPositionA(scale, s, lineEnd, width);
        // When not even one character fits, the wrap returns its start; taking one byte keeps the
        // loop moving. On a blank line lineEnd equals s, so an empty line is stored.
        if (cut == s) cut = std::min(lineEnd, s + 1);
        lines.push_back({s, cut});
        s = cut;
        while (s < lineEnd && *s == ' ') ++s;
        // The newline is stepped over only once its paragraph is used up: "a", two newlines and
        // "b" give three lines, the middle one empty.
        if (s == lineEnd && nl) ++s;
    }
    const float lineH = size * 1.15f;
    // Three lines at size 20 are 69 high, so in a box from y 100 to 200 the first starts at 115.5.
    float y = (lo.y + hi.y) * 0.5f - lineH * float(lines.size()) * 0.5f;
    // The clip reaches one font size past the box on each side, which leaves room for glyphs that
    // overhang it slightly.
    dl->PushClipRect(v(lo - Vec2(size, size)), v(hi + Vec2(size, size)), true);
    for (auto& l : lines) {
        const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0, l.b, l.e);
        float x = lo.x;
        if (item.alignment == 1) x = (lo.x + hi.x - sz.x) * 0.5f;
        if (item.alignment == 2) x = hi.x - sz.x;
        dl->AddText(font, size, ImVec2(x, y + (lineH - size) * 0.5f), col(item.color), l.b, l.e);
        y += lineH;
    }
    dl->PopClipRect();
}

void guiPass(ImDrawList* dl) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (const GuiCommand& c : Gui::commands()) {
        // Only texture commands are drawn in this pass; other kinds are passed over.
        if (c.kind != GuiCommand::Texture) continue;
        dl->PushClipRect(ImVec2(c.clip.x, c.clip.y), ImVec2(c.clip.x + c.clip.width, c.clip.y + c.clip.height), true);
        uint32_t tex = c.texture ? UiBackend::textureFor(*c.texture) : 0;
        if (tex)
            dl->AddImageQuad(texId(tex), v(c.corners[0]), v(c.corners[1]), v(c.corners[2]), v(c.corners[3]),
                             ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), col(c.tint));
        else
            dl->AddImageQuad(ImGui::GetIO().Fonts->TexID, v(c.corners[0]), v(c.corners[1]), v(c.corners[2]),
                             v(c.corners[3]), white, white, white, white, col(c.tint));
        dl->PopClipRect();
    }
}

// Notices: stacked dark boxes at the top centre, above everything else.
void notices(ImDrawList* dl) {
    if (Notice::messages().empty()) return;
    ImFont* font = st().regular ? st().regular : ImGui::GetFont();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // A 1080-pixel screen gives size 30; at 480 the lower limit of 14 holds.
    const float size = std::max(14.0f, screen.y / 36.0f), pad = size * 0.5f;
    const float wrap = std::max(100.0f, screen.x * 0.8f - 2 * pad);
    float y = pad;
    for (const Notice::Message& m : Notice::messages()) {
        const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, wrap, m.text.c_str());
        const float x = (screen.x - sz.x) * 0.5f;
        // Fades out over its last second.
        const float a = float(std::clamp(m.remaining, 0.0, 1.0));
        dl->AddRectFilled(ImVec2(x - pad, y), ImVec2(x + sz.x + pad, y + sz.y + pad), IM_COL32(20, 20, 24, int(220 * a)),
                          pad * 0.5f);
        dl->AddText(font, size, ImVec2(x, y + pad * 0.5f), IM_COL32(255, 236, 160, int(255 * a)), m.text.c_str(),
                    nullptr, wrap);
        // The box is the text height plus one pad, so half a pad is left as the gap to the next.
        y += sz.y + pad * 1.5f;
    }
}

void finish() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Lets the next beginFrame open a new frame; while this is set it returns at once.
    st().frameBegun = false;
}

}  // namespace

bool UiBackend::init(SDL_Window* window, void* glContext) {
    auto& s = st();
    if (s.ready) return true;
    if (!window || !glContext) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of ImGui's own is saved
    io.LogFilename = nullptr;
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // The shader version has to suit the context's profile, since an OpenGL ES context does not
    // take desktop GLSL.
    const char* glsl = profile == SDL_GL_CONTEXT_PROFILE_ES ? "#version 300 es" : "#version 330 core";
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init(glsl)) {
        Log::write("the user interface could not start its drawing");
        ImGui::DestroyContext();
        return false;
    }
    s.regular = loadFont("DejaVuSans.ttf");
    s.bold = loadFont("DejaVuSans-Bold.ttf");
    if (!s.regular) Log::write("DejaVu Sans not found: texts use the built-in font");
    s.ready = true;
    return true;
}

bool UiBackend::ready() { return st().ready; }

void UiBackend::beginFrame() {
    auto& s = st();
    // The flag lets render and drawFullScreen call this whether or not the loop already has; ImGui
    // does not accept a second NewFrame before the first is ended.
    if (!s.ready || s.frameBegun) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Must come after the SDL NewFrame, which writes DisplaySize itself, and before
    // ImGui::NewFrame, which reads it.
    if (s.displayW > 0 && s.displayH > 0) {
        // SDL's window size can differ from the buffer drawn into (a full-screen request
        // no window manager carried out), and the game's own coordinates are pixels.
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(s.displayW), float(s.displayH));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    ImGui::NewFrame();
    s.frameBegun = true;
}

void UiBackend::setDisplaySize(int width, int height) {
    // Negative sizes become 0, and if either side is 0 SDL's figures are used.
    st().displayW = std::max(0, width);
    st().displayH = std::max(0, height);
}

void UiBackend::render() {
    auto& s = st();
    if (!s.ready) return;
    beginFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    guiPass(dl);
    for (const UiDrawItem& item : UiSystem::drawList()) {
        if (item.kind == UiDrawItem::Shape)
            fan(dl, item);
        else
            text(dl, item);
    }
    notices(dl);
    finish();
}

void UiBackend::drawFullScreen(uint32_t glTexture, int width, int height) {
    if (!st().ready) return;
    beginFrame();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Black goes down first and shows as the bars; without a picture it is the whole frame.
    dl->AddRectFilled(ImVec2(0, 0), screen, IM_COL32(0, 0, 0, 255));
    if (glTexture && width > 0 && height > 0) {
        // The smaller ratio fits both sides: 1920 x 1080 on a 1280 x 1024 screen becomes 1280 x
        // 720, with bars of 152 above and below.
        const float k = std::min(screen.x / float(width), screen.y / float(height));
        const ImVec2 size(float(width) * k, float(height) * k);
        const ImVec2 at((screen.x - size.x) * 0.5f, (screen.y - size.y) * 0.5f);
        dl->AddImage(texId(glTexture), at, ImVec2(at.x + size.x, at.y + size.y));
    }
    finish();
}

uint32_t UiBackend::uploadRgba(uint32_t glTexture, int width, int height, const uint8_t* rgba) {
    // With nothing to upload the given name comes back unchanged, so a caller can store the result
    // either way.
    if (!st().ready || width <= 0 || height <= 0 || !rgba) return glTexture;
    GLuint t = glTexture;
    if (!t) glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

uint32_t UiBackend::textureFor(Texture& texture) {
    auto& s = st();
    if (!s.ready) return texture.gpuHandle;
    auto it = s.revisions.find(&texture);
    // One the renderer uploaded is the renderer's to keep current.
    if (texture.gpuHandle && it == s.revisions.end()) return texture.gpuHandle;
    if (it != s.revisions.end() && it->second == texture.revision && texture.gpuHandle) return texture.gpuHandle;
    // Four bytes per pixel are needed, so 64 x 32 takes 8192; fewer would make the upload read
    // past the end.
    if (texture.pixels.size() < size_t(texture.width) * size_t(texture.height) * 4 || texture.width <= 0) return 0;
    texture.gpuHandle = uploadRgba(texture.gpuHandle, texture.width, texture.height, texture.pixels.data());
    // Besides the revision, this entry marks the texture as uploaded here. Without it the next
    // call would take the handle for the renderer's and never refresh it.
    s.revisions[&texture] = texture.revision;
    return texture.gpuHandle;
}

void UiBackend::shutdown() {
    auto& s = st();
    if (!s.ready) return;
    // ImGui wants an open frame ended before its context goes, and both backends must shut down
    // while that context still exists.
    if (s.frameBegun) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    // Clears the fonts, which died with the context, and also the display size, which must be set
    // again after a new init.
    s = BackendState{};
}

}  // namespace tc
