#include "platform/ui/display/DisplayWindow.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/display/DisplayConnection.h"
#include "platform/ui/display/FrameDiff.h"
#include "platform/ui/display/FramePacing.h"
#include "platform/ui/display/InputTranslator.h"
#include "platform/ui/display/SdlLibrary.h"

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A display of this many dots per inch or more is drawn at 2x.
constexpr double kHighDensityDpi = 144;

bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// The window system's input method reaches its server over the session
// message bus. Where there is none, the message bus library would start one
// for it, forking the whole process to run dbus-launch, only for the window to
// find no input method on the new bus. Such a process is pointed at an address
// that refuses at once; a session bus that is there (its address set, or the
// user's bus socket) is left to the input method, and keys are typed either
// way. The address stays for the life of the process: the environment must not
// change once other threads may read it, and what the process starts later
// (the web engine) would find no bus either and fork to start one the same way.
constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kNoSessionBus = "unix:path=/dev/null";

bool sessionBusPresent()
{
    if (envSet(kSessionBusVariable))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Before any thread starts, while no other thread can read the environment.
void holdBackSessionBusStart()
{
    if (!sessionBusPresent())
        ::setenv(kSessionBusVariable, kNoSessionBus, 0);
}

// Cairo's pixels are 32-bit words with alpha on top; the window's own
// formats of that shape take them as they are (its alpha, if any, unused).
bool takesCairoPixels(Uint32 format)
{
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

} // namespace

struct DisplayWindow::Impl {
    SDL_Window* window = nullptr;
    Size points;
    double scale = 1;
    InputTranslator input;
    RunLoop::SourceId source = 0;
    RunLoop::ObserverId observer = 0;
    RunLoop::TimerId pollTimer = 0;
    FramePacing pacing { DisplayWindow::kFrameInterval };
    bool sendWholeFrame = true;
    std::string frameKey;
    // Kept from frame to frame: a new bitmap each time costs more in fresh
    // pages than the drawing itself.
    std::unique_ptr<Canvas> canvas;

    ~Impl()
    {
        auto& loop = RunLoop::main();
        if (source)
            loop.removeSource(source);
        if (observer)
            loop.removeBeforeWaitingObserver(observer);
        if (pollTimer)
            loop.cancel(pollTimer);
        if (!frameKey.empty())
            loop.cancel(frameKey);
        if (window)
            sdlLibrary().DestroyWindow(window);
        sdlLibrary().QuitSubSystem(SDL_INIT_VIDEO);
        Keyboard::setSystemKeyboardHeight(Keyboard::kHeight);
    }

    Point pointAt(double x, double y) const { return { x / scale, y / scale }; }
};

bool DisplayWindow::isDisplayPresent()
{
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

void DisplayWindow::announceFirstFrame()
{
    const char* named = std::getenv(kFirstFrameFdVariable);
    if (!named || !*named)
        return;
    char* end = nullptr;
    const long fd = std::strtol(named, &end, 10);
    if (*end != '\0' || fd < 3 || fd > 1024)
        return;
    static bool announced = false;
    if (std::exchange(announced, true))
        return;
    static constexpr char kLine[] = "first frame\n";
    [[maybe_unused]] const auto written = ::write(static_cast<int>(fd), kLine, sizeof kLine - 1);
    ::close(static_cast<int>(fd));
}

void DisplayWindow::prepare()
{
    if (!isDisplayPresent())
        return;
    holdBackSessionBusStart();
    prepareSdlLibrary();
}

std::unique_ptr<DisplayWindow> DisplayWindow::open()
{
    if (!isDisplayPresent())
        return nullptr;
    // The process keeps its own signal handling: SDL would turn Ctrl+C into
    // an event that waits for the next pump.
    sdlLibrary().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdlLibrary().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The first click on a window that had no focus is a touch too.
    sdlLibrary().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window's pixels go to the display as they are, not through a GL
    // texture (which software GL would redraw at a cost, and read back
    // differently).
    sdlLibrary().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!envSet("DISPLAY"))
        sdlLibrary().SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (sdlLibrary().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error("DisplayWindow", "no window: {}", sdlLibrary().GetError());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->points = MainScreen::bounds().size;
    const int width = int(std::lround(impl->points.width)), height = int(std::lround(impl->points.height));
    // Hidden until its density is known: a high-density screen gets twice
    // the pixels.
    impl->window = sdlLibrary().CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        Log::error("DisplayWindow", "no window: {}", sdlLibrary().GetError());
        return nullptr;
    }
    if (DisplayConnection::dotsPerInch(impl->window) >= kHighDensityDpi) {
        sdlLibrary().SetWindowSize(impl->window, width * 2, height * 2);
        sdlLibrary().SetWindowPosition(impl->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    sdlLibrary().ShowWindow(impl->window);
    SDL_Surface* surface = sdlLibrary().GetWindowSurface(impl->window);
    if (!surface || surface->w <= 0) {
        Log::error("DisplayWindow", "the window has no pixels to draw on: {}", sdlLibrary().GetError());
        return nullptr;
    }
    // What the window system gave is what counts (a scaled desktop doubles it).
    impl->scale = surface->w / impl->points.width;
    std::unique_ptr<DisplayWindow> display(new DisplayWindow(std::move(impl)));
    return display;
}

DisplayWindow::DisplayWindow(std::unique_ptr<Impl> impl)
    : d_(std::move(impl))
{
    auto& loop = RunLoop::main();
    d_->frameKey = timerKey(this, "frame");
    int fd = DisplayConnection::fileDescriptor(d_->window);
    if (fd >= 0) {
        d_->source = loop.addReadSource(fd, [this] { return pumpEvents() > 0; });
    } else {
        Log::warning("DisplayWindow", "the window system gives no connection to wait on; its events are read every frame");
        d_->pollTimer = loop.scheduleRepeating(kFrameInterval, [this] { pumpEvents(); });
    }
    d_->observer = loop.addBeforeWaitingObserver([this] { frameDue(); });
    // The user types on the computer's keyboard: no phone keyboard is drawn,
    // so none may push the screens up over an empty area.
    Keyboard::setSystemKeyboardHeight(0);
    // The first frame at the loop's first turn. Frames are otherwise drawn
    // when the loop runs out of work, and a launch's replies, arriving one
    // after another, would hold back the stored screen the user could
    // already see; what they change is drawn in the frames after it.
    loop.schedule(d_->frameKey, 0, [this] {
        if (!d_->pacing.hasDrawn())
            drawFrame();
    });
}

DisplayWindow::~DisplayWindow() = default;

double DisplayWindow::scale() const { return d_->scale; }

Size DisplayWindow::pixelSize() const
{
    int w = 0, h = 0;
    sdlLibrary().GetWindowSizeInPixels(d_->window, &w, &h);
    return { double(w), double(h) };
}

InputTranslator& DisplayWindow::input() { return d_->input; }

void DisplayWindow::frameDue()
{
    auto& loop = RunLoop::main();
    const double wait = d_->pacing.secondsUntilNext(SteadyClock::now());
    if (wait <= 0) {
        drawFrame();
    } else if (!loop.isScheduled(d_->frameKey)) {
        // Too soon after the last frame: the loop wakes when the next one is
        // due, and draws then.
        loop.schedule(d_->frameKey, wait, [] { });
    }
}

std::size_t DisplayWindow::drawFrame()
{
    const auto started = SteadyClock::now();
    d_->pacing.frameDrawn(started, true);
    RunLoop::main().cancel(d_->frameKey);
    SDL_Surface* surface = sdlLibrary().GetWindowSurface(d_->window);
    if (!surface)
        return 0;
    if (!d_->canvas)
        d_->canvas = std::make_unique<Canvas>(d_->points, d_->scale);
    Canvas& canvas = *d_->canvas;
    // The screen: its windows stacked, lowest first.
    auto windows = Window::visibleWindows();
    if (windows.empty())
        if (auto key = Window::keyWindow())
            windows.push_back(key);
    for (const auto& w : windows)
        w->layoutIfNeeded();
    if (windows.size() == 1 && windows.front()->frame().origin == Point {}) {
        // One window over the whole screen (the usual case): its backdrop
        // is the fill the frame starts with.
        ViewRenderer::drawFrame(*windows.front(), canvas);
        // The shown edit menu lies over the screen, as in its pictures.
        MenuController::shared().drawOver(*windows.front(), canvas);
    } else {
        canvas.clear();
        for (const auto& w : windows) {
            canvas.save();
            canvas.translate(w->frame().x(), w->frame().y());
            ViewRenderer::draw(*w, canvas);
            canvas.restore();
        }
        for (const auto& w : windows) {
            canvas.save();
            canvas.translate(w->frame().x(), w->frame().y());
            MenuController::shared().drawOver(*w, canvas);
            canvas.restore();
        }
    }
    // Read in place: a copy of the frame would allocate a screen of pixels
    // every frame.
    const Canvas::Pixels drawn = canvas.pixels();
    const auto* next = drawn.data;
    const std::size_t nextStride = drawn.stride;
    const int width = std::min(surface->w, drawn.width);
    const int height = std::min(surface->h, drawn.height);
    if (!next || width <= 0 || height <= 0)
        return 0;

    if (SDL_MUSTLOCK(surface) && sdlLibrary().LockSurface(surface) != 0)
        return 0;
    auto* shown = static_cast<std::uint32_t*>(surface->pixels);
    const std::size_t shownStride = std::size_t(surface->pitch) / 4;
    const bool direct = takesCairoPixels(surface->format->format);
    std::vector<PixelRect> rects;
    if (d_->sendWholeFrame || !direct)
        rects.push_back({ 0, 0, width, height });
    else
        rects = FrameDiff::changedRects(shown, shownStride, next, nextStride, width, height);
    std::vector<SDL_Rect> sent;
    for (const auto& r : rects) {
        if (direct) {
            for (int y = r.y; y < r.y + r.height; ++y)
                std::memcpy(shown + std::size_t(y) * shownStride + r.x, next + std::size_t(y) * nextStride + r.x,
                    std::size_t(r.width) * 4);
        } else {
            sdlLibrary().ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_ARGB8888, next + std::size_t(r.y) * nextStride + r.x,
                int(nextStride * 4), surface->format->format,
                static_cast<Uint8*>(surface->pixels) + std::size_t(r.y) * surface->pitch + std::size_t(r.x) * surface->format->BytesPerPixel,
                surface->pitch);
        }
        sent.push_back({ r.x, r.y, r.width, r.height });
    }
    if (SDL_MUSTLOCK(surface))
        sdlLibrary().UnlockSurface(surface);
    if (sent.empty())
        d_->pacing.frameDrawn(started, false);
    if (!sent.empty()) {
        sdlLibrary().UpdateWindowSurfaceRects(d_->window, sent.data(), int(sent.size()));
        d_->sendWholeFrame = false;
        if (onFirstFrame && !windows.empty())
            std::exchange(onFirstFrame, nullptr)();
    }
    if (onFrameDrawn)
        onFrameDrawn();
    // Sending waits for the display's answer, which may bring events along
    // that no longer show on the connection: they are read now, and what
    // they change is drawn on the next turn.
    if (pumpEvents() > 0)
        RunLoop::main().post([] { });
    return sent.size();
}

int DisplayWindow::pumpEvents()
{
    sdlLibrary().PumpEvents();
    SDL_Event e;
    int handled = 0;
    auto& input = d_->input;
    while (sdlLibrary().PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // The pointer passing over the window changes nothing.
        bool hover = e.type == SDL_MOUSEMOTION && !(e.motion.state & SDL_BUTTON_LMASK);
        if (!hover)
            ++handled;
        switch (e.type) {
        case SDL_QUIT:
            if (onClose)
                onClose();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                if (onClose)
                    onClose();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                d_->sendWholeFrame = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                input.pointerCancelled();
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                input.pointerDown(d_->pointAt(e.button.x, e.button.y), (sdlLibrary().GetModState() & KMOD_CTRL) != 0);
            break;
        case SDL_MOUSEMOTION:
            if (!hover)
                input.pointerMoved(d_->pointAt(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                input.pointerUp(d_->pointAt(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            input.wheel(d_->pointAt(e.wheel.mouseX, e.wheel.mouseY), flip * e.wheel.preciseX * InputTranslator::kWheelStep,
                -flip * e.wheel.preciseY * InputTranslator::kWheelStep);
            break;
        }
        case SDL_TEXTINPUT:
            input.text(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
            case SDLK_BACKSPACE:
                input.key(InputTranslator::Key::Backspace);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                input.key(InputTranslator::Key::Return);
                break;
            case SDLK_ESCAPE:
                if (!e.key.repeat)
                    input.key(InputTranslator::Key::Escape);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return handled;
}

} // namespace platform
