/*
 * Opens windows through SDL, draws shapes, text and pictures into them with a software renderer,
 * and offers helpers for displays, the pointer, events, BMP files and a question box. A Canvas
 * owns one Impl, which holds the window, its renderer and one cached picture texture and frees
 * them in its destructor. What is drawn reaches the screen with Present. Text goes through one
 * font cache shared by the canvases, which count as its users. An event watch marks an Impl as
 * exposed, and TakeExposed reads and clears that mark.
 */
#include "host/canvas/canvas.h"
#include "host/canvas/picture_size.h"
#include "host/window/video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#ifndef QL_CANVAS_FONT_FOLDER
// Can be set by the build. It has to be a string literal without a final slash, as the file names
// are joined on by literal concatenation.
#define QL_CANVAS_FONT_FOLDER "/usr/share/fonts/truetype/dejavu"
#endif

namespace host::canvas {
namespace {

// One typeface for every text; fonts are opened once per size and style and
// kept while any canvas lives.
class Fonts
{
public:
    static Fonts& Get()
    {
        static Fonts fonts;
        return fonts;
    }

    // An Impl with a window counts as one user: the creating functions call this as soon as the
    // window exists, and ~Impl calls RemoveUser on the same condition.
    void AddUser()
    {
        if (m_users++ == 0 && !TTF_WasInit())
            m_ready = TTF_Init() == 0;
    }

    void RemoveUser()
    {
        if (m_users == 0 || --m_users > 0)
            return;
        // Open fonts have to be closed while the library still runs, so before TTF_Quit.
        for (auto& entry : m_open)
            if (entry.second)
                TTF_CloseFont(entry.second);
        m_open.clear();
        if (m_ready)
            TTF_Quit();
        m_ready = false;
    }

