/*
 * Opens a GLFW window with its OpenGL context and passes its events on to engine::Input. Starts of
 * GLFW are counted, so several users share one and the last to leave ends it. Open must succeed
 * before the methods that use window_ are called. Event callbacks then find the Window through
 * GLFW's user pointer, convert the cursor to game pixels and feed the input while PollEvents runs.
 */
#include "platform/Window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "engine/Input.h"

namespace platform {

namespace {

// One for each open window, plus one that DisplayAvailable keeps until exit. A start or stop of
// GLFW that bypassed this count could end it under a window still open.
int& GlfwUsers() {
    static int users = 0;
    return users;
}

// GLFW hands the reason for a failure to the error callback, while the failing call returns only
// false or null. The text is kept here for InitGlfw and Open to report.
std::string& LastGlfwError() {
    static std::string text;
    return text;
}

void OnGlfwError(int, const char* description) {
    LastGlfwError() = description ? description : "unknown error";
}

bool InitGlfw(std::string& why) {
    if (GlfwUsers() > 0) {
        ++GlfwUsers();
        return true;
    }
    // GLFW allows this before glfwInit, and it has to come first for the reasons of a failed start
    // to be caught.
    glfwSetErrorCallback(OnGlfwError);
    // An error left from an earlier call would otherwise be given as the reason for this one.
    LastGlfwError().clear();
    if (!glfwInit()) {
        why = LastGlfwError().empty() ? "the window system cannot start" : LastGlfwError();
        return false;
    }
    ++GlfwUsers();
    return true;
}

void ReleaseGlfw() {
    // After DisplayAvailable and Open the count is 2; the window's destructor makes it 1, and the
    // exit handler makes it 0 and ends GLFW.
    if (GlfwUsers() > 0 && --GlfwUsers() == 0) glfwTerminate();
}

}  // namespace

bool Window::DisplayAvailable(std::string& why) {
#ifdef __EMSCRIPTEN__
    // The page's canvas is the display.
    (void)why;
    return true;
#else
    // Without either variable the X and Wayland backends cannot connect; say that plainly.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as missing.
    if ((!x || !*x) && (!wayland || !*wayland)) {
        why = "no display (DISPLAY is not set)";
        return false;
    }
    // The window system stays up for the window that usually follows: starting it twice costs the
    // start-up a connection to the display and its keyboard tables.
    static bool kept = false;
    // Repeated calls must neither raise the count again nor register a second exit handler.
    if (kept) return true;
    if (!InitGlfw(why)) return false;
    kept = true;
    std::atexit(ReleaseGlfw);
    return true;
#endif
}

Window::~Window() {
    // Null when Open was never called or failed; a failed Open has already given back its share.
    // The window goes before the share, which may be the last.
    if (window_) {
        glfwDestroyWindow(window_);
        ReleaseGlfw();
    }
}

bool Window::Open(int width, int height, const std::string& title, std::string& error) {
    if (!InitGlfw(error)) return false;
    // Hints stay set from one window to the next, so each opening starts from the defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives a core context of this version only when it is forward-compatible.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 0);
#ifdef __EMSCRIPTEN__
    // A page's frame is drawn offscreen, with its own depth buffer, and copied to the canvas whole
    // and opaque: the canvas needs no depth, stencil or alpha of its own. Each would cost the
    // browser a buffer the size of the screen, and a slow phone a tenth of its context's start.
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
#endif
    LastGlfwError().clear();
    window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window_) {
        error = "cannot open an OpenGL 3.3 window: " +
                (LastGlfwError().empty() ? std::string("no reason given") : LastGlfwError());
        ReleaseGlfw();
        return false;
    }
    // Must be set before events arrive: the mouse, cursor and iconify callbacks use this pointer
    // unchecked. It also ties the window to this object's address, which the deleted copy
    // operations protect.
    glfwSetWindowUserPointer(window_, this);
    glfwMakeContextCurrent(window_);
    glfwSetKeyCallback(window_, OnKey);
    glfwSetMouseButtonCallback(window_, OnMouseButton);
    glfwSetCursorPosCallback(window_, OnCursor);
    glfwSetScrollCallback(window_, OnScroll);
    glfwSetWindowIconifyCallback(window_, OnIconify);
    return true;
}

