#pragma once
// The game's window: GLFW with an OpenGL 3.3 core context. It turns the window system's mouse and
// key events into the engine's input (a touch screen's first touch arrives as the mouse, so it is the
// primary pointer too) and reports minimising and closing.
#include <string>
#include <vector>

#include "engine/Math.h"

struct GLFWwindow;

namespace platform {

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a window can be opened at all (a display is there); `why` says what is missing.
    static bool DisplayAvailable(std::string& why);

    bool Open(int width, int height, const std::string& title, std::string& error);
    // Vertical sync: on for play, off when frames run as fast as they can.
    void SetSwapInterval(int interval);

    // Handles pending events (feeding engine::Input); with `wait`, sleeps until one arrives.
    void PollEvents(bool wait = false);
    void SwapBuffers();
    bool CloseRequested() const;
    bool Iconified() const { return iconified_; }
    int FramebufferWidth() const;
    int FramebufferHeight() const;

    // The key name engine::Input uses for a GLFW key code ("" for keys the game has no name for).
    static std::string KeyName(int glfwKey);

private:
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
    static void OnCursor(GLFWwindow* w, double x, double y);
    static void OnScroll(GLFWwindow* w, double dx, double dy);
    static void OnIconify(GLFWwindow* w, int iconified);
    engine::Vector2 ToScreen(double x, double y) const;

    GLFWwindow* window_ = nullptr;
    bool iconified_ = false;
};

}  // namespace platform