    // The cache owns the font; callers must not close it. Null means that no text can be set,
    // because m_ready is unset or the file did not open. Sizes below 4 share the entry of size 4.
    TTF_Font* Font(int pixelSize, FontStyle style)
    {
        if (!m_ready)
            return nullptr;
        if (pixelSize < 4)
            pixelSize = 4;
        const auto key = std::make_pair(pixelSize, style);
        auto found = m_open.find(key);
        if (found != m_open.end())
            return found->second;
        const char* file = style == FontStyle::kBold ? QL_CANVAS_FONT_FOLDER "/DejaVuSans-Bold.ttf"
                                                     : QL_CANVAS_FONT_FOLDER "/DejaVuSans.ttf";
        TTF_Font* font = TTF_OpenFont(file, pixelSize);
        if (font)
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        else
            SDL_Log("cannot open the font %s: %s", file, TTF_GetError());
        // A failure is stored too, as null, so a missing file is tried and logged once per size
        // and style until the last user clears the cache.
        m_open[key] = font;
        return font;
    }

private:
    int m_users = 0;
    bool m_ready = false;
    std::map<std::pair<int, FontStyle>, TTF_Font*> m_open;
};

SDL_Color Sdl(Color color)
{
    return SDL_Color{color.r, color.g, color.b, color.a};
}

SDL_Rect Sdl(const Rect& rect)
{
    return SDL_Rect{rect.x, rect.y, rect.width, rect.height};
}

// Takes over loaded and frees it on success and failure alike. The picture is touched only once
// the conversion has worked; its rows are R, G, B, A bytes without padding.
bool FromSurface(SDL_Surface* loaded, Picture& picture, std::string* error)
{
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    picture.width = rgba->w;
    picture.height = rgba->h;
    picture.rgba.resize(size_t(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Row by row, because the surface's pitch may be larger than width * 4.
    for (int row = 0; row < rgba->h; ++row)
        SDL_memcpy(&picture.rgba[size_t(row) * rgba->w * 4],
                   static_cast<uint8_t*>(rgba->pixels) + row * rgba->pitch, size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

// Builds the value from the last byte down: the bytes 0x36 0x01 give 0x01, then 0x0136 = 310. The
// caller makes sure that at + size lies inside bytes and that size is at most 4. The unsigned cast
// keeps a byte above 0x7F from being sign-extended over the others.
uint32_t LittleEndian(const std::string& bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The size the header of a BMP declares, read as the decoder will read it:
// 16-bit sides in the old 12-byte header, 32-bit signed ones (a negative
// height for rows top first) in the later ones. False, saying why, when the
// bytes end before the sides: the decoder would take the missing bytes for
// zeros and still allocate by what it read.
bool BmpSize(const std::string& bytes, uint64_t& width, uint64_t& height, std::string* error)
{
    // The header's own length stands at byte 14, so 18 bytes are needed to read it. The sides
    // start at 18 and end at 22 in the old header, at 26 in the later ones.
    const bool core = bytes.size() >= 18 && LittleEndian(bytes, 14, 4) == 12;
    if (bytes.size() < (core ? 22u : 26u)) {
        if (error)
            *error =
                "the picture's header ends after " + std::to_string(bytes.size()) + " bytes, before its size";
        return false;
    }
    if (core) {
        width = LittleEndian(bytes, 18, 2);
        height = LittleEndian(bytes, 20, 2);
    } else {
        // Widened before the sign is dropped: -480 becomes 480, and even -2147483648 has a
        // positive counterpart in 64 bits.
        width = uint64_t(std::llabs(int32_t(LittleEndian(bytes, 18, 4))));
        height = uint64_t(std::llabs(int32_t(LittleEndian(bytes, 22, 4))));
    }
    return true;
}

} // namespace

bool DecodeBmp(const std::string& bytes, Picture& picture, std::string* error)
{
    // SDL allocates the surface by the header before it reads a pixel; what
    // is not a BMP at all it refuses by its first bytes.
    if (bytes.compare(0, 2, "BM") == 0) {
        uint64_t width = 0, height = 0;
        if (!BmpSize(bytes, width, height, error) || !PictureSizeAllowed(width, height, bytes.size(), error))
            return false;
    }
    // The stream reads bytes in place, so they must outlive it; the 1 has SDL_LoadBMP_RW close the
    // stream, on failure as well.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* loaded = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!loaded) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    return FromSurface(loaded, picture, error);
}

std::vector<Rect> Displays()
{
    std::vector<Rect> displays;
    const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return displays;
}

double DisplayDpi(int display)
{
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) != 0)
        return 0;
    return horizontal > 0 ? horizontal : 0;
}

bool CurrentMode(int display, Mode& mode)
{
    SDL_DisplayMode current;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(display, &current) != 0)
        return false;
    mode = {current.w, current.h, current.refresh_rate};
    return true;
}

void GlobalPointer(int& x, int& y)
{
    SDL_GetGlobalMouseState(&x, &y);
}

bool WaitForEvents(int timeoutMilliseconds)
{
    // With no event to fill, SDL leaves the one it found in the queue for the next poll.
    return SDL_WaitEventTimeout(nullptr, timeoutMilliseconds) == 1;
}

// Anything but Yes counts as a no: the No button and Escape give 0, a box closed in another way
// does not give 1, and a box that fails to open returns false. Enter chooses Yes.
bool AskYesNo(const std::string& caption, const std::string& text)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = 0;
    const host::window::ChildrenEndWithThisThread boxProcess;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        std::fprintf(stderr, "the question box did not open: %s\n", SDL_GetError());
        return false;
    }
    return chosen == 1;
}

// Owner of the SDL objects below. The creating functions fill it step by step and drop it on a
// failure, so the destructor has to cope with pointers that are still null.
struct Canvas::Impl
{
    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    // Set from the event watch, which runs wherever SDL takes its events.
    bool exposed = true;
    bool watching = false;
    SDL_Renderer* renderer = nullptr;
    bool foreign = false;
    // The last picture drawn stays a texture while it is drawn again.
    SDL_Texture* pictureTexture = nullptr;
    // Compared with the next picture's address and never read through, so the picture need not
    // outlive the call that drew it.
    const uint8_t* pictureData = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;

    // Sees the events of other windows too, hence the test of the id. It only sets the flag and
    // leaves the event queue alone; SDL ignores what a watch returns.
    static int Watch(void* self, SDL_Event* event)
    {
        Impl* impl = static_cast<Impl*>(self);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == impl->windowId &&
            (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SHOWN ||
             event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             event->window.event == SDL_WINDOWEVENT_RESTORED))
            impl->exposed = true;
        return 1;
    }

    // SDL keeps the bare this pointer, so the Impl must stay at its address; moving the unique_ptr
    // does not move it. The id is stored first, as Watch compares against it.
    void StartWatching()
    {
        windowId = SDL_GetWindowID(window);
        SDL_AddEventWatch(&Impl::Watch, this);
        watching = true;
    }