void Window::SetSwapInterval(int interval) {
    // Acts on the context current on the calling thread, which Open has made current.
    glfwSwapInterval(interval);
}

void Window::PollEvents(bool wait) {
    // The wait ends after a quarter of a second even without an event, so the caller's loop keeps
    // turning.
    if (wait)
        glfwWaitEventsTimeout(0.25);
    else
        glfwPollEvents();
}

void Window::SwapBuffers() {
    glfwSwapBuffers(window_);
}
bool Window::CloseRequested() const {
    return glfwWindowShouldClose(window_) != 0;
}

int Window::FramebufferWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int Window::FramebufferHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

engine::Vector2 Window::ToScreen(double x, double y) const {
    // Window coordinates run from the top-left in screen units; the game's from the bottom-left in pixels.
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    // The two sizes differ on high-density screens: a window of 800x600 with a framebuffer of
    // 1600x1200 has scale 2, so the cursor at (100, 50) becomes (200, 1100). A size of zero falls
    // back to scale 1 instead of dividing by it.
    double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0, sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
    return {static_cast<float>(x * sx), static_cast<float>((wh - y) * sy)};
}

std::string Window::KeyName(int key) {
    // GLFW numbers the letters, the digits and the function keys in unbroken runs, so an offset
    // from the first gives the name: F1 + 4 is "f5".
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return std::string(1, static_cast<char>('a' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return std::string(1, static_cast<char>('0' + (key - GLFW_KEY_0)));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) {
        std::string name(1, 'f');
        name += std::to_string(key - GLFW_KEY_F1 + 1);
        return name;
    }
    switch (key) {
        case GLFW_KEY_SPACE:
            return "space";
        case GLFW_KEY_LEFT:
            return "left";
        case GLFW_KEY_RIGHT:
            return "right";
        case GLFW_KEY_UP:
            return "up";
        case GLFW_KEY_DOWN:
            return "down";
        case GLFW_KEY_ESCAPE:
            return "escape";
        // The main key and the keypad's have different names, so a game that wants both must ask
        // for both.
        case GLFW_KEY_ENTER:
            return "return";
        case GLFW_KEY_KP_ENTER:
            return "enter";
        case GLFW_KEY_TAB:
            return "tab";
        case GLFW_KEY_BACKSPACE:
            return "backspace";
        case GLFW_KEY_DELETE:
            return "delete";
        case GLFW_KEY_LEFT_SHIFT:
            return "left shift";
        case GLFW_KEY_RIGHT_SHIFT:
            return "right shift";
        case GLFW_KEY_LEFT_CONTROL:
            return "left ctrl";
        case GLFW_KEY_RIGHT_CONTROL:
            return "right ctrl";
        case GLFW_KEY_LEFT_ALT:
            return "left alt";
        case GLFW_KEY_RIGHT_ALT:
            return "right alt";
        case GLFW_KEY_MINUS:
            return "-";
        case GLFW_KEY_EQUAL:
            return "=";
        case GLFW_KEY_COMMA:
            return ",";
        case GLFW_KEY_PERIOD:
            return ".";
        case GLFW_KEY_SLASH:
            return "/";
        default:
            return "";
    }
}

void Window::OnKey(GLFWwindow*, int key, int, int action, int) {
    std::string name = KeyName(key);
    if (name.empty()) return;
    // GLFW also reports repeats while a key is held; they match neither branch, so one hold is one
    // press.
    if (action == GLFW_PRESS)
        engine::Input::KeyPress(name);
    else if (action == GLFW_RELEASE)
        engine::Input::KeyRelease(name);
}

void Window::OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    double x = 0, y = 0;
    // The button event carries no position, so the cursor is asked for.
    glfwGetCursorPos(w, &x, &y);
    engine::Vector2 p = self->ToScreen(x, y);
    if (action == GLFW_PRESS)
        engine::Input::PointerPress(p);
    else if (action == GLFW_RELEASE)
        engine::Input::PointerRelease(p);
}

void Window::OnCursor(GLFWwindow* w, double x, double y) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    engine::Input::PointerMove(self->ToScreen(x, y));
}

void Window::OnScroll(GLFWwindow* w, double, double dy) {
    (void)w;
    engine::Input::AddScroll(static_cast<float>(dy));
}

void Window::OnIconify(GLFWwindow* w, int iconified) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    self->iconified_ = iconified != 0;
}

}  // namespace platform