    // The order matters: the watch goes first, so that no event reaches a dying Impl, then the
    // texture before its renderer and the renderer before its window.
    ~Impl()
    {
        if (watching)
            SDL_DelEventWatch(&Impl::Watch, this);
        if (pictureTexture)
            SDL_DestroyTexture(pictureTexture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (window || renderer)
            Fonts::Get().RemoveUser();
    }
};

namespace {

bool AddRenderer(SDL_Window* window, SDL_Renderer*& renderer, std::string* error)
{
    // The software renderer draws into the window's surface, which SDL
    // otherwise shows through an OpenGL texture on X11: the driver (on a
    // software OpenGL, LLVM with it) then costs the program some 60 MB and
    // a copy of every frame. The system's own image transfer needs neither.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // Lets FillRect, DrawFrame and DrawLine honour a colour's alpha, where SDL's default would
    // overwrite.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    return true;
}

} // namespace

Canvas::Canvas(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
}

Canvas::~Canvas() = default;

std::unique_ptr<Canvas> Canvas::Create(const Options& options, std::string* error)
{
    // Created hidden in every case; Show comes at the end, when the renderer and the watch are in
    // place, and only if the options do not ask for a hidden window.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (options.borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (options.topmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (options.skipTaskbar)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    // A negative x centres the window both ways, whatever y says: (-1, 50) is centred vertically
    // too.
    const int x = options.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : options.x;
    const int y = options.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : options.y;
    auto impl = std::make_unique<Impl>();
    impl->window = SDL_CreateWindow(options.title.c_str(), x, y, options.width > 0 ? options.width : 1,
                                    options.height > 0 ? options.height : 1, flags);
    if (!impl->window) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    Fonts::Get().AddUser();
    // On failure impl's destructor removes the window and the font user just added.
    if (!AddRenderer(impl->window, impl->renderer, error))
        return nullptr;
    impl->StartWatching();
    std::unique_ptr<Canvas> canvas(new Canvas(std::move(impl)));
    if (!options.hidden)
        canvas->Show();
    return canvas;
}

std::unique_ptr<Canvas> Canvas::CreateForForeign(unsigned long nativeWindow, std::string* error)
{
    auto impl = std::make_unique<Impl>();
    impl->foreign = true;
    impl->window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(nativeWindow));
    if (!impl->window) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    Fonts::Get().AddUser();
    if (!AddRenderer(impl->window, impl->renderer, error))
        return nullptr;
    impl->StartWatching();
    return std::unique_ptr<Canvas>(new Canvas(std::move(impl)));
}

uint32_t Canvas::Id() const
{
    return SDL_GetWindowID(m_impl->window);
}

unsigned long Canvas::NativeWindow() const
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills info, so it has to be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_impl->window, &info))
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

int Canvas::Width() const
{
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(m_impl->renderer, &width, &height);
    return width;
}

int Canvas::Height() const
{
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(m_impl->renderer, &width, &height);
    return height;
}

void Canvas::Position(int& x, int& y) const
{
    SDL_GetWindowPosition(m_impl->window, &x, &y);
}

void Canvas::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_impl->window, title.c_str());
}

void Canvas::Show()
{
    SDL_ShowWindow(m_impl->window);
}

void Canvas::Hide()
{
    SDL_HideWindow(m_impl->window);
}

void Canvas::Raise()
{
    SDL_RaiseWindow(m_impl->window);
}

void Canvas::Move(int x, int y)
{
    SDL_SetWindowPosition(m_impl->window, x, y);
}

void Canvas::Resize(int width, int height)
{
    SDL_SetWindowSize(m_impl->window, width, height);
}

void Canvas::GrabKeyboard(bool grab)
{
    SDL_SetWindowKeyboardGrab(m_impl->window, grab ? SDL_TRUE : SDL_FALSE);
}

bool Canvas::EnterFullScreenMode(const Mode& mode)
{
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.refreshRate;
    SDL_DisplayMode closest;
    const int display = SDL_GetWindowDisplayIndex(m_impl->window);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest))
        return false;
    // SDL may offer a larger mode, such as 1024x768 for 800x600. Only the exact sides are
    // accepted; the refresh rate may differ.
    if (closest.w != mode.width || closest.h != mode.height)
        return false;
    // Before going full screen, since SDL_WINDOW_FULLSCREEN uses the mode stored on the window.
    if (SDL_SetWindowDisplayMode(m_impl->window, &closest) != 0)
        return false;
    return SDL_SetWindowFullscreen(m_impl->window, SDL_WINDOW_FULLSCREEN) == 0;
}

void Canvas::LeaveFullScreenMode()
{
    if (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(m_impl->window, 0);
}

void Canvas::Clear(Color color)
{
    SDL_SetRenderDrawColor(m_impl->renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_impl->renderer);
}

void Canvas::FillRect(const Rect& rect, Color color)
{
    const SDL_Rect area = Sdl(rect);
    SDL_SetRenderDrawColor(m_impl->renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(m_impl->renderer, &area);
}

void Canvas::DrawFrame(const Rect& rect, Color color, int thickness)
{
    SDL_SetRenderDrawColor(m_impl->renderer, color.r, color.g, color.b, color.a);
    // One outline a pixel further in on each round, stopping where nothing is left: a 10x4 frame
    // of thickness 5 gets outlines of 10x4 and 8x2, then 2 * 2 < 4 fails.
    for (int i = 0; i < thickness && 2 * i < rect.width && 2 * i < rect.height; ++i) {
        const SDL_Rect line{rect.x + i, rect.y + i, rect.width - 2 * i, rect.height - 2 * i};
        SDL_RenderDrawRect(m_impl->renderer, &line);
    }
}

void Canvas::DrawLine(int x1, int y1, int x2, int y2, Color color)
{
    SDL_SetRenderDrawColor(m_impl->renderer, color.r, color.g, color.b, color.a);
    SDL_RenderDrawLine(m_impl->renderer, x1, y1, x2, y2);
}

void Canvas::DrawText(const std::string& utf8, const Rect& box, const TextStyle& style)
{
    if (utf8.empty() || box.width <= 0 || box.height <= 0)
        return;
    TTF_Font* font = Fonts::Get().Font(style.pixelSize, style.style);
    if (!font)
        return;
    SDL_Surface* surface = nullptr;
    if (style.wrap) {
        // Set on each wrapped draw, because the cached font is shared and may still carry another
        // text's alignment.
        TTF_SetFontWrappedAlign(font, style.align == Align::kCenter ? TTF_WRAPPED_ALIGN_CENTER
                                                                    : TTF_WRAPPED_ALIGN_LEFT);
        surface = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), Sdl(style.color), Uint32(box.width));
    } else {
        surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), Sdl(style.color));
    }
    if (!surface)
        return;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_impl->renderer, surface);
    if (texture) {
        SDL_Rect target{box.x, box.y, surface->w, surface->h};
        // Text wider than the box gives a negative offset: 140 in 100 starts 20 to the left, and
        // the clip cuts 20 from each side.
        if (style.align == Align::kCenter)
            target.x = box.x + (box.width - surface->w) / 2;
        const SDL_Rect clip = Sdl(box);
        SDL_RenderSetClipRect(m_impl->renderer, &clip);
        SDL_RenderCopy(m_impl->renderer, texture, nullptr, &target);
        // Clipping is renderer state, so left on it would cut the later draws.
        SDL_RenderSetClipRect(m_impl->renderer, nullptr);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
}

void Canvas::MeasureText(const std::string& utf8, const TextStyle& style, int& width, int& height,
                         int wrapWidth)
{
    width = height = 0;
    TTF_Font* font = Fonts::Get().Font(style.pixelSize, style.style);
    if (!font)
        return;
    if (!style.wrap || wrapWidth <= 0 || utf8.empty()) {
        TTF_SizeUTF8(font, utf8.c_str(), &width, &height);
        return;
    }
    // Broken as DrawText breaks it: by setting it.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), Sdl(style.color), Uint32(wrapWidth));
    if (!surface)
        return;
    width = surface->w;
    height = surface->h;
    SDL_FreeSurface(surface);
}

void Canvas::DrawPicture(const Picture& picture, const Rect& rect)
{
    if (picture.Empty())
        return;
    Impl& impl = *m_impl;
    if (!impl.pictureTexture || impl.pictureData != picture.rgba.data() ||
        impl.pictureWidth != picture.width || impl.pictureHeight != picture.height) {
        if (impl.pictureTexture)
            SDL_DestroyTexture(impl.pictureTexture);
        impl.pictureTexture = SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_RGBA32,
                                                SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
        // The pointer stays null here, so the next draw tries again.
        if (!impl.pictureTexture)
            return;
        SDL_UpdateTexture(impl.pictureTexture, nullptr, picture.rgba.data(), picture.width * 4);
        impl.pictureData = picture.rgba.data();
        impl.pictureWidth = picture.width;
        impl.pictureHeight = picture.height;
    }
    const SDL_Rect target = Sdl(rect);
    SDL_RenderCopy(impl.renderer, impl.pictureTexture, nullptr, &target);
}

void Canvas::Present()
{
    SDL_RenderPresent(m_impl->renderer);
}

// True once however many exposures came since the last call, and also on the very first call, as
// the flag starts set.
bool Canvas::TakeExposed()
{
    const bool exposed = m_impl->exposed;
    m_impl->exposed = false;
    return exposed;
}

bool Canvas::ReadPixels(const Rect& rect, std::vector<uint32_t>& argb)
{
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.width > Width() ||
        rect.y + rect.height > Height())
        return false;
    // One 0xAARRGGBB value a pixel, rows packed without padding, hence the pitch of width * 4.
    argb.assign(size_t(rect.width) * rect.height, 0);
    const SDL_Rect area = Sdl(rect);
    return SDL_RenderReadPixels(m_impl->renderer, &area, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                rect.width * 4) == 0;
}

} // namespace host::canvas
